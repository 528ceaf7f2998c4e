// peer_test.cpp: equilibrium at given T and P against NASA CEA on the same species
// and the same NASA-Glenn data (peer/make_peer.py made the tables and the reference
// states).  The equilibrium has one answer whatever the method, so a wrong step of
// the iteration shows as a difference far above the limits below.
//
// As the program is: mol fractions above 1e-6 agree to 5e-4 relative (the two gas
// constants, 1.987165 here and 8.314510/4.184 in CEA, differ by 2.3e-5, which moves
// ln X by about 2.3e-5 |ln X|, and the 100 K tables add their interpolation error);
// V, H and S to 1e-4.  With the tables scaled so that the two gas constants agree,
// the states at the grid's nodes agree to the rounding of the single-precision
// tables (a few 1e-6).  Every converged state meets its atom populations to 1e-8
// relative and the mol fractions of each present phase sum to 1 within 1e-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tests/solver/engine/iteration/fixture.h"

namespace {

using namespace iterfix;

// The peer's gas constant over ours.
const double RRATIO = (8.314510 / 4.184) / 1.987165;

// CEA leaves the volume of condensed species out of V (and so their P v work out
// of H); this program keeps both.  Take them out of ours before comparing.
void CONDCORR(const engine::STATE& S, double& V, double& H)
{
    double WT = 0.0, VC = 0.0, HC = 0.0;
    for (int J = 1; J <= S.NS; ++J) {
        WT += S.MOLS(J) * S.WMOL(J);
        if (S.DENS(J) == 0.0) continue;
        const double VJ = (double)1.0E-6f * S.WMOL(J) / S.DENS(J);  // m3/mol
        VC += VJ * S.MOLS(J);
        HC += (S.P - 101325.0) * VJ * S.MOLS(J);  // J
    }
    V -= 1000.0 * VC / WT;
    H -= 1000.0 * HC / WT;
}

bool LIQUID(const PEERCASE& C) { return C.SET == "WAT" && C.X.at("H2O(L)") > 0.0; }

struct RESULT {
    engine::STATE S;
    thermo::FILETAB FT;
    double V = 0, U = 0, H = 0, SS = 0, WM = 0;
    double HSC = 0;  // scale of H: the sum of the magnitudes of the species' terms
};

// Equilibrium at the peer case's T and P; SAMER scales the tables to CEA's gas
// constant, and the results back, so that only the iteration and the tables differ.
void SOLVE(const PEERCASE& C, bool SAMER, RESULT& R)
{
    engine::STATE& S = R.S;
    SETUP(S, R.FT, C.PR);
    for (int J = 1; J <= S.NS; ++J) {
        // CEA's condensed species have no volume, so no P v term in their g; ours
        // have.  Away from 1 atm the comparison gives them no volume either.
        if (C.PATM != 1.0 && S.DENS(J) != 0.0) S.DENS(J) = 1.0E30;
        if (SAMER) {
            for (int L = 1; L <= 60; ++L) {
                R.FT.FS0(J, L) = (float)(R.FT.FS0(J, L) / RRATIO);
                R.FT.FDH(J, L) = (float)(R.FT.FDH(J, L) / RRATIO);
            }
            S.HFORM(J) = (double)(float)(S.HFORM(J) / RRATIO);
        }
    }
    S.P = C.PATM * 101325.0;
    engine::EPROP(S, 1, C.T, S.P, R.V, R.U, R.H, R.SS, R.WM);
    if (S.IERR != 0) return;
    EXPECT_NEAR(R.U, R.H - S.P * R.V, 1e-9 * std::fabs(R.H) + 1e-6);
    CONDCORR(S, R.V, R.H);
    if (SAMER) {
        R.H *= RRATIO;
        R.SS *= RRATIO;
        R.V *= RRATIO;
    }
    double WT = 0.0;
    R.HSC = 0.0;
    for (int J = 1; J <= S.NS; ++J) {
        R.HSC += std::fabs(S.MOLS(J) * S.HSP(J)) * 4184000.0;
        WT += S.MOLS(J) * S.WMOL(J);
    }
    R.HSC = R.HSC / WT * (SAMER ? RRATIO : 1.0);
}

bool ION(const std::string& NM) { return NM.back() == '+' || NM.back() == '-'; }

// The mol fractions above 1e-6, to TOL relative (TOLION for ions, TOLLIQ for water
// with its liquid present).
void COMPAREX(const PEERCASE& C, const engine::STATE& S, double TOL, double TOLION,
              double TOLLIQ)
{
    for (int J = 1; J <= S.NS; ++J) {
        const std::string NM = S.SNAME(J).trimmed();
        const double XR = C.X.at(NM);
        if (XR <= 1e-6) {
            EXPECT_LT(S.XMIX(J), 1e-5) << NM;  // a trace stays a trace
            continue;
        }
        double T = TOL;
        if (ION(NM)) T = TOLION;
        if (LIQUID(C) && NM.compare(0, 3, "H2O") == 0) T = TOLLIQ;
        EXPECT_NEAR(S.XMIX(J) / XR, 1.0, T) << NM << " X=" << S.XMIX(J) << " CEA " << XR;
    }
}

TEST(Peer, EquilibriumAtTAndPAgreesWithCea)
{
    std::vector<PEERCASE> CASES = PEERCASES();
    ASSERT_GT(CASES.size(), 70u);
    std::vector<int> PASSES;
    for (const PEERCASE& C : CASES) {
        SCOPED_TRACE(C.TAG + " T=" + std::to_string(C.T) + " P=" + std::to_string(C.PATM) + " atm");
        RESULT R;
        SOLVE(C, false, R);
        const engine::STATE& S = R.S;
        ASSERT_EQ(S.IERR, 0);
        PASSES.push_back(S.NPASS);
        EXPECT_LT(POPERR(S), 1e-8);  // for ionised air this is the charge balance
        EXPECT_LT(PHSUMERR(S), 1e-8);

        // Two limits are not ours:
        //  - ionised air: CEA with its default trace criterion balances the charge
        //    only to about 0.5 % of the electron fraction at 4500 K, so the ions
        //    are compared to 5e-3.  (These references were made with trace 1e-30,
        //    where CEA's balance is exact to rounding, checked below; what is left
        //    is the gas constants' difference, largest for the ions, whose g/RT is
        //    large: 5.0e-4 for N+ at 5000 K, 0.01 atm.  The comparison with equal gas
        //    constants below holds them to 3e-5.)
        //  - liquid water: its steep tables, interpolated through the 300-600 K
        //    nodes, put the vapour fraction at 330-340 K about 2 % off; the 2 %
        //    carry into V, H and S in proportion to the vapour's share of them.
        // H is a sum of large terms of both signs (it passes through zero with T),
        // so its scale is the sum of the magnitudes of the species' terms, through
        // which any difference of composition reaches it.  The 100 K grid also
        // limits the gas entropies between the 300 K and 400 K nodes: the cubic's
        // error there is about 1.2e-4 of S.
        COMPAREX(C, S, 5e-4, 5e-3, 2.5e-2);
        double PTOL = 1e-4, STOL = 1e-4;
        if (C.T > 300.0 && C.T < 400.0) STOL = 2e-4;
        if (LIQUID(C)) PTOL = STOL = 1e-2;
        EXPECT_NEAR(R.H, C.H, PTOL * R.HSC);
        EXPECT_NEAR(R.SS, C.S, STOL * std::fabs(C.S));
        EXPECT_NEAR(R.V, C.V, PTOL * std::fabs(C.V));
        if (C.SET == "AIRI") {
            double Q = 0.0, QS = 0.0;  // CEA's own charge balance
            for (const auto& [NM, X] : C.X) {
                const double CH = NM == "e-" ? -1.0 : NM.back() == '+' ? 1.0 : NM.back() == '-' ? -1.0 : 0.0;
                Q += CH * X;
                QS += std::fabs(CH * X);
            }
            EXPECT_LT(std::fabs(Q), 1e-12 * QS);
        }
    }
    std::sort(PASSES.begin(), PASSES.end());
    std::printf("NPASS over %zu peer cases: median %d, largest %d\n", PASSES.size(),
                PASSES[PASSES.size() / 2], PASSES.back());
}

TEST(Peer, WithTheSameGasConstantTheStatesAgreeToTableRounding)
{
    // At the nodes of the 100 K grid the tables are the polynomials themselves,
    // rounded to single precision (about 6e-8 of h and s, a few 1e-6 in ln X).
    int N = 0;
    for (const PEERCASE& C : PEERCASES()) {
        if (std::fmod(C.T, 100.0) != 0.0 || LIQUID(C)) continue;
        SCOPED_TRACE(C.TAG + " T=" + std::to_string(C.T) + " P=" + std::to_string(C.PATM) + " atm");
        RESULT R;
        SOLVE(C, true, R);
        ASSERT_EQ(R.S.IERR, 0);
        ++N;
        COMPAREX(C, R.S, 3e-5, 3e-5, 3e-5);
        EXPECT_NEAR(R.H, C.H, 1e-6 * R.HSC);
        EXPECT_NEAR(R.SS, C.S, 1e-6 * std::fabs(C.S));
        EXPECT_NEAR(R.V, C.V, 1e-6 * std::fabs(C.V));
    }
    EXPECT_GT(N, 70);
}

}  // namespace
