// evaluation_test.cpp: EQUIL's pass evaluation (mol fractions, mol-fraction sums, W,
// the population errors and the sums of the Newton systems) against the sums as
// they are defined, formed here one term at a time, species by species in their
// order, for every atom: bit for bit.  The engine forms them for several atoms side
// by side, a base species' terms masked off the atoms it is not the base of, and QC
// only in a pass that reads it; none of that may change a bit.
//
// The evaluation compared is the last of a call that converged in its evaluation
// (no step after it), so that the state the call leaves (element potentials and
// phase mols) is the one it was formed at; the monitor at level 4 reads QC.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "solver/engine/expg.h"
#include "tests/solver/engine/iteration/fixture.h"
#include "tests/support/harness.h"

namespace {

using namespace iterfix;
using engine::MAXA;
using engine::MAXP;
using engine::MAXS;

// The sums of one evaluation at the state's element potentials and phase mols.
struct SUMS {
    double Z[MAXP + 1], W, ZERR, RERR, CERR;
    double PERR[MAXA + 1], HC[MAXA + 1];
    double DPH[MAXA + 1][MAXP + 1], DCPH[MAXA + 1][MAXP + 1], QC[MAXA + 1][MAXA + 1];
    double X[MAXS + 1];
};

SUMS REFERENCE(const engine::STATE& S)
{
    const engine::EQVARS& Q = S.KEEP.EQ;
    SUMS R{};
    const int NB = S.NB;
    auto NI = [&](int K, int J) { return (double)S.N(S.IB(K), J); };
    // Mol fractions and their sums.
    R.ZERR = 0.0;
    R.W = 0.0;
    for (int M = 1; M <= S.NP; ++M) {
        R.Z[M] = 0.0;
        for (int J = engine::FIRSTJ(S, M); J <= engine::LASTJ(S, M); ++J) {
            if (S.KB(J) == engine::kb::EXCLUDED) continue;
            double T = -S.G(J);
            for (int K = 1; K <= NB; ++K) T = T + NI(K, J) * S.LAMDA(K);
            R.X[J] = engine::EXPG(T);
            R.Z[M] += R.X[J];
        }
        R.W += R.Z[M] * S.PMOLS(M);
        const double ERR = R.Z[M] - 1.0;
        if (Q.ACTIVE(M) == 1) {
            if (std::fabs(ERR) > R.ZERR) R.ZERR = std::fabs(ERR);
        } else if (ERR >= 0.0) {
            R.ZERR = ERR;
        }
    }
    for (int K = 1; K <= NB; ++K) R.W -= S.A(S.IB(K)) * S.LAMDA(K);
    // The conditioned atom numbers CN(k,j) = sum over l of N(IB(l),j) C(k,l).
    double CN[MAXA + 1][MAXS + 1];
    for (int J = 1; J <= S.NS; ++J)
        for (int K = 1; K <= NB; ++K) {
            CN[K][J] = 0.0;
            for (int L = 1; L <= NB; ++L) CN[K][J] = CN[K][J] + NI(L, J) * S.C(K, L);
        }
    // Population errors, plain and conditioned, with the largest terms as scales.
    double SP[MAXA + 1], SC[MAXA + 1];
    for (int K = 1; K <= NB; ++K) {
        R.PERR[K] = -S.A(S.IB(K));
        SP[K] = std::fabs(S.A(S.IB(K)));
        R.HC[K] = -S.PC(K);
        SC[K] = std::fabs(S.PC(K));
        for (int L = 1; L <= NB; ++L) R.QC[K][L] = 0.0;
    }
    for (int M = 1; M <= S.NP; ++M) {
        double DM[MAXA + 1];
        for (int K = 1; K <= NB; ++K) R.DPH[K][M] = R.DCPH[K][M] = DM[K] = 0.0;
        for (int J = engine::FIRSTJ(S, M); J <= engine::LASTJ(S, M); ++J) {
            if (S.KB(J) == engine::kb::EXCLUDED) continue;
            for (int K = 1; K <= NB; ++K) {
                double T = NI(K, J) * R.X[J];
                R.DPH[K][M] += T;
                T = T * S.PMOLS(M);
                if (std::fabs(T) > SP[K]) SP[K] = std::fabs(T);
                R.PERR[K] += T;
            }
            for (int K = 1; K <= NB; ++K) {
                double T;
                if (S.KB(J) == engine::kb::BASE) {
                    if (S.JB(K) != J) continue;  // the base species of another atom
                    T = 1.0 * R.X[J];
                } else {
                    T = CN[K][J] * R.X[J];
                }
                if (std::fabs(T) > DM[K]) DM[K] = std::fabs(T);
                R.DCPH[K][M] += T;
                T = T * S.PMOLS(M);
                if (std::fabs(T) > SC[K]) SC[K] = std::fabs(T);
                R.HC[K] += T;
                for (int L = 1; L <= NB; ++L) R.QC[K][L] += NI(L, J) * T;
            }
        }
        for (int K = 1; K <= NB; ++K)
            if (std::fabs(R.DCPH[K][M]) < DM[K] * engine::SMALL) R.DCPH[K][M] = 0.0;
    }
    R.RERR = 0.0;
    R.CERR = 0.0;
    for (int K = 1; K <= NB; ++K) {
        double RR = SP[K] != 0.0 ? std::fabs(R.PERR[K]) / SP[K] : 0.0;
        if (RR > R.RERR) R.RERR = RR;
        RR = SC[K] != 0.0 ? std::fabs(R.HC[K]) / SC[K] : 0.0;
        if (RR > R.CERR) R.CERR = RR;
    }
    return R;
}

std::uint64_t BITS(double X) { return std::bit_cast<std::uint64_t>(X); }

// EQUIL called again from the converged state until its last pass converged in
// the evaluation itself; true when one did.
bool CONVERGED_IN_EVALUATION(engine::STATE& S)
{
    for (int TRY = 0; TRY < 6; ++TRY) {
        std::ostringstream OS;
        common::CONSOLE(harness::IO(), nullptr, &OS);
        S.MONOUT = common::IUCON;
        S.MONLEV = 4;
        engine::EQUIL(S);
        common::CONSOLE(harness::IO(), nullptr, nullptr);
        S.MONLEV = 0;
        if (S.IERR != 0) return false;
        // The last pass's monitor ends with its QC rows; then, with no step between,
        // the final distribution.
        const std::string MON = OS.str();
        const size_t F = MON.rfind("\n Final distribution:");
        const size_t P = MON.rfind(" EQUIL pass ");
        if (F == std::string::npos || P == std::string::npos) return false;
        const std::string LAST = MON.substr(P, F - P);
        if (LAST.find("adjusted") == std::string::npos && LAST.find("interpolation") == std::string::npos &&
            LAST.find("DSP") == std::string::npos)
            return true;
    }
    return false;
}

struct CASE {
    const char* NAME;
    PROBLEM PR;
    double T, PATM;
};

TEST(Evaluation, PassSumsAreTheDefinedSumsBitForBit)
{
    const std::vector<CASE> CASES = {
        // two atoms, one phase
        {"H2O2", {{{"H", 4.0}, {"O", 1.0}}, {{"H", "H2", "H2O", "O", "OH", "O2", "HO2"}}}, 3000.0, 1.0},
        // three atoms with the electron's population 0, charged species
        {"AIRI",
         {{{"N", 1.58}, {"O", 0.42}, {"e-", 0.0}},
          {{"N2", "O2", "N", "O", "NO", "NO+", "N+", "O+", "N2+", "O2+", "O-", "e-"}}},
         6000.0, 0.1},
        // a condensed phase present, three atoms
        {"WAT", {{{"H", 2.0}, {"O", 1.0}, {"N", 2.0}}, {{"H2O", "N2", "H2", "O2"}, {"H2O(L)"}}}, 330.0, 1.0},
        // four atoms, graphite present
        {"SOOT",
         {{{"C", 1.0}, {"H", 4.0}, {"O", 0.8}, {"N", 3.008}},
          {{"CH4", "CO", "CO2", "H", "H2", "H2O", "HO2", "N", "N2", "NO", "NO2", "N2O", "NH3", "O", "O2", "OH",
            "HCN"},
           {"C(gr)"}}},
         800.0, 1.0},
        // four atoms, graphite absent
        {"LEAN",
         {{{"C", 1.0}, {"H", 4.0}, {"O", 4.0}, {"N", 15.04}},
          {{"CH4", "CO", "CO2", "H", "H2", "H2O", "N", "N2", "NO", "NO2", "O", "O2", "OH"}, {"C(gr)"}}},
         2500.0, 1.0},
        // five atoms (two pairs and one more), ions
        {"CHONE",
         {{{"C", 1.0}, {"H", 4.0}, {"O", 4.0}, {"N", 15.04}, {"e-", 0.0}},
          {{"CH4", "CO", "CO2", "H", "H2", "H2O", "N", "N2", "NO", "O", "O2", "OH", "HCN", "NO+", "O+", "O-",
            "e-"}}},
         5000.0, 0.1},
    };
    for (const CASE& C : CASES) {
        SCOPED_TRACE(C.NAME);
        engine::STATE S;
        thermo::FILETAB FT;
        SETUP(S, FT, C.PR);
        double V, U, H, SS, WM;
        S.P = C.PATM * 101325.0;
        engine::EPROP(S, 1, C.T, S.P, V, U, H, SS, WM);
        ASSERT_EQ(S.IERR, 0);
        ASSERT_TRUE(CONVERGED_IN_EVALUATION(S));
        const SUMS R = REFERENCE(S);
        const engine::EQVARS& Q = S.KEEP.EQ;
        EXPECT_EQ(BITS(Q.W), BITS(R.W));
        EXPECT_EQ(BITS(Q.ZERR), BITS(R.ZERR));
        EXPECT_EQ(BITS(Q.RERR), BITS(R.RERR));
        EXPECT_EQ(BITS(Q.CERR), BITS(R.CERR));
        for (int M = 1; M <= S.NP; ++M) {
            EXPECT_EQ(BITS(Q.Z(M)), BITS(R.Z[M])) << "phase " << M;
            for (int J = engine::FIRSTJ(S, M); J <= engine::LASTJ(S, M); ++J) {
                if (Q.ACTIVE(M) == 1 && S.KB(J) != engine::kb::EXCLUDED) {
                    EXPECT_EQ(BITS(S.X(J)), BITS(R.X[J])) << S.SNAME(J).trimmed();
                }
            }
        }
        for (int K = 1; K <= S.NB; ++K) {
            EXPECT_EQ(BITS(Q.PERR(K)), BITS(R.PERR[K])) << "atom " << K;
            EXPECT_EQ(BITS(Q.HC(K)), BITS(R.HC[K])) << "atom " << K;
            for (int M = 1; M <= S.NP; ++M) {
                EXPECT_EQ(BITS(Q.DPH(K, M)), BITS(R.DPH[K][M])) << "atom " << K << " phase " << M;
                EXPECT_EQ(BITS(Q.DCPH(K, M)), BITS(R.DCPH[K][M])) << "atom " << K << " phase " << M;
            }
            for (int L = 1; L <= S.NB; ++L) EXPECT_EQ(BITS(Q.QC(K, L)), BITS(R.QC[K][L])) << K << "," << L;
        }
    }
}

}  // namespace
