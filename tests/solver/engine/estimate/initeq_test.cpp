// Tests of INITEQ and ESTDIS: the initial estimate on real systems, g/RT from the
// NASA polynomials of the fixture, and the paths of the driver on small ones.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "est.h"
#include "solver/engine/engine.h"
#include "tests/support/harness.h"

using engine::STATE;
using est::BUILD;
using est::COUNT;
using est::REAL;
using est::SPC;

namespace {

// What every successful estimate hands to the iteration.
void EXPECT_ESTIMATE(const STATE& S, const char* WHAT)
{
    SCOPED_TRACE(WHAT);
    // The distribution meets every atom population.
    for (int I = 1; I <= S.NA; ++I) EXPECT_LT(est::POPERR(S, I), 1e-10) << S.ANAME(I).trimmed();
    for (int J = 1; J <= S.NS; ++J) {
        EXPECT_GE(S.MOLS(J), 0.0) << S.SNAME(J).trimmed();
        const int K = S.KB(J);
        EXPECT_TRUE(K == 0 || K == 1 || K == 4 || K == 5) << S.SNAME(J).trimmed() << " " << K;
    }
    // Phase mols and mol fractions: those of a present phase sum to 1.
    for (int M = 1; M <= S.NP; ++M) {
        double SUM = 0.0, XS = 0.0;
        for (int J = engine::FIRSTJ(S, M); J <= engine::LASTJ(S, M); ++J) {
            SUM += S.MOLS(J);
            XS += S.X(J);
        }
        EXPECT_NEAR(S.PMOLS(M), SUM, 1e-14 * std::fabs(SUM)) << M;
        if (S.PMOLS(M) != 0.0) {
            EXPECT_NEAR(XS, 1.0, 1e-14) << M;
        } else {
            EXPECT_EQ(XS, 0.0) << M;
        }
    }
    // The basis: one base species per independent atom, each with KB = 1, and
    // element potentials that reproduce the mol fraction of every base species
    // that carries its own population.
    for (int K = 1; K <= S.NB; ++K) {
        const int J = S.JB(K);
        EXPECT_EQ(S.KB(J), 1) << K;
        if (S.PC(K) != 0.0 && S.X(J) > 0.0) {
            double T = -S.G(J);
            for (int L = 1; L <= S.NB; ++L) T += S.N(S.IB(L), J) * S.LAMDA(L);
            EXPECT_NEAR(T, std::log(S.X(J)), 1e-9 * (1.0 + std::fabs(S.G(J)))) << S.SNAME(J).trimmed();
        }
    }
    int NBASE = 0;
    for (int J = 1; J <= S.NS; ++J) if (S.KB(J) == 1) ++NBASE;
    EXPECT_EQ(NBASE, S.NB);
}

struct SYSTEM {
    const char* WHAT;
    double T, PATM;
    std::vector<std::pair<std::string, double>> ATOMS;
    std::vector<std::pair<std::string, int>> SPECIES;  // name, phase
};

void MAKE(STATE& S, const SYSTEM& Y)
{
    std::vector<SPC> SP;
    for (const auto& [NAME, PH] : Y.SPECIES) SP.push_back(REAL(NAME, PH, Y.T, Y.PATM));
    BUILD(S, Y.ATOMS, SP);
}

const SYSTEM H2O2 = {"H2/O2 at 3000 K", 3000.0, 1.0, {{"H", 2.0}, {"O", 1.0}},
                     {{"H2", 1}, {"O2", 1}, {"H2O", 1}, {"OH", 1}, {"H", 1}, {"O", 1}}};
const SYSTEM CH4AIR = {"CH4/air at 2000 K", 2000.0, 1.0,
                       {{"C", 1.0}, {"H", 4.0}, {"O", 4.0}, {"N", 2 * 2 * 3.76}},
                       {{"CH4", 1}, {"CO2", 1}, {"CO", 1}, {"H2O", 1}, {"H2", 1}, {"O2", 1},
                        {"N2", 1}, {"NO", 1}, {"OH", 1}, {"H", 1}, {"O", 1}, {"N", 1}}};
const SYSTEM RICH = {"rich CH4/O2 at 1000 K with graphite", 1000.0, 1.0,
                     {{"C", 1.0}, {"H", 4.0}, {"O", 0.5}},
                     {{"CH4", 1}, {"H2", 1}, {"H2O", 1}, {"CO", 1}, {"CO2", 1}, {"O2", 1},
                      {"C(gr)", 2}}};
const SYSTEM AIR6000 = {"ionised air at 6000 K", 6000.0, 1.0,
                        {{"N", 0.79 * 2}, {"O", 0.21 * 2}, {"e-", 0.0}},
                        {{"N2", 1}, {"O2", 1}, {"NO", 1}, {"N", 1}, {"O", 1}, {"NO+", 1},
                         {"N+", 1}, {"O+", 1}, {"e-", 1}}};

}  // namespace

TEST(Initeq, RealSystems)
{
    for (const SYSTEM* Y : {&H2O2, &CH4AIR, &RICH, &AIR6000}) {
        STATE S{};
        S.IO = &harness::IO();
        MAKE(S, *Y);
        S.MONLEV = 4;  // every monitor line on the way
        harness::CONRES R = harness::CONRUN("", [&] { engine::INITEQ(S); });
        ASSERT_EQ(S.IERR, 0) << Y->WHAT << "\n" << R.OUT;
        EXPECT_ESTIMATE(S, Y->WHAT);
        EXPECT_EQ(S.NB, S.NA) << Y->WHAT;
        // Every species can take part: nothing is forced to zero.
        EXPECT_EQ(COUNT(R.OUT, "Populations require exclusion of:"), 0) << Y->WHAT;
        for (int J = 1; J <= S.NS; ++J) EXPECT_NE(S.KB(J), 4) << Y->WHAT << " " << J;
        if (Y == &RICH) { EXPECT_GT(S.PMOLS(2), 0.0); }  // graphite deposits
        if (Y == &AIR6000) {
            // The electrons' conditioned population is 0: they come in through the
            // redistribution towards the target of their partner.
            EXPECT_EQ(COUNT(R.OUT, "\n Redistribution:\n"), 1);
            EXPECT_GT(S.MOLS(9), 0.0);
            EXPECT_NEAR(S.MOLS(9), S.MOLS(6) + S.MOLS(7) + S.MOLS(8), 1e-15);
        }
    }
}

TEST(Initeq, ExclusionOfSpeciesThePopulationsForceToZero)
{
    // CO, CO2 and O2 with C:O = 1:1: only CO can carry the populations.  The first
    // basis takes CO2 at zero conditioned population, with no partner in its row:
    // CO2 is excluded.  The next takes O2 likewise: excluded too.  With CO alone
    // C's balance follows from O's, and CO is the whole estimate.
    STATE S{};
    S.IO = &harness::IO();
    MAKE(S, {"CO", 2000.0, 1.0, {{"C", 1.0}, {"O", 1.0}}, {{"CO", 1}, {"CO2", 1}, {"O2", 1}}});
    S.MONLEV = 2;
    harness::CONRES R = harness::CONRUN("", [&] { engine::INITEQ(S); });
    ASSERT_EQ(S.IERR, 0) << R.OUT;
    EXPECT_ESTIMATE(S, "CO");
    EXPECT_EQ(S.KB(1), 1);
    EXPECT_EQ(S.KB(2), 4);
    EXPECT_EQ(S.KB(3), 4);
    EXPECT_EQ(S.NB, 1);
    EXPECT_EQ(S.IB(1), 2);
    EXPECT_EQ(S.IB(2), 1);
    EXPECT_EQ(S.MOLS(1), 1.0);
    EXPECT_EQ(S.X(1), 1.0);
    EXPECT_EQ(COUNT(R.OUT, "\n Populations require exclusion of:\n     CO2     \n\n"), 1) << R.OUT;
    EXPECT_EQ(COUNT(R.OUT, "\n Populations require exclusion of:\n     CO2     \n     O2      \n\n"), 1);
    EXPECT_EQ(COUNT(R.OUT, "Populations require exclusion of:"), 2);
}

TEST(Initeq, CarbonOfMethaneIsNotLostWithHydrogenAsTheOnlyOtherSpecies)
{
    // CH4 and H2 at 1000 K with C:H = 1:4: pure CH4 is the only distribution that
    // meets both populations.  CH4 empties both artificial species of SIMP1 at once;
    // if C were then taken as dependent, the estimate (and the iteration, which
    // balances only the independent atoms) would turn most of the carbon into
    // nothing and report success.  The estimate keeps C independent, excludes H2,
    // and the iteration converges on CH4 alone.
    STATE S{};
    S.IO = &harness::IO();
    MAKE(S, {"CH4 and H2", 1000.0, 1.0, {{"C", 1.0}, {"H", 4.0}}, {{"CH4", 1}, {"H2", 1}}});
    engine::INITEQ(S);
    ASSERT_EQ(S.IERR, 0);
    EXPECT_ESTIMATE(S, "CH4 and H2");
    EXPECT_EQ(S.KB(2), 4);
    engine::EQUIL(S);
    ASSERT_EQ(S.IERR, 0);
    for (int I = 1; I <= S.NA; ++I) EXPECT_LT(est::POPERR(S, I), 1e-10) << S.ANAME(I).trimmed();
    EXPECT_EQ(S.MOLS(1), 1.0);
    EXPECT_EQ(S.MOLS(2), 0.0);
}

TEST(Initeq, OneSpeciesAloneInItsPhase)
{
    // LAMDA(1) = G/N, X = 1.
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"O", 3.0}}, {{"O2", 1, {{"O", 2}}, -31.0}});
    engine::INITEQ(S);
    ASSERT_EQ(S.IERR, 0);
    EXPECT_EQ(S.NB, 1);
    EXPECT_EQ(S.JB(1), 1);
    EXPECT_EQ(S.X(1), 1.0);
    EXPECT_EQ(S.MOLS(1), 1.5);
    EXPECT_EQ(S.LAMDA(1), -31.0 / 2.0);
    EXPECT_EQ(S.PMOLS(1), 1.5);
}

TEST(Initeq, DependentAtomListsOnlyTheIndependentOnes)
{
    // Nitrogen and oxygen only as NO and N2O2 (always 1:1, populations 1:1): one of
    // them is dependent and "Independent atom    population" lists NB = 1 lines.
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"N", 1.0}, {"O", 1.0}},
          {{"NO", 1, {{"N", 1}, {"O", 1}}, -20.0}, {"N2O2", 1, {{"N", 2}, {"O", 2}}, -35.0}});
    S.MONLEV = 2;
    harness::CONRES R = harness::CONRUN("", [&] { engine::INITEQ(S); });
    ASSERT_EQ(S.IERR, 0) << R.OUT;
    EXPECT_EQ(S.NB, 1);
    EXPECT_EQ(S.IB(1) + S.IB(2), 3);
    EXPECT_ESTIMATE(S, "NO");
    const std::string LINE = std::string("              ") + S.ANAME(S.IB(1)).C[0]
                             + S.ANAME(S.IB(1)).C[1] + "     1.00000E+00\n";
    EXPECT_EQ(COUNT(R.OUT, " Independent atom    population\n" + LINE + "\n"), 1) << R.OUT;
}

TEST(Initeq, FailuresPassOn)
{
    // An atom in no species: SIMP1's IERR = 3.
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"H", 2.0}, {"C", 1.0}}, {{"H2", 1, {{"H", 2}}, -20.0}});
    engine::INITEQ(S);
    EXPECT_EQ(S.IERR, 3);
}

TEST(Estdis, EmptyPhaseHasZeroFractions)
{
    STATE S{};
    S.IO = &harness::IO();
    BUILD(S, {{"X", 2.0}},
          {{"X2", 1, {{"X", 2}}, 0.0}, {"X", 1, {{"X", 1}}, 0.0}, {"Xc", 2, {{"X", 1}}, 0.0}});
    S.MOLS(1) = 0.75;
    S.MOLS(2) = 0.25;
    S.MOLS(3) = 0.0;
    S.X(3) = 9.0;
    S.MONLEV = 2;
    harness::CONRES R = harness::CONRUN("", [&] { engine::ESTDIS(S); });
    EXPECT_EQ(S.PMOLS(1), 1.0);
    EXPECT_EQ(S.PMOLS(2), 0.0);
    EXPECT_EQ(S.X(1), 0.75);
    EXPECT_EQ(S.X(2), 0.25);
    EXPECT_EQ(S.X(3), 0.0);
    EXPECT_EQ(R.OUT,
              "\n"
              " Estimated distribution:\n"
              "   Phase  1 mols = 1.00000E+00\n"
              "   Phase  2 mols = 0.00000E+00\n"
              "          X2          X           Xc      \n"
              "   mols: 7.50000E-01 2.50000E-01 0.00000E+00\n"
              "      X: 0.75000E+00 0.25000E+00 0.00000E+00\n");
}

TEST(Initeq, MonitorTranscriptHydrogenOxygen)
{
    STATE S{};
    S.IO = &harness::IO();
    MAKE(S, H2O2);
    S.MONLEV = 2;
    harness::CONRES R = harness::CONRUN("", [&] { engine::INITEQ(S); });
    EXPECT_TRUE(harness::MATCHES(R.OUT, "tests/solver/engine/estimate/fixtures/initeq_h2o2_mon2.out"));
}
