// eprop.cpp: EPROP, the equilibrium (or frozen) composition and the mixture
// properties at a given temperature and pressure.
//
// The composition comes from a fresh initial estimate and the element-potential
// iteration, from the iteration restarted at the previous solution (its element
// potentials first corrected by ESTEP for the new T and P), or unchanged for a
// frozen composition.  The mixture properties are the mol-weighted sums of the
// species properties: ideal mixing within each phase (-R ln X in the entropy),
// ideal gases (-R ln(P/1 atm) in the entropy, v = RT/P), incompressible condensed
// species (v = WMOL/DENS and the P v work in the enthalpy).
#include <cmath>
#include <cstdint>

#include "common/format.h"
#include "common/units.h"
#include "solver/engine/engine.h"
#include "solver/thermo/spprop.h"

namespace engine {

namespace {

using common::ATM;
using common::CM3F;
using common::CM3KF;
using common::JCALF;
using common::JKCAL;
using common::RGAS;

// Step 3, a frozen composition: every atom is independent, and on a fresh
// evaluation the given species mols become phase mols and mol fractions.  False
// when the composition has not changed since its masses were computed.
bool frozen_composition(STATE& S, int MODE)
{
    if (MODE == emode::FRESH) {
        for (int I = 1; I <= S.NA; ++I) S.IB(I) = I;
        S.NB = S.NA;
    }
    if (MODE == emode::FRESH && S.KFROZ == kfroz::GIVEN) {
        for (int M = 1; M <= S.NP; ++M) {
            S.PMOLS(M) = 0.0;
            for (int J = FIRSTJ(S, M), JL = LASTJ(S, M); J <= JL; ++J) S.PMOLS(M) += S.MOLS(J);
            for (int J = FIRSTJ(S, M), JL = LASTJ(S, M); J <= JL; ++J)
                S.X(J) = S.PMOLS(M) > 0.0 ? S.MOLS(J) / S.PMOLS(M) : 0.0;
        }
        S.KFROZ = kfroz::READY;
        return true;
    }
    return false;
}

// Step 4, the equilibrium: a fresh estimate, or a restart from the last solution
// when it is near (MODE 2), or the iteration from the current state (MODE 3).
// IERR: 4 when the restart fails, else the code of INITEQ or EQUIL.
void equilibrium(STATE& S, int MODE, double T, double P)
{
    bool FRESH = MODE == emode::FRESH;
    if (MODE != emode::FRESH && MODE != emode::ITERATE) {
        // Restart only near the last state: within 5 % in T, and down to half the
        // last pressure (any rise of pressure is near).
        if (std::fabs(T - S.KEEP.TLAST) / S.KEEP.TLAST <= 0.05 &&
            std::fabs(P - S.KEEP.PLAST) / P <= 1.0) {
            int IFLAG = 0;
            ESTEP(S, 1, S.NB, IFLAG);
            if (S.IERR != ierr::OK) {
                S.IERR = ierr::RARE;
                return;
            }
        } else {
            FRESH = true;
        }
    }
    if (FRESH) {
        INITEQ(S);
        if (S.IERR != ierr::OK) return;
    }
    // (An estimate step has compared the atom numbers with FJBZ's memo's, unless the
    // iteration goes on from the current state: a restart's ESTEP on entry, and a
    // fresh estimate that succeeds has made at least one.)
    equil_checked(S, MODE != emode::ITERATE);
    if (S.MONLEV >= 3)
        common::WRITE(*S.IO, S.MONOUT, "(' EQUIL exit with IERR =',I2)", common::FLIST().i(S.IERR));
}

// Step 5, the masses: of each phase and of the mixture (kept as the mass of the
// last mass computation), the mass and mol fractions, and the molal mass WM.
// IERR 1 when there is no mixture.
void masses(STATE& S, double& WM)
{
    double& WT = S.KEEP.WT;
    WT = 0.0;
    double TM = 0.0;
    for (int M = 1; M <= S.NP; ++M) {
        double PM = 0.0;
        for (int J = FIRSTJ(S, M), JL = LASTJ(S, M); J <= JL; ++J) {
            S.YMASS(J) = S.MOLS(J) * S.WMOL(J);
            PM += S.YMASS(J);
        }
        TM += S.PMOLS(M);
        WT += PM;
        S.PWM(M) = S.PMOLS(M) > 0.0 ? PM / S.PMOLS(M) : 0.0;
    }
    // (A mass that is not a finite number, from a molal mass of a damaged fast-read
    // file, is no mixture either.)
    if (WT <= 0.0 || TM <= 0.0 || !std::isfinite(WT) || !std::isfinite(TM)) {
        S.IERR = ierr::SINGULAR;
        return;
    }
    for (int J = 1; J <= S.NS; ++J) {
        S.YMASS(J) = S.YMASS(J) / WT;
        S.XMIX(J) = S.MOLS(J) / TM;
    }
    WM = WT / TM;
}

// Step 6, the property sums, per mol of species, then per kilogram of mixture (of
// the mass WT).  RLNP is R ln(P/1 atm), the pressure term of a gas entropy, as the
// species properties at this P computed it.  False for a property beyond the
// number range: a gas volume RT/P that overflows at a pressure near 0 (and then
// meets the 0 mols of an absent species as NaN), sums over mols near HUGE, a mass of
// 0 (a frozen evaluation with no mass computation before it), or NaN data.
// LNX: the logarithms of the mol fractions above 1/HUGE, at [j-1].
bool property_sums(const STATE& S, double T, double P, double WT, double RLNP, double& V,
                   double& U, double& H, double& SS, double* LNX)
{
    const double RTINY = 1.0 / HUGE;
    // The logarithms of the mol fractions first, in a loop of their own: a library
    // call inside the loop of the sums would have the sums saved and reloaded
    // around every call.
    for (int J = 1; J <= S.NS; ++J)
        if (S.X(J) > RTINY) LNX[J - 1] = std::log(S.X(J));
    // The volume of a mol of gas, RT/P, the same for every gas species.
    const double VGAS = JCALF * T * RGAS / P;
    double HT = 0.0;
    double ST = 0.0;
    double VT = 0.0;
    for (int J = 1; J <= S.NS; ++J) {
        double HJ = S.HSP(J);  // kcal/mol
        double SJ = S.SSP(J);  // cal/(mol K)
        double VJ = 0.0;       // m3/mol
        if (S.X(J) > RTINY) SJ = SJ - RGAS * LNX[J - 1];  // ideal mixing
        if (S.DENS(J) == 0.0) {  // gas
            SJ = SJ - RLNP;
            VJ = VGAS;
        } else {  // condensed, incompressible
            HJ = HJ + (P - ATM) * S.WMOL(J) * CM3KF / (JCALF * S.DENS(J));
            VJ = CM3F * S.WMOL(J) / S.DENS(J);
        }
        HT += HJ * S.MOLS(J);
        ST += SJ * S.MOLS(J);
        VT += VJ * S.MOLS(J);
    }
    HT = 1000.0 * JKCAL * HT / WT;  // J/kg
    ST = JKCAL * ST / WT;           // J/(kg K)
    VT = 1000.0 * VT / WT;          // m3/kg
    const double UT = HT - P * VT;
    if (!std::isfinite(HT) || !std::isfinite(ST) || !std::isfinite(VT) || !std::isfinite(UT))
        return false;
    H = HT;
    SS = ST;
    V = VT;
    U = UT;
    return true;
}

// The logarithms LNX of the property sums of the base species' fractions kept in the
// memo of the logarithms of mol fractions (log_x), with their fractions: the normal
// equations of a restart's estimate step from this composition take them.  (The
// bounds and the bits in locals: the stores would have them read again.)
void keep_logs(STATE& S, const double* LNX)
{
    const double RTINY = 1.0 / HUGE;
    SystemMemo& EM = S.KEEP.memo.system;
    const int NB = S.NB;
    const unsigned NS = (unsigned)S.NS;
    std::uint32_t LOGGED = EM.logged;
    for (int K = 1; K <= NB; ++K) {
        const int J = S.JB(K);
        if ((unsigned)(J - 1) < NS && S.X(J) > RTINY) {
            EM.lx(J) = S.X(J);
            EM.lnx(J) = LNX[J - 1];
            LOGGED |= std::uint32_t{1} << (J - 1);
        }
    }
    EM.logged = LOGGED;
}

}  // namespace

void EPROP(STATE& S, int MODE, double T, double P, double& V, double& U, double& H,
           double& SS, double& WM)
{
    // 1.
    S.NPASS = 0;
    // 2. Species properties at the new state.
    double RLNP;  // R ln(P/1 atm), kept for the property sums
    thermo::SPPROP(S, T, P, RLNP);
    // 3.-4. The composition; 5. its masses, unless a frozen one kept them.
    bool MASSES = true;
    if (S.KFROZ != kfroz::EQUILIBRIUM) {
        MASSES = frozen_composition(S, MODE);
    } else {
        equilibrium(S, MODE, T, P);
        if (S.IERR != ierr::OK) return;
    }
    if (MASSES) {
        masses(S, WM);
        if (S.IERR != ierr::OK) return;
    }
    // 6. The properties; beyond the number range is a breakdown, and the state of
    //    the last evaluation is left as it was.
    double LNX[MAXS];
    if (!property_sums(S, T, P, S.KEEP.WT, RLNP, V, U, H, SS, LNX)) {
        S.IERR = ierr::SINGULAR;
        return;
    }
    // (Not after a fresh estimate, mostly followed by another, as in a table of cases.)
    if (MODE != emode::FRESH) keep_logs(S, LNX);
    // The state of the last evaluation that reached the property sums, kept in the
    // engine's memory for the restart test.
    S.KEEP.TLAST = T;
    S.KEEP.PLAST = P;
    // 7. No element potentials apply to a frozen composition.
    if (S.KFROZ != kfroz::EQUILIBRIUM)
        for (int K = 1; K <= S.NB; ++K) S.LAMDA(K) = HUGE;
    // 8.
    if (S.MONLEV >= 3) common::WRITE(*S.IO, S.MONOUT, "(' Exiting EPROP')");
}

}  // namespace engine
