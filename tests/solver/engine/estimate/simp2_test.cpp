// Tests of SIMP2, the redistribution towards target mol fractions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "est.h"
#include "solver/engine/engine.h"
#include "tests/support/harness.h"

using engine::STATE;
using est::BASIS;
using est::BUILD;
using est::COUNT;

namespace {

// Atoms X (one kind): X2 in the gas phase, condensed Xc alone in phase 2.
void ALONE(STATE& S, double XT)
{
    BUILD(S, {{"X", 2.0}}, {{"X2", 1, {{"X", 2}}, -10.0}, {"Xc", 2, {{"X", 1}}, -4.0}});
    BASIS(S, {1});
    S.KB(2) = 2;
    S.X(2) = XT;
}

}  // namespace

TEST(Simp2, SingleTargetAloneInItsPhase)
{
    // AF(1,1) = x - 1, Q(1,1) = 1/(x - 1), F(1) = 1/(1 - x), B = 0.  Alone in its
    // phase below a fraction of 1, the target can have no mols: its phase is empty
    // and, nothing else being a target, no second run is made.
    STATE S{};
    S.IO = &harness::IO();
    ALONE(S, 0.25);
    S.MONLEV = 4;
    harness::CONRES R = harness::CONRUN("", [&] { engine::SIMP2(S); });
    ASSERT_EQ(S.IERR, 0);
    EXPECT_NE(R.OUT.find("\n A:    -7.5000E-01\n"), std::string::npos) << R.OUT;
    EXPECT_NE(R.OUT.find("\n Q:    -1.3333E+00\n"), std::string::npos);
    EXPECT_NE(R.OUT.find("\n B:     0.0000E+00\n"), std::string::npos);
    EXPECT_NE(R.OUT.find("\n F:     1.3333E+00  0.0000E+00\n"), std::string::npos);
    EXPECT_EQ(COUNT(R.OUT, "SIMP2: KRUN"), 1);
    EXPECT_EQ(COUNT(R.OUT, "Attempting error correction"), 0);
    EXPECT_EQ(S.MOLS(2), 0.0);
    EXPECT_EQ(S.MOLS(1), 1.0);
    EXPECT_EQ(S.NB, 1);
    EXPECT_EQ(S.JB(1), 1);
    EXPECT_EQ(S.KB(1), 1);
    EXPECT_EQ(S.KB(2), 2);  // the deficit at its bound (0): the target stays
    EXPECT_LT(est::POPERR(S, 1), 1e-15);
}

TEST(Simp2, TargetClampedToOneIsSingular)
{
    STATE S{};
    S.IO = &harness::IO();
    ALONE(S, 1.0);
    S.MOLS(1) = 5.0;
    engine::SIMP2(S);
    EXPECT_EQ(S.IERR, 1);
    EXPECT_EQ(S.MOLS(1), 0.0);  // the run had started
    EXPECT_EQ(S.NB, 1);
    EXPECT_EQ(S.JB(1), 1);
}

TEST(Simp2, TargetSharingItsPhaseWithBaseSpecies)
{
    // X2, Y2 (base species) and the target XY in one phase, X = 1, Y = 0.5.
    // Target 0.4: the fraction bounds it at 0.3 mol (0.4 of 0.75 mol); the deficit
    // is 0 and XY keeps its target.  Target 0.9: Y runs out first at 0.5 mol XY,
    // 2/3 of the phase, below its bound; the deficit is basic and XY becomes a
    // base species in place of Y2.
    struct CASE { double XT; double MXY, MX2, MY2; int KBXY, KBY2; };
    const CASE CASES[] = {{0.4, 0.3, 0.35, 0.1, 2, 1}, {0.9, 0.5, 0.25, 0.0, 1, 0}};
    for (const CASE& C : CASES) {
        STATE S{};
        S.IO = &harness::IO();
        BUILD(S, {{"X", 1.0}, {"Y", 0.5}},
              {{"X2", 1, {{"X", 2}}, -10.0}, {"Y2", 1, {{"Y", 2}}, -10.0},
               {"XY", 1, {{"X", 1}, {"Y", 1}}, -9.0}});
        BASIS(S, {1, 2});
        S.KB(3) = 2;
        S.X(3) = C.XT;
        S.MONLEV = 3;
        harness::CONRES R = harness::CONRUN("", [&] { engine::SIMP2(S); });
        ASSERT_EQ(S.IERR, 0) << C.XT;
        EXPECT_NEAR(S.MOLS(3), C.MXY, 1e-15) << C.XT;
        EXPECT_NEAR(S.MOLS(1), C.MX2, 1e-15) << C.XT;
        EXPECT_NEAR(S.MOLS(2), C.MY2, 1e-15) << C.XT;
        EXPECT_EQ(S.KB(3), C.KBXY) << C.XT;
        EXPECT_EQ(S.KB(2), C.KBY2) << C.XT;
        EXPECT_EQ(S.KB(1), 1) << C.XT;
        EXPECT_EQ(S.NB, 2);
        const double TOT = S.MOLS(1) + S.MOLS(2) + S.MOLS(3);
        EXPECT_LE(S.MOLS(3), C.XT * TOT * (1 + 1e-15)) << C.XT;
        for (int I = 1; I <= 2; ++I) EXPECT_LT(est::POPERR(S, I), 1e-15) << C.XT;
        // The new basis is conditioned: C inverts its atom matrix.
        for (int K = 1; K <= S.NB; ++K)
            for (int KP = 1; KP <= S.NB; ++KP) {
                double SUM = 0.0;
                for (int L = 1; L <= S.NB; ++L) SUM += S.C(K, L) * S.N(S.IB(L), S.JB(KP));
                EXPECT_NEAR(SUM, K == KP ? 1.0 : 0.0, 1e-15);
            }
        EXPECT_EQ(COUNT(R.OUT, "Attempting error correction"), 0);
        EXPECT_EQ(COUNT(R.OUT, "SIMP2: KRUN"), 1);
    }
}

TEST(Simp2, EmptyPhaseInRunOneLeadsToRunTwo)
{
    // Xc, a target alone in phase 2, comes out with no mols in run 1: its target is
    // dropped (code 3) and, since the target XY of phase 1 has mols, one second run
    // is made, in which Xc is an ordinary variable.  No third run.
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"X", 1.0}, {"Y", 0.5}},
          {{"X2", 1, {{"X", 2}}, -10.0}, {"Y2", 1, {{"Y", 2}}, -10.0},
           {"XY", 1, {{"X", 1}, {"Y", 1}}, -9.0}, {"Xc", 2, {{"X", 1}}, -4.0}});
    BASIS(S, {1, 2});
    S.KB(3) = 2;
    S.X(3) = 0.4;
    S.KB(4) = 2;
    S.X(4) = 0.5;
    S.MONLEV = 3;
    harness::CONRES R = harness::CONRUN("", [&] { engine::SIMP2(S); });
    ASSERT_EQ(S.IERR, 0);
    EXPECT_EQ(COUNT(R.OUT, "SIMP2: KRUN"), 2);
    EXPECT_NE(R.OUT.find(" SIMP2: KRUN  2    NB,NSMF,NB,NS2 =   2   1   2   4\n"), std::string::npos)
        << R.OUT;
    EXPECT_TRUE(S.KB(4) == 0 || S.KB(4) == 1) << S.KB(4);
    EXPECT_NEAR(S.MOLS(3), 0.3, 1e-15);
    for (int I = 1; I <= 2; ++I) EXPECT_LT(est::POPERR(S, I), 1e-15);
    for (int J = 1; J <= S.NS; ++J) EXPECT_GE(S.MOLS(J), 0.0);
}

TEST(Simp2, EveryTargetPhaseEmptyMakesNoSecondRun)
{
    // Two targets, each alone in an empty phase: both dropped in run 1, nothing
    // keeps mols, so there is no second run (and the routine ends).
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"X", 2.0}},
          {{"X2", 1, {{"X", 2}}, -10.0}, {"Xc", 2, {{"X", 1}}, -4.0}, {"Xd", 3, {{"X", 1}}, -4.0}});
    BASIS(S, {1});
    S.KB(2) = 2;
    S.X(2) = 0.5;
    S.KB(3) = 2;
    S.X(3) = 0.5;
    S.MONLEV = 3;
    harness::CONRES R = harness::CONRUN("", [&] { engine::SIMP2(S); });
    ASSERT_EQ(S.IERR, 0);
    EXPECT_EQ(COUNT(R.OUT, "SIMP2: KRUN"), 1);
    EXPECT_EQ(S.MOLS(1), 1.0);
    EXPECT_EQ(S.MOLS(2), 0.0);
    EXPECT_EQ(S.MOLS(3), 0.0);
    EXPECT_NE(S.KB(2), 3);
    EXPECT_NE(S.KB(3), 3);
}

TEST(Simp2, ErrorCorrectionSkipsASingularRow)
{
    // S6's target is 7e-17, so B and the conditioned columns carry terms of that
    // size.  After the first exchange the artificial variable of row 1 would turn
    // to -3e-16 and is held at 0, which leaves row 2 with a relative residual of
    // 1: the correction drops row 1 first (the smallest residual), finds the
    // remaining rows singular, and then succeeds without row 3.
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"A", 2.25}, {"B", 0.5}, {"C", 4.5}},
          {{"S1", 1, {{"C", 2}}, -7.7}, {"S2", 1, {{"A", 1}, {"C", 2}}, 0.0},
           {"S3", 1, {{"B", 2}, {"C", 1}}, -10.7}, {"S4", 2, {{"B", 1}}, -12.9},
           {"S5", 2, {{"A", 1}, {"C", 2}}, -34.7}, {"S6", 2, {{"A", 2}}, -17.2}});
    S.MONLEV = 3;
    harness::CONRES R = harness::CONRUN("", [&] { engine::INITEQ(S); });
    ASSERT_EQ(S.IERR, 0);
    EXPECT_NE(R.OUT.find(" Error check; K =   2  SUM =  0.1000E+01\n"
                         " Error check; K =   3  SUM =  0.1974E-15\n"
                         " Attempting error correction: KE =  1\n"
                         " Attempting error correction: KE =  3\n"), std::string::npos) << R.OUT;
    EXPECT_EQ(COUNT(R.OUT, "Error correction failed."), 0);
    for (int I = 1; I <= S.NA; ++I) EXPECT_LT(est::POPERR(S, I), 1e-10) << I;
}

namespace {

// A digest (64-bit FNV-1a) of a transcript and of the bits of values.
struct DIGEST {
    std::uint64_t H = 14695981039346656037ULL;
    void bytes(const void* P, std::size_t N)
    {
        const unsigned char* C = static_cast<const unsigned char*>(P);
        for (std::size_t I = 0; I < N; ++I) { H ^= C[I]; H *= 1099511628211ULL; }
    }
    void text(const std::string& T) { bytes(T.data(), T.size()); }
    template <class A> void all(const A& X) { bytes(X.data(), sizeof X); }
};

// What the estimate leaves in the state, bit for bit.
void ADD_STATE(DIGEST& D, const STATE& S)
{
    D.bytes(&S.IERR, sizeof S.IERR);
    D.bytes(&S.NB, sizeof S.NB);
    D.all(S.MOLS); D.all(S.KB); D.all(S.X); D.all(S.PMOLS); D.all(S.IB); D.all(S.JB);
    D.all(S.LAMDA); D.all(S.SLAMDA); D.all(S.PC); D.all(S.C); D.all(S.AMAT);
}

// A random system of 1-5 atoms and 1-12 species in 1-3 phases (atom numbers 0..3,
// mostly 0) and populations some distribution meets.
void RANDOM_SYSTEM(std::mt19937& R, STATE& S)
{
    est::RANDOM_SPECIES(R, S, 5, 4, 0, 3);
    // Populations, not all of them 0 (no atom would be independent; the estimate
    // has no element potentials to find then).
    bool ANY = false;
    while (!ANY) {
        est::RANDOM_POPULATIONS(R, S);
        for (int I = 1; I <= S.NA; ++I) ANY = ANY || S.A(I) != 0.0;
        if (!ANY) S.N(1 + (int)(R() % S.NA), 1 + (int)(R() % S.NS)) = 1;
    }
}

}  // namespace

// The estimate and its simplex procedures over many random systems at monitor
// level 4, against digests of what they wrote and left as the code computed them
// before it was made faster (fixtures/simplex_digests.out): every monitor line,
// pricing value included, and every value left in the state, bit for bit.  Each
// system is estimated (INITEQ), its first basis chosen by phase-weighted costs
// with some species barred (SIMP1 mode 1, as a rebasing does), and its mols
// redistributed towards random targets beside the first basis (SIMP2).  The
// estimates run in fresh states (a copy starts with empty memos); each SIMP2 runs
// also in one state that keeps its memos from case to case, and must write and
// leave the same (after a run of the same system at other target fractions).
TEST(Simp2, RandomSystemsAsComputedBefore)
{
    std::mt19937 R(2027);
    std::ostringstream OUT;
    int SIMP2RUNS = 0, ERRCHECKS = 0;
    STATE WARM{};
    for (int CASE = 0; CASE < 400; ++CASE) {
        STATE P{};
        P.IO = &harness::IO();
        RANDOM_SYSTEM(R, P);
        P.MONLEV = 4;
        DIGEST D;
        // The estimate.
        STATE S = P;
        D.text(harness::CONRUN("", [&] { engine::INITEQ(S); }).OUT);
        ADD_STATE(D, S);
        const int IERR1 = S.IERR;
        // SIMP1 by phase-weighted costs, some species barred.
        STATE B = P;
        for (int J = 1; J <= B.NS; ++J) B.KB(J) = R() % 5 == 0 ? 4 : 0;
        for (int M = 1; M <= B.NP; ++M) B.PMOLS(M) = (double)(R() % 3) / 2.0;
        D.text(harness::CONRUN("", [&] { engine::SIMP1(B, B.IB, B.JB, B.KB, B.NB, 1); }).OUT);
        ADD_STATE(D, B);
        // SIMP2 on the first basis and its conditioning, with one to three targets
        // (and at times a dropped one) among the other species.
        STATE T = P;
        T.MONLEV = 0;
        for (int J = 1; J <= T.NS; ++J) T.KB(J) = 0;
        engine::SIMP1(T, T.IB, T.JB, T.KB, T.NB, 0);
        if (T.IERR == 0 && T.NB > 0) {
            engine::CONDIT(T);
            int NT = 0;
            for (int J = 1; J <= T.NS && NT < 3; ++J) {
                if (T.KB(J) != 0 || R() % 2) continue;
                T.KB(J) = R() % 6 == 0 ? 3 : 2;
                T.X(J) = (1 + R() % 99) / 100.0;
                NT += T.KB(J) == 2;
            }
            if (T.IERR == 0 && NT > 0) {
                T.MONLEV = 4;
                // WARM keeps its own memos: the same system at other target
                // fractions first, whose first pass is the same.
                WARM = T;
                WARM.MONLEV = 0;
                for (int J = 1; J <= WARM.NS; ++J) if (WARM.KB(J) == 2) WARM.X(J) = 0.5 * WARM.X(J);
                engine::SIMP2(WARM);
                WARM = T;
                const std::string M = harness::CONRUN("", [&] { engine::SIMP2(T); }).OUT;
                D.text(M);
                ADD_STATE(D, T);
                WARM.MONLEV = CASE % 2 ? 4 : 0;
                const std::string MW = harness::CONRUN("", [&] { engine::SIMP2(WARM); }).OUT;
                if (WARM.MONLEV == 4) { EXPECT_EQ(MW, M) << CASE; }
                DIGEST DT, DW;
                ADD_STATE(DT, T);
                ADD_STATE(DW, WARM);
                EXPECT_EQ(DW.H, DT.H) << CASE;
                ++SIMP2RUNS;
                if (M.find("Error check") != std::string::npos) ++ERRCHECKS;
            }
        }
        OUT << "case " << CASE << " NA " << P.NA << " NS " << P.NS << " INITEQ " << IERR1 << " SIMP1 "
            << B.IERR << " SIMP2 " << T.IERR << " digest " << std::hex << D.H << std::dec << "\n";
    }
    EXPECT_TRUE(harness::MATCHES(OUT.str(), "tests/solver/engine/estimate/fixtures/simplex_digests.out"));
    EXPECT_GT(SIMP2RUNS, 150);
    EXPECT_GT(ERRCHECKS, 100);
}
