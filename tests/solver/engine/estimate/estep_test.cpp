// Tests of ESTEP, FJBZ and FRESHB: the element potentials of a distribution and
// the repairs of its basis.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "est.h"
#include "solver/engine/engine.h"
#include "tests/support/harness.h"

using engine::HUGE;
using engine::STATE;
using est::BASIS;
using est::BUILD;
using est::COUNT;

namespace {

// One atom kind: X2 (base) and a second species of the same composition whose
// g/RT is G2, both in the gas phase with mols.
void TWINS(STATE& S, double G2)
{
    BUILD(S, {{"X", 2.0}}, {{"X2", 1, {{"X", 2}}, 0.0}, {"X2b", 1, {{"X", 2}}, G2}});
    BASIS(S, {1});
    S.MOLS(1) = 1.0;
    engine::ESTDIS(S);
    S.LAMDA(1) = 0.0;
}

// XY3 and Y3 in the gas, X condensed in phase 2: with the populations of 0.3 mol
// XY3 alone the conditioned population of Y3 is exactly 0, and X, with the
// conditioned atom number -1 in its row, is its partner.
void PARTNER(STATE& S, int XPHASE)
{
    BUILD(S, {{"X", 0.3}, {"Y", 0.3 * 3}},
          {{"XY3", 1, {{"X", 1}, {"Y", 3}}, -12.0}, {"Y3", 1, {{"Y", 3}}, -7.0},
           {"X", XPHASE, {{"X", 1}}, -3.0}});
    BASIS(S, {1, 2});
    ASSERT_EQ(S.PC(2), 0.0);
    S.MOLS(1) = 0.3;
    engine::ESTDIS(S);
}

}  // namespace

TEST(Estep, NormalEquationDownToOneOverHuge)
{
    // X exactly 1/HUGE is still usable (the test is >=); one ulp below is too rare
    // for a base species with a conditioned population: IERR = 4, LAMDA unchanged.
    const double RH = 1.0 / HUGE;
    for (int IREST = 0; IREST < 2; ++IREST) {
        STATE S{};
        S.IO = &harness::IO();
        TWINS(S, 50.0);
        S.X(1) = RH;
        int IFLAG = -1;
        engine::ESTEP(S, IREST, S.NB, IFLAG);
        ASSERT_EQ(S.IERR, 0);
        EXPECT_EQ(S.LAMDA(1), (std::log(RH) + 0.0) / 2.0);
        EXPECT_EQ(IFLAG, 1);  // moved from 0 by far more than 0.1

        STATE T{};
        T.IO = &harness::IO();
        TWINS(T, 50.0);
        T.X(1) = std::nextafter(RH, 0.0);
        T.LAMDA(1) = 3.0;
        engine::ESTEP(T, IREST, T.NB, IFLAG);
        EXPECT_EQ(T.IERR, 4);
        EXPECT_EQ(T.LAMDA(1), 3.0);
    }
}

TEST(Estep, MoveOfExactlyOneTenthIsNotAMove)
{
    // X2 alone with X = 1: LAMDA = G/2.  From 0, G = 0.2 moves it by exactly 0.1
    // (IFLAG 0); one ulp more sets IFLAG 1.
    for (int FAR = 0; FAR < 2; ++FAR) {
        const double L = FAR ? std::nextafter(0.1, 1.0) : 0.1;
        STATE S{};
        S.IO = &harness::IO();
        BUILD(S, {{"X", 2.0}}, {{"X2", 1, {{"X", 2}}, 2.0 * L}});
        BASIS(S, {1});
        S.MOLS(1) = 1.0;
        engine::ESTDIS(S);
        S.LAMDA(1) = 0.0;
        int IFLAG = -1;
        engine::ESTEP(S, 1, S.NB, IFLAG);
        ASSERT_EQ(S.IERR, 0);
        EXPECT_EQ(S.LAMDA(1), L);
        EXPECT_EQ(IFLAG, FAR) << FAR;
    }
}

TEST(Fjbz, SinglePrecisionMargin)
{
    // The candidate X2b exceeds the base's log amount by -G2; it is a fresh base
    // only beyond the margin 0.2 taken in single precision, 0.20000000298023224.
    struct CASE { double G2; int JBS; };
    const CASE CASES[] = {
        {-(double)0.2f, 0},                            // exactly the margin
        {-0.2, 0},                                     // above 0.2, below the margin
        {-std::nextafter((double)0.2f, 1.0), 2},       // just beyond it
        {-1.0, 2},
    };
    for (const CASE& C : CASES) {
        STATE S{};
        S.IO = &harness::IO();
        TWINS(S, C.G2);
        int JBZ = -1, JBS = -1;
        double BZ = -1.0;
        engine::FJBZ(S, 1, JBZ, BZ, JBS);
        EXPECT_EQ(JBS, C.JBS) << C.G2;
        EXPECT_EQ(JBZ, 0);  // no negative conditioned atom number
        EXPECT_EQ(BZ, 0.0);
        // ESTEP proposes the exchange only beyond NFIX.
        for (int NFIX = 0; NFIX < 2; ++NFIX) {
            STATE T{};
            T.IO = &harness::IO();
            TWINS(T, C.G2);
            int IFLAG = -1;
            engine::ESTEP(T, 0, NFIX, IFLAG);
            EXPECT_EQ(T.IERR, 0);
            const bool EXCH = C.JBS != 0 && NFIX == 0;
            EXPECT_EQ(IFLAG, EXCH ? 3 : 0) << C.G2 << " " << NFIX;
            EXPECT_EQ(T.KB(2), EXCH ? 7 : 0);
            EXPECT_EQ(T.LAMDA(1), EXCH ? 0.0 : 0.0 / 2.0);
        }
    }
}

TEST(Estep, ZeroPopulationBaseWithPartnerInItsPhase)
{
    // Row 2 has PC = 0: the equation of Y3 becomes the ratio with its partner X,
    // ln X(Y3) - ln X(X) = ln(-BZ) with BZ = -1, and X is marked 5.
    STATE S{};
    S.IO = &harness::IO();
    PARTNER(S, 1);
    S.MONLEV = 3;
    int IFLAG = -1;
    harness::CONRES R = harness::CONRUN("", [&] { engine::ESTEP(S, 0, S.NB, IFLAG); });
    ASSERT_EQ(S.IERR, 0);
    EXPECT_EQ(IFLAG, 1);  // from LAMDA = 0
    EXPECT_EQ(S.KB(3), 5);
    EXPECT_NE(R.OUT.find(" BZ,JBZ,BS,JBS:   -0.1000E+01   3"), std::string::npos) << R.OUT;
    EXPECT_NE(R.OUT.find("   Q,V:   -1.0000E+00  3.0000E+00 -4.0000E+00\n"), std::string::npos);
    auto LX = [&](int J) {
        double T = -S.G(J);
        for (int K = 1; K <= S.NB; ++K) T += S.N(S.IB(K), J) * S.LAMDA(K);
        return T;
    };
    EXPECT_NEAR(LX(1), 0.0, 1e-14);           // X(XY3) = 1, its normal equation
    EXPECT_NEAR(LX(2) - LX(3), 0.0, 1e-14);   // X(Y3) / X(X) = -BZ = 1

    // The same with the phase empty: a redistribution is needed (IFLAG 2 unless
    // the potentials moved).
    STATE E{};
    E.IO = &harness::IO();
    PARTNER(E, 1);
    E.PMOLS(1) = 0.0;
    E.LAMDA(1) = -4.0;   // the solution: X, then Y
    E.LAMDA(2) = -8.0 / 3.0;
    engine::ESTEP(E, 0, E.NB, IFLAG);
    ASSERT_EQ(E.IERR, 0);
    EXPECT_EQ(IFLAG, 2);
    EXPECT_EQ(E.KB(3), 5);
}

TEST(Estep, ReorderingOfAnEmptyPhasesBase)
{
    // Phase 2 (Y, XY) is empty and both its base species have PC = 0; Y comes
    // first, XY has the lower g/RT and takes its position.  Each then stands for
    // the whole of its empty phase, its partner (Z, X) without mols is marked 5.
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"X", 1.0}, {"Y", 1.0}, {"Z", 1.0}},
          {{"X", 1, {{"X", 1}}, -1.0}, {"Z", 1, {{"Z", 1}}, -1.0},
           {"XYZ", 1, {{"X", 1}, {"Y", 1}, {"Z", 1}}, -10.0},
           {"Y", 2, {{"Y", 1}}, -2.0}, {"XY", 2, {{"X", 1}, {"Y", 1}}, -5.0}});
    BASIS(S, {4, 5, 3});
    ASSERT_EQ(S.PC(1), 0.0);
    ASSERT_EQ(S.PC(2), 0.0);
    S.MOLS(3) = 1.0;
    engine::ESTDIS(S);
    S.LAMDA(1) = -3.0;  // the solution, so that IFLAG shows the redistribution
    S.LAMDA(2) = -2.0;
    S.LAMDA(3) = -5.0;
    S.MONLEV = 3;
    int IFLAG = -1;
    harness::CONRES R = harness::CONRUN("", [&] { engine::ESTEP(S, 0, S.NB, IFLAG); });
    ASSERT_EQ(S.IERR, 0);
    EXPECT_EQ(COUNT(R.OUT, " Reordering  4 and  5\n"), 1) << R.OUT;
    EXPECT_EQ(S.JB(1), 5);
    EXPECT_EQ(S.JB(2), 4);
    EXPECT_EQ(S.JB(3), 3);
    EXPECT_EQ(S.KB(4), 1);
    EXPECT_EQ(S.KB(5), 1);
    EXPECT_EQ(S.KB(1), 5);
    EXPECT_EQ(S.KB(2), 5);
    EXPECT_EQ(IFLAG, 2);
    EXPECT_EQ(S.LAMDA(1), -3.0);
    EXPECT_EQ(S.LAMDA(2), -2.0);
    EXPECT_EQ(S.LAMDA(3), -5.0);
    // The conditioning follows the new order: row 1 belongs to XY.
    EXPECT_EQ(S.C(1, 1), 1.0);
    EXPECT_EQ(S.C(1, 3), -1.0);
}

TEST(Estep, ReplacingByAPartnerOfAnEmptyPhase)
{
    // Y3's partner X lies in the empty phase 2: X replaces Y3 as base species and
    // stands for its whole phase; Y3, without mols, becomes its partner (5).
    STATE S{};
    S.IO = &harness::IO();
    PARTNER(S, 2);
    S.MONLEV = 3;
    int IFLAG = -1;
    harness::CONRES R = harness::CONRUN("", [&] { engine::ESTEP(S, 0, S.NB, IFLAG); });
    ASSERT_EQ(S.IERR, 0);
    EXPECT_EQ(COUNT(R.OUT, "\n Replacing 2 by  3\n"), 1) << R.OUT;
    EXPECT_EQ(S.JB(2), 3);
    EXPECT_EQ(S.KB(3), 1);
    EXPECT_EQ(S.KB(2), 5);
    EXPECT_NEAR(S.LAMDA(1), -3.0, 1e-14);  // X as the whole of its phase
}

TEST(Estep, RestartFindsThePartnerOfItsOwnPosition)
{
    // Restart mode: the zero-population handling calls FJBZ for its position
    // first (once, not again after the replacement), instead of using the values
    // of an earlier call for another basis, which here had no partner at all.
    STATE O{};
    O.IO = &harness::IO();
    TWINS(O, 50.0);
    int IFLAG = -1;
    engine::ESTEP(O, 0, O.NB, IFLAG);  // leaves JBZ = 0
    ASSERT_EQ(O.IERR, 0);

    STATE S{};
    S.IO = &harness::IO();
    PARTNER(S, 2);
    S.MONLEV = 3;
    harness::CONRES R = harness::CONRUN("", [&] { engine::ESTEP(S, 1, S.NB, IFLAG); });
    ASSERT_EQ(S.IERR, 0);
    EXPECT_EQ(COUNT(R.OUT, " FJBZ: L,JL,ML = "), 1) << R.OUT;
    EXPECT_EQ(COUNT(R.OUT, " FJBZ: L,JL,ML =   2  2  1\n"), 1);
    EXPECT_EQ(COUNT(R.OUT, "Replacing"), 1);
    EXPECT_EQ(S.JB(2), 3);
    EXPECT_NE(IFLAG, 4);
    EXPECT_NE(S.KB(2), 4);
}

TEST(Estep, ExclusionWithoutPartner)
{
    // CO, CO2, O2 with C:O = 1:1: only CO can carry it.  With CO and CO2 as base
    // species, CO2's conditioned population is 0 and no species has a negative
    // conditioned atom number in its row: CO2 must be excluded.
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"C", 1.0}, {"O", 1.0}},
          {{"CO", 1, {{"C", 1}, {"O", 1}}, -30.0}, {"CO2", 1, {{"C", 1}, {"O", 2}}, -40.0},
           {"O2", 1, {{"O", 2}}, -20.0}});
    BASIS(S, {1, 2});
    S.MOLS(1) = 1.0;
    engine::ESTDIS(S);
    S.LAMDA(1) = 7.0;
    int IFLAG = -1;
    engine::ESTEP(S, 0, S.NB, IFLAG);
    EXPECT_EQ(S.IERR, 0);
    EXPECT_EQ(IFLAG, 4);
    EXPECT_EQ(S.KB(2), 4);
    EXPECT_EQ(S.LAMDA(1), 7.0);
}

namespace {
// A stack frame's worth of nonzero values where ESTEP's work arrays will lie.
[[gnu::noinline]] double LITTER()
{
    volatile double JUNK[4096];
    for (int I = 0; I < 4096; ++I) JUNK[I] = 1.0 + I;
    return JUNK[0];
}
}  // namespace

TEST(Estep, NoIndependentAtomsIsASingularSystem)
{
    // Every population zero: no base species, no equations.  The solver still
    // divides its first "unknown" by the first coefficient, which must be zero then
    // (singular, LAMDA unchanged), whatever the stack held before.
    for (int IREST = 0; IREST < 2; ++IREST) {
        STATE S{};
        S.IO = &harness::IO();
        BUILD(S, {{"X", 0.0}}, {{"X2", 1, {{"X", 2}}, -5.0}, {"X", 1, {{"X", 1}}, -1.0}});
        BASIS(S, {});
        ASSERT_EQ(S.NB, 0);
        engine::ESTDIS(S);
        S.LAMDA(1) = 3.0;
        int IFLAG = -1;
        ASSERT_EQ(LITTER(), 1.0);
        engine::ESTEP(S, IREST, S.NB, IFLAG);
        EXPECT_EQ(S.IERR, 1) << "IREST " << IREST;
        EXPECT_EQ(S.LAMDA(1), 3.0);
    }
}

TEST(Freshb, FirstOfEqualRatiosLeaves)
{
    // XY enters the basis X2, Y2; both base species reach zero together (exactly,
    // or within 1e-12 of the ratio): the one at the lower position leaves.
    for (double AY : {1.0, 1.0 + 1e-13}) {
        STATE S{};
        S.IO = &harness::IO();
        BUILD(S, {{"X", 1.0}, {"Y", AY}},
              {{"X2", 1, {{"X", 2}}, -10.0}, {"Y2", 1, {{"Y", 2}}, -10.0},
               {"XY", 1, {{"X", 1}, {"Y", 1}}, -12.0}});
        BASIS(S, {1, 2});
        S.KB(3) = 7;
        S.MOLS(1) = 9.0;
        engine::FRESHB(S);
        ASSERT_EQ(S.IERR, 0) << AY;
        EXPECT_EQ(S.JB(1), 3) << AY;
        EXPECT_EQ(S.JB(2), 2);
        EXPECT_EQ(S.KB(1), 0);
        EXPECT_EQ(S.KB(2), 1);
        EXPECT_EQ(S.KB(3), 1);
        EXPECT_EQ(S.MOLS(1), 0.0);
        EXPECT_EQ(S.MOLS(3), 1.0);
        EXPECT_EQ(S.MOLS(2), 0.0);  // 5e-14 left of 0.5: flushed
        // Conditioned for the new basis: XY carries X.
        EXPECT_EQ(S.PC(1), 1.0);
    }
}

TEST(Freshb, NothingCanLeave)
{
    // An entering species with a negative atom count increases the base species.
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"X", 1.0}}, {{"X2", 1, {{"X", 2}}, -10.0}, {"Xneg", 1, {{"X", -1}}, 0.0}});
    BASIS(S, {1});
    S.KB(2) = 7;
    engine::FRESHB(S);
    EXPECT_EQ(S.IERR, 1);
    EXPECT_EQ(S.KB(2), 0);
    EXPECT_EQ(S.JB(1), 1);
    EXPECT_EQ(S.MOLS(1), 0.5);  // the base-only distribution
}
