// Tests of SIMP1, the first basis and distribution.
#include <gtest/gtest.h>

#include <cmath>

#include "est.h"
#include "solver/engine/engine.h"
#include "tests/support/harness.h"

using engine::HUGE;
using engine::STATE;
using est::BUILD;

namespace {

void RUN1(STATE& S, int IMODE = 0)
{
    for (int J = 1; J <= S.NS; ++J) if (S.KB(J) != 4) S.KB(J) = 0;
    S.IERR = -1;
    engine::SIMP1(S, S.IB, S.JB, S.KB, S.NB, IMODE);
}

// The multipliers price every base species at its cost:
// sum_k N(IB(k), JB(k')) SLAMDA(k) = cost(JB(k')).
void EXPECT_MULTIPLIERS(const STATE& S, double SHIFT)
{
    for (int KP = 1; KP <= S.NB; ++KP) {
        const int J = S.JB(KP);
        double SUM = 0.0;
        for (int K = 1; K <= S.NB; ++K) SUM += S.N(S.IB(K), J) * S.SLAMDA(K);
        EXPECT_NEAR(SUM, S.G(J) + SHIFT, 1e-12 * (1.0 + std::fabs(S.G(J) + SHIFT))) << J;
    }
}

void EXPECT_BALANCED(const STATE& S)
{
    for (int I = 1; I <= S.NA; ++I) EXPECT_LT(est::POPERR(S, I), 1e-14) << I;
    for (int J = 1; J <= S.NS; ++J) {
        EXPECT_GE(S.MOLS(J), 0.0) << J;
        if (S.KB(J) != 1) { EXPECT_EQ(S.MOLS(J), 0.0) << J; }
    }
}

}  // namespace

TEST(Simp1, HydrogenAndOxygenAllPositive)
{
    // One species per atom kind: stage 1 replaces both artificial species and
    // stage 2 has nothing to improve.
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"H", 2.0}, {"O", 1.0}}, {{"H2", 1, {{"H", 2}}, -20.0}, {"O2", 1, {{"O", 2}}, -25.0}});
    RUN1(S);
    ASSERT_EQ(S.IERR, 0);
    EXPECT_EQ(S.NB, 2);
    EXPECT_EQ(S.MOLS(1), 1.0);
    EXPECT_EQ(S.MOLS(2), 0.5);
    EXPECT_EQ(S.KB(1), 1);
    EXPECT_EQ(S.KB(2), 1);
    EXPECT_EQ(S.KB(S.NS + 1), 0);  // both artificial species have left
    EXPECT_EQ(S.KB(S.NS + 2), 0);
    EXPECT_EQ(S.MOLS(S.NS + 1), 0.0);
    EXPECT_EQ(S.MOLS(S.NS + 2), 0.0);
    EXPECT_BALANCED(S);
    EXPECT_MULTIPLIERS(S, 0.0);
    EXPECT_DOUBLE_EQ(S.SLAMDA(1), -10.0);
    EXPECT_DOUBLE_EQ(S.SLAMDA(2), -12.5);

    // With water, whose g/RT makes it cheaper than its elements: the optimum is
    // water alone, and the unused element is a base species at zero mols.
    STATE W{};
    W.IO = &harness::IO();
    BUILD(W, {{"H", 2.0}, {"O", 1.0}},
          {{"H2", 1, {{"H", 2}}, -20.0}, {"O2", 1, {{"O", 2}}, -25.0},
           {"H2O", 1, {{"H", 2}, {"O", 1}}, -40.0}});
    RUN1(W);
    ASSERT_EQ(W.IERR, 0);
    EXPECT_EQ(W.NB, 2);
    EXPECT_EQ(W.KB(3), 1);
    EXPECT_EQ(W.MOLS(3), 1.0);
    EXPECT_BALANCED(W);
    EXPECT_MULTIPLIERS(W, 0.0);
}

TEST(Simp1, EqualAdvantageLowerIndexEnters)
{
    // Two species of the same composition and cost price alike in every pass; the
    // first one listed enters and stays.
    for (int FIRST = 0; FIRST < 2; ++FIRST) {
        STATE S{};
        S.IO = &harness::IO();
        BUILD(S, {{"H", 2.0}},
              {{FIRST ? "H2b" : "H2a", 1, {{"H", 2}}, -5.0},
               {FIRST ? "H2a" : "H2b", 1, {{"H", 2}}, -5.0}});
        RUN1(S);
        ASSERT_EQ(S.IERR, 0);
        EXPECT_EQ(S.NB, 1);
        EXPECT_EQ(S.JB(1), 1);
        EXPECT_EQ(S.MOLS(1), 1.0);
        EXPECT_EQ(S.MOLS(2), 0.0);
        EXPECT_EQ(S.KB(2), 0);
    }
}

TEST(Simp1, ArtificialLeavesOnATie)
{
    // Pass 1: A2B enters (price 3), the artificial of A leaves (0.5 mol A2B).
    // Pass 2: AB enters; A2B and the artificial of B both reach zero at t = 1.
    // The artificial leaves, so both atoms stay independent; had A2B left, the
    // artificial of B would remain basic at zero and B would be dependent.
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"A", 1.0}, {"B", 1.0}},
          {{"A2B", 1, {{"A", 2}, {"B", 1}}, 0.0}, {"AB", 1, {{"A", 1}, {"B", 1}}, 0.0}});
    RUN1(S);
    ASSERT_EQ(S.IERR, 0);
    EXPECT_EQ(S.NB, 2);
    EXPECT_EQ(S.JB(1), 1);
    EXPECT_EQ(S.JB(2), 2);
    EXPECT_EQ(S.MOLS(1), 0.0);
    EXPECT_EQ(S.MOLS(2), 1.0);
    EXPECT_EQ(S.KB(S.NS + 2), 0);
}

TEST(Simp1, NegativeElectronPopulation)
{
    // 0.001 mol more positive charge than electrons: the artificial species of e-
    // starts at -0.001 mol, costs -1, and leaves as its mols reach 0 from below.
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"N", 1.0}, {"e-", -0.001}},
          {{"N", 1, {{"N", 1}}, -10.0}, {"N+", 1, {{"N", 1}, {"e-", -1}}, 5.0},
           {"e-", 1, {{"e-", 1}}, 2.0}});
    RUN1(S);
    ASSERT_EQ(S.IERR, 0);
    EXPECT_EQ(S.NB, 2);
    EXPECT_EQ(S.KB(S.NS + 2), 0);
    EXPECT_EQ(S.MOLS(S.NS + 2), 0.0);
    EXPECT_BALANCED(S);
    EXPECT_DOUBLE_EQ(S.MOLS(2), 0.001);  // N+ carries the charge
    EXPECT_MULTIPLIERS(S, 0.0);
}

TEST(Simp1, AtomInNoSpeciesCannotBeMet)
{
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"H", 2.0}, {"C", 1.0}, {"O", 1.0}},
          {{"H2", 1, {{"H", 2}}, -20.0}, {"O2", 1, {{"O", 2}}, -25.0},
           {"H2O", 1, {{"H", 2}, {"O", 1}}, -40.0}});
    RUN1(S);
    EXPECT_EQ(S.IERR, 3);
}

TEST(Simp1, DependentAtomMovesBehind)
{
    // B and C occur only as the pair BC: C's balance follows from B's.  The
    // artificial species of the dependent atom stays basic at exactly 0 mols.
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"B", 1.0}, {"C", 1.0}, {"A", 1.0}},
          {{"A2", 1, {{"A", 2}}, -8.0}, {"BC", 1, {{"B", 1}, {"C", 1}}, -6.0},
           {"ABC", 1, {{"A", 1}, {"B", 1}, {"C", 1}}, -9.0}});
    RUN1(S);
    ASSERT_EQ(S.IERR, 0);
    EXPECT_EQ(S.NB, 2);
    const int DEP = S.IB(3);
    EXPECT_TRUE(DEP == 1 || DEP == 2) << DEP;  // B or C, not A
    EXPECT_EQ(S.KB(S.NS + DEP), 1);
    EXPECT_EQ(S.MOLS(S.NS + DEP), 0.0);
    // The independent atoms keep their order.
    EXPECT_LT(S.IB(1), S.IB(2));
    EXPECT_NE(S.IB(1), DEP);
    EXPECT_NE(S.IB(2), DEP);
    EXPECT_BALANCED(S);
    EXPECT_MULTIPLIERS(S, 0.0);
}

TEST(Simp1, ArtificialAtZeroAfterATieIsNotADependentAtom)
{
    // Fault mended (issue 6): AC enters first and empties both artificial species
    // at once; the tie leaves A's artificial basic at zero mols although C, still
    // free, spans the atoms independently of AC.  Taking A as dependent let stage
    // 2 exchange AC for the cheaper C and return 2 mol C, losing A's population.
    // A is exchanged out at zero mols instead: both atoms stay independent.
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"A", 2.0}, {"C", 2.0}},
          {{"AC", 1, {{"A", 1}, {"C", 1}}, -27.6}, {"C", 1, {{"C", 1}}, -37.9}});
    RUN1(S);
    ASSERT_EQ(S.IERR, 0);
    EXPECT_EQ(S.NB, 2);
    EXPECT_EQ(S.MOLS(1), 2.0);
    EXPECT_EQ(S.MOLS(2), 0.0);
    EXPECT_EQ(S.KB(1), 1);
    EXPECT_EQ(S.KB(2), 1);
    EXPECT_EQ(S.KB(S.NS + 1), 0);
    EXPECT_BALANCED(S);
    EXPECT_MULTIPLIERS(S, 0.0);
}

TEST(Simp1, CostChoiceOneWithEveryPhaseEmpty)
{
    // No phase holds mols: PMIN stays HUGE and every cost is G - ln(1e300).
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"H", 2.0}, {"O", 1.0}},
          {{"H2", 1, {{"H", 2}}, -20.0}, {"O2", 1, {{"O", 2}}, -25.0},
           {"H2O", 2, {{"H", 2}, {"O", 1}}, -40.0}});
    RUN1(S, 1);
    ASSERT_EQ(S.IERR, 0);
    EXPECT_EQ(S.NB, 2);
    EXPECT_MULTIPLIERS(S, -std::log(HUGE));

    // A present phase counts its own mols, an absent one the least present.
    STATE P{};
    P.IO = &harness::IO();
    BUILD(P, {{"H", 2.0}, {"O", 1.0}},
          {{"H2", 1, {{"H", 2}}, -20.0}, {"O2", 1, {{"O", 2}}, -25.0},
           {"H2O", 2, {{"H", 2}, {"O", 1}}, -40.0}});
    P.PMOLS(1) = 0.0;
    P.PMOLS(2) = 0.25;
    RUN1(P, 1);
    ASSERT_EQ(P.IERR, 0);
    EXPECT_EQ(P.KB(3), 1);
    EXPECT_MULTIPLIERS(P, -std::log(0.25));
}

TEST(Simp1, FillsTheArraysItIsGiven)
{
    // A candidate basis: the problem state's own basis is left alone.
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"H", 2.0}, {"O", 1.0}}, {{"H2", 1, {{"H", 2}}, -20.0}, {"O2", 1, {{"O", 2}}, -25.0}});
    S.NB = 7;
    S.IB(1) = 5;
    S.JB(1) = 6;
    engine::arr1<int, engine::MAXA> IBR{}, JBR{};
    engine::arr1<int, engine::MAXS + engine::MAXA> KBR{};
    int NBR = 0;
    engine::SIMP1(S, IBR, JBR, KBR, NBR, 0);
    ASSERT_EQ(S.IERR, 0);
    EXPECT_EQ(NBR, 2);
    EXPECT_EQ(KBR(1), 1);
    EXPECT_EQ(KBR(2), 1);
    EXPECT_EQ(S.NB, 7);
    EXPECT_EQ(S.IB(1), 5);
    EXPECT_EQ(S.JB(1), 6);
    EXPECT_EQ(S.KB(1), 0);
}

TEST(Simp1, ExcludedSpeciesNeverEnter)
{
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"H", 2.0}, {"O", 1.0}},
          {{"H2", 1, {{"H", 2}}, -20.0}, {"O2", 1, {{"O", 2}}, -25.0},
           {"H2O", 1, {{"H", 2}, {"O", 1}}, -40.0}});
    S.KB(3) = 4;
    RUN1(S);
    ASSERT_EQ(S.IERR, 0);
    EXPECT_EQ(S.KB(3), 4);
    EXPECT_EQ(S.MOLS(3), 0.0);
    EXPECT_EQ(S.MOLS(1), 1.0);
}

TEST(Simp1, MonitorTranscript)
{
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"H", 2.0}, {"O", 1.0}},
          {{"H2", 1, {{"H", 2}}, -20.0}, {"O2", 1, {{"O", 2}}, -25.0},
           {"H2O", 1, {{"H", 2}, {"O", 1}}, -40.0}});
    S.MONLEV = 4;
    harness::CONRES R = harness::CONRUN("", [&] { RUN1(S); });
    EXPECT_TRUE(harness::MATCHES(R.OUT, "tests/solver/engine/estimate/fixtures/simp1_mon4.out"));
}
