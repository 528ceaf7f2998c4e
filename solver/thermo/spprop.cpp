// spprop.cpp: SPPROP, the enthalpy, entropy and g/RT of every run species at T and
// P, and HANDPR, the dialogue that asks for the two table values of a species whose
// data the user typed in.
//
// The tables hold H - H(298.15 K) and S at 1 atm on the grid 200 K, 298.15 K, then
// 300 K to 6000 K by 100 K (entries 1, 2, 3..60).  Above 300 K a four-point Lagrange
// cubic runs through the nodes 100(I-1) .. 100(I+2) K; between 200 K and 300 K the
// grid is irregular and a straight line on each side of 298.15 K is used; beyond the
// ends the tables are extended by their end slopes (entropy below 200 K in
// proportion to T, since S vanishes at 0 K).
//
// The constants 298.15, 1.85 and 98.15 of the straight lines, 4.184 J/cal and 1.0E-9
// enter as single-precision values, so the 300 K entry is reached at x' = 1.0000032
// and the 200 K entry at x' slightly off -1: neither is returned exactly.  Table
// differences are taken between the single-precision entries themselves.
#include "solver/thermo/spprop.h"

#include <emmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "common/channel.h"
#include "common/format.h"
#include "common/units.h"
#include "solver/state/filetab.h"

namespace thermo {

using common::FLIST;
using common::RLIST;

namespace {
using common::RGAS;                  // gas constant, cal/(mol K)
constexpr double PREF = common::ATM; // reference pressure, Pa
constexpr double T298 = (double)298.15f;  // single-precision constants of the
constexpr double D185 = (double)1.85f;    // straight lines below 300 K
constexpr double D9815 = (double)98.15f;
using common::JCALF;                      // J per cal
using common::CM3KF;                      // cm3 to m3 (1E-6) and cal to kcal (1E-3)
}  // namespace

void SPPROP(engine::STATE& S, double T, double P)
{
    double RLNP;
    SPPROP(S, T, P, RLNP);
}

void SPPROP(engine::STATE& S, double T, double P, double& RLNPOUT)
{
    // 1. RT and the pressure term of a gas entropy, R ln(P/1 atm): the same number
    //    again at the same P, kept in the engine's memory.
    const double RT = RGAS * T;
    engine::PressureMemo& PM = S.KEEP.memo.pressure;
    const std::uint64_t PB = std::bit_cast<std::uint64_t>(P);
    if (!PM.kept || PM.p != PB) {
        PM.rlnp = RGAS * std::log(P / PREF);
        PM.p = PB;
        PM.kept = true;
    }
    const double RLNP = PM.rlnp;
    RLNPOUT = RLNP;

    // 2. The cubic's base node I (grid index of 100 I K), clamped so that all four
    //    nodes I-1 .. I+2 lie on the regular grid 300 K .. 6000 K, and the weights
    //    of the nodes at x = -1, 0, 1, 2.
    const double TI = std::trunc(T / 100.0);
    int I;
    if (!(TI >= 4.0)) I = 4;
    else if (TI > 58.0) I = 58;
    else I = (int)TI;
    const double X = (T - 100.0 * I) / 100.0;
    double W[5];
    W[1] = -X * (X - 1.0) * (X - 2.0) / 6.0;
    W[2] = (X * X - 1.0) * (X - 2.0) / 2.0;
    W[3] = -(X + 1.0) * X * (X - 2.0) / 2.0;
    W[4] = (X * X - 1.0) * X / 6.0;

    // 3. Each species.  A column of a file table holds one grid entry of every file
    //    species: the entry L of species K is at (L-1)*MAXS + K-1.
    constexpr int LD = engine::MAXS;
    // The weights in both lanes, and the H and S entries of a node as a pair of
    // doubles (H, S), both converted exactly.
    const __m128d W1 = _mm_set1_pd(W[1]), W2 = _mm_set1_pd(W[2]);
    const __m128d W3 = _mm_set1_pd(W[3]), W4 = _mm_set1_pd(W[4]);
    auto NODE = [](const float* H, const float* S) -> __m128d {
        return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(H), _mm_load_ss(S)));
    };
    for (int J = 1; J <= S.NS; ++J) {
        if (S.IFILE(J) < 0) {  // 3.1 typed in: the user gives the values at T
            HANDPR(*S.IO, S.SNAME(J), T, S.DHSP(J), S.SSP(J));
        } else {  // 3.2 from the tables
            const int K = S.IFILE(J);
            const float* const HK = &S.FT->FDH(K, 1);  // entry L at HK[(L-1)*LD]
            const float* const SK = &S.FT->FS0(K, 1);
            auto H = [&](int L) -> float { return HK[(L - 1) * LD]; };
            auto SS = [&](int L) -> float { return SK[(L - 1) * LD]; };
            if (T > 6000.0) {  // beyond the table: the end slope
                const double XP = (T - 6000.0) / 100.0;
                S.DHSP(J) = H(60) + (H(60) - H(59)) * XP;
                S.SSP(J) = SS(60) + (SS(60) - SS(59)) * XP;
            } else if (T > 300.0) {  // the cubic on the regular grid, nodes I-1 .. I+2
                const float* const HN = HK + (I - 2) * LD;
                const float* const SN = SK + (I - 2) * LD;
                // H and S side by side, each lane summing its own terms in order.
                __m128d HS = _mm_setzero_pd();  // (DH, SV) = (0, 0)
                HS = _mm_add_pd(HS, _mm_mul_pd(W1, NODE(HN, SN)));
                HS = _mm_add_pd(HS, _mm_mul_pd(W2, NODE(HN + LD, SN + LD)));
                HS = _mm_add_pd(HS, _mm_mul_pd(W3, NODE(HN + 2 * LD, SN + 2 * LD)));
                HS = _mm_add_pd(HS, _mm_mul_pd(W4, NODE(HN + 3 * LD, SN + 3 * LD)));
                _mm_storel_pd(&S.DHSP(J), HS);
                _mm_storeh_pd(&S.SSP(J), HS);
            } else if (T >= 298.15) {  // 298.15 K .. 300 K
                const double XP = (T - T298) / D185;
                S.DHSP(J) = H(2) + (H(3) - H(2)) * XP;
                S.SSP(J) = SS(2) + (SS(3) - SS(2)) * XP;
            } else if (T >= 200.0) {  // 200 K .. 298.15 K
                const double XP = (T - T298) / D9815;
                S.DHSP(J) = H(2) + (H(2) - H(1)) * XP;
                S.SSP(J) = SS(2) + (SS(2) - SS(1)) * XP;
            } else {  // below the table: the 200-300 K slope; S in proportion to T
                S.DHSP(J) = H(1) - (H(3) - H(1)) * (200.0 - T) / 100.0;
                S.SSP(J) = SS(1) * T / 200.0;
            }
        }
        // 3.3 The enthalpy on the scale of the elements.
        S.HSP(J) = S.DHSP(J) + S.HFORM(J);
        // 3.4 The pressure: a gas entropy falls by R ln(P/1 atm); an incompressible
        //     condensed species gains the work (P - 1 atm) v, v = WMOL/DENS cm3/mol.
        double HW = S.HSP(J);
        double SW = S.SSP(J);
        if (S.DENS(J) == 0.0) {  // gas?
            SW = SW - RLNP;
        } else {
            HW = HW + (P - PREF) * S.WMOL(J) * CM3KF / (JCALF * S.DENS(J));
        }
        // 3.5 g/RT, with h in kcal/mol and s in cal/(mol K).
        S.G(J) = (1000.0 * HW - SW * T) / RT;
    }

    // 4. The method-study listing: the 1-atm h and s, and g/RT at P.
    if (S.MONLEV >= 2) {
        common::WRITE(*S.IO, S.MONOUT,
                      "(/' Properties for T = ',F8.3, ' K,  P =',1PE12.4,' Pa'/"
                      " ' species      h, kcal/mol    s, cal/mol-K      g/RT')",
                      FLIST().r(T).r(P));
        for (int J = 1; J <= S.NS; ++J)
            common::WRITE(*S.IO, S.MONOUT, "(' ',A8,3F14.3)",
                          FLIST().a(S.SNAME(J)).r(S.HSP(J)).r(S.SSP(J)).r(S.G(J)));
    }
}

void HANDPR(common::Channels& io, const common::NAME8& NAME, double T, double& DH, double& S)
{
    // 1. The enthalpy; a typing error shows the whole prompt again.
    for (;;) {
        common::WRITE(io, common::IUCON,
                      "(/' Enter properties of  ',A8,' at',F8.2,' K:'/"
                      " '    Enthalpy (1 atm.) above 298.15 K (kcal/mol)?  '$)",
                      FLIST().a(NAME).r(T));
        if (common::READLD(io, common::IUCON, RLIST().d(DH)) == common::RDOK) break;
    }
    // 2., 3. The entropy, which must be positive.
    for (;;) {
        common::WRITE(io, common::IUCON, "('    Entropy at 1 atm. (cal/mol-K)?  '$)");
        if (common::READLD(io, common::IUCON, RLIST().d(S)) != common::RDOK) continue;
        if (S > 0.0) return;
        common::WRITE(io, common::IUCON, "(' The entropy must be positive; try again.'/)");
    }
}

}  // namespace thermo
