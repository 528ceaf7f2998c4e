// peer_test.cpp: equilibrium at given T and P against NASA CEA on the same species
// and the same NASA-Glenn data (peer/make_peer.py made the tables and the reference
// states).  The equilibrium has one answer whatever the method, so a wrong step of
// the iteration shows as a difference far above the limits below:
//  - mol fractions above 1e-6 agree to 5e-4 relative: the two gas constants
//    (1.987165 here, 8.314510/4.184 in CEA) differ by 2.5e-5, which moves ln X by
//    about 2.5e-5 |ln X|, and the 100 K tables add their interpolation error;
//  - V, H and S agree to 1e-4 relative.
// Every converged state also meets its atom populations to 1e-8 relative and the
// mol fractions of each present phase sum to 1 within 1e-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/iteration/fixture.h"

namespace {

using namespace iterfix;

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

bool ISION(const std::string& NM) { return NM.find('+') != std::string::npos || NM.find('-') != std::string::npos; }

TEST(Peer, EquilibriumAtTAndPAgreesWithCea)
{
    std::vector<PEERCASE> CASES = PEERCASES();
    ASSERT_GT(CASES.size(), 70u);
    std::vector<int> PASSES;
    for (const PEERCASE& C : CASES) {
        SCOPED_TRACE(C.TAG + " T=" + std::to_string(C.T) + " P=" + std::to_string(C.PATM) + " atm");
        engine::STATE S;
        thermo::FILETAB FT;
        SETUP(S, FT, C.PR);
        // CEA's condensed species have no volume, so no P v term in their g; ours
        // have.  Away from 1 atm the comparison gives them no volume either.
        if (C.PATM != 1.0)
            for (int J = 1; J <= S.NS; ++J)
                if (S.DENS(J) != 0.0) S.DENS(J) = 1.0E30;
        double V = 0, U = 0, H = 0, SS = 0, WM = 0;
        S.P = C.PATM * 101325.0;
        engine::EPROP(S, 1, C.T, S.P, V, U, H, SS, WM);
        ASSERT_EQ(S.IERR, 0);
        PASSES.push_back(S.NPASS);
        EXPECT_LT(POPERR(S), 1e-8);
        EXPECT_LT(PHSUMERR(S), 1e-8);

        // Mol fractions.  Two limits are CEA's, not ours:
        //  - ionised air: CEA balances the charge only to about 0.5 % of the
        //    electron fraction (at 4500 K); our balance is checked exactly above
        //    (the e- population is 0), and the ions are compared to 5e-3;
        //  - liquid water: its steep tables, interpolated through the 300-600 K
        //    nodes, put the vapour fraction at 330-340 K about 2 % off.
        for (int J = 1; J <= S.NS; ++J) {
            const std::string NM = S.SNAME(J).trimmed();
            const double XR = C.X.at(NM);
            if (XR <= 1e-6) {
                EXPECT_LT(S.XMIX(J), 1e-5) << NM;  // a trace stays a trace
                continue;
            }
            double TOL = 5e-4;
            if (C.SET == "AIRI" && ISION(NM)) TOL = 5e-3;
            if (C.SET == "WAT" && C.X.at("H2O(L)") > 0.0) TOL = 2.5e-2;
            EXPECT_NEAR(S.XMIX(J) / XR, 1.0, TOL) << NM << " X=" << S.XMIX(J) << " CEA " << XR;
        }

        // Properties.  H is a sum of large terms of both signs (it passes through
        // zero with T), so its scale is the sum of the magnitudes of the species'
        // terms, through which any difference of composition reaches it.  The 100 K
        // grid limits the gas entropies between the 300 K and 400 K nodes (the
        // cubic's error there is about 1.2e-4 of S).  With liquid water the 2 % of
        // the vapour fraction carry into all three sums
        // in proportion to the vapour's share of them.
        EXPECT_NEAR(U, H - S.P * V, 1e-9 * std::fabs(H) + 1e-6);
        CONDCORR(S, V, H);
        double HSC = 0.0, WT = 0.0;
        for (int J = 1; J <= S.NS; ++J) {
            HSC += std::fabs(S.MOLS(J) * S.HSP(J)) * 4184000.0;
            WT += S.MOLS(J) * S.WMOL(J);
        }
        HSC /= WT;
        double PTOL = 1e-4, STOL = 1e-4;
        if (C.T > 300.0 && C.T < 400.0) STOL = 2e-4;
        if (C.SET == "WAT" && C.X.at("H2O(L)") > 0.0) PTOL = STOL = 1e-2;
        EXPECT_NEAR(H, C.H, PTOL * HSC);
        EXPECT_NEAR(SS, C.S, STOL * std::fabs(C.S));
        EXPECT_NEAR(V, C.V, PTOL * std::fabs(C.V));
    }
    std::sort(PASSES.begin(), PASSES.end());
    std::printf("NPASS over %zu peer cases: median %d, largest %d\n", PASSES.size(),
                PASSES[PASSES.size() / 2], PASSES.back());
}

}  // namespace
