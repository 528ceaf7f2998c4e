// report_test.cpp: the results report, the JANNAF listing, the extrapolation
// warnings, the method text and the sound-speed line, from hand-built states.
#include <gtest/gtest.h>

#include <string>

#include "common/format.h"
#include "solver/dialogue/dialogue.h"
#include "solver/engine/engine.h"
#include "tests/support/harness.h"

namespace {

using engine::STATE;

// A hydrogen-oxygen-nitrogen system: a gas phase H2, O2, H2O, N2 and a condensed
// phase H2O(L) that is absent.  Atoms H, O, N; the basis holds H and O, so N is a
// dependent atom when NB = 2.
STATE HON()
{
    STATE S{};
    S.NA = 3;
    S.ANAME(1).set("H");
    S.ANAME(2).set("O");
    S.ANAME(3).set("N");
    S.A(1) = 2.0;
    S.A(2) = 1.0;
    S.A(3) = 3.76;
    S.NP = 2;
    S.NSP(1) = 4;
    S.NSP(2) = 1;
    S.NS = 5;
    const char* NAMES[] = {"H2", "O2", "H2O", "N2", "H2O(L)"};
    const double WMOL[] = {2.016, 31.999, 18.015, 28.013, 18.015};
    const double HFORM[] = {0.0, 0.0, -57.798, 0.0, -68.315};
    const double SSP[] = {45.648, 61.165, 56.619, 53.826, 18.3};
    const double DHSP[] = {12.808, 14.007, 16.012, 13.222, 20.0};
    const double X[] = {0.0123, 0.00456, 0.983, 1.0, 0.0};
    for (int J = 1; J <= 5; ++J) {
        S.SNAME(J).set(NAMES[J - 1]);
        S.WMOL(J) = WMOL[J - 1];
        S.HFORM(J) = HFORM[J - 1];
        S.SSP(J) = SSP[J - 1];
        S.DHSP(J) = DHSP[J - 1];
        S.X(J) = X[J - 1];
        S.XMIX(J) = 0.5 * X[J - 1];
        S.YMASS(J) = 0.25 * X[J - 1];
        S.MOLS(J) = 2.0 * X[J - 1];
        S.ILOW(J) = 1;
        S.IHIGH(J) = 60;
    }
    S.DENS(5) = 1.0;
    S.PWM(1) = 24.5678;
    S.PWM(2) = 0.0;
    S.NB = 2;
    S.IB(1) = 1;
    S.IB(2) = 2;
    S.IB(3) = 3;
    S.LAMDA(1) = -10.123456;
    S.LAMDA(2) = -25.5;
    S.T = 2500.125;
    S.P = 101325.0 * 2.0;
    S.V = 0.54321;
    S.U = -1.2345e6;
    S.H = -1.1e6;
    S.S = 9876.5;
    S.WM = 24.5678;
    S.NTPIT = 7;
    S.NEQIT = 123;
    return S;
}

std::string ON(const STATE& S, void (*R)(common::Channels&, const STATE&, int))
{
    return harness::CONRUN("", [&] { R(harness::IO(), S, common::IUCON); }).OUT;
}

TEST(Report, WithDependentAtomAndAbsentPhase)
{
    // N is not in the basis: the "Dependent" heading once, its line without a
    // potential; the absent condensed phase has molal mass 0 and zero fractions.
    EXPECT_TRUE(harness::MATCHES(ON(HON(), dialogue::REPORT), "tests/solver/dialogue/run/fixtures/report_dep.out"));
}

TEST(Report, AllAtomsIndependent)
{
    STATE S = HON();
    S.NB = 3;
    S.LAMDA(3) = -7.25;
    const std::string OUT = ON(S, dialogue::REPORT);
    EXPECT_EQ(OUT.find("Dependent"), std::string::npos);
    EXPECT_NE(OUT.find("      N         3.76000000E+00        -7.2500\n"), std::string::npos) << OUT;
}

TEST(Report, FrozenRun)
{
    // Frozen: every element potential is HUGE (asterisks in its field), the
    // note follows the last phase.
    STATE S = HON();
    S.KFROZ = 2;
    S.NB = 3;
    for (int K = 1; K <= 3; ++K) S.LAMDA(K) = engine::HUGE;
    EXPECT_TRUE(harness::MATCHES(ON(S, dialogue::REPORT), "tests/solver/dialogue/run/fixtures/report_frozen.out"));
}

TEST(Report, JannafListing)
{
    // A gas phase: four value columns; a condensed phase: five, with the density.
    EXPECT_TRUE(harness::MATCHES(ON(HON(), dialogue::JANLST), "tests/solver/dialogue/run/fixtures/janlst.out"));
}

struct WCASE {
    double T;
    int ILOW, IHIGH;
    double MOLS;
    const char* WANT;
};
const WCASE WCASES[] = {
    // below the lowest tabulated point (298.15 K is reported as 298)
    {250.0, 2, 60, 1.0, " WARNING! The thermochemical data for H2        are extrapolated below  298 K.\n"},
    {250.0, 2, 60, 0.0, ""},                 // absent species: no warning
    {250.0, 1, 60, 1.0, ""},                 // tabulated from 200 K
    {299.9, 3, 60, 1.0, " WARNING! The thermochemical data for H2        are extrapolated below  300 K.\n"},
    {450.0, 5, 60, 1.0, " WARNING! The thermochemical data for H2        are extrapolated below  500 K.\n"},
    {6000.5, 1, 60, 1.0, ""},                // T is truncated to 6000: not above 6000
    {6000.5, 1, 59, 1.0, " WARNING! The thermochemical data for H2        are extrapolated above 5900 K.\n"},
    {3000.0, 1, 0, 1.0, ""},                 // no upper limit recorded
    {3000.0, 0, 0, 1.0, ""},                 // a typed species
    {150.0, 0, 0, 1.0, ""},
};

TEST(Report, ExtrapolationWarnings)
{
    for (const WCASE& C : WCASES) {
        STATE S{};
        S.NS = 1;
        S.SNAME(1).set("H2");
        S.T = C.T;
        S.ILOW(1) = C.ILOW;
        S.IHIGH(1) = C.IHIGH;
        S.MOLS(1) = C.MOLS;
        EXPECT_EQ(ON(S, dialogue::WARNEX), C.WANT) << C.T << " " << C.ILOW << " " << C.IHIGH;
    }
}

TEST(Report, MethodText)
{
    const std::string OUT = harness::CONRUN("", [] { dialogue::METHOD(harness::IO()); }).OUT;
    EXPECT_TRUE(harness::MATCHES(OUT, "tests/solver/dialogue/run/fixtures/method.out"));
}

TEST(Report, SoundSpeedLine)
{
    STATE S{};
    S.CSOUND = 1234.56;
    EXPECT_EQ(ON(S, engine::PSOUND), "\n Sound speed (isentropic) =  1234.6 m/s\n");
    S.CSOUND = 0.0;  // unavailable: asterisks
    EXPECT_EQ(ON(S, engine::PSOUND), "\n Sound speed (isentropic) = ******* m/s\n");
}

}  // namespace

namespace {

// H (2) and O (1), species H2, O2, H2O: the state of the table's heading example.
STATE HO3()
{
    STATE S{};
    S.NA = 2;
    S.ANAME(1).set("H");
    S.ANAME(2).set("O");
    S.A(1) = 2.0;
    S.A(2) = 1.0;
    S.NP = 1;
    S.NS = 3;
    S.NSP(1) = 3;
    S.SNAME(1).set("H2");
    S.SNAME(2).set("O2");
    S.SNAME(3).set("H2O");
    return S;
}

TEST(Table, HeadingLines)
{
    // Labels of 10 characters in quotes; lines 2 and 4 end with the opening quote of
    // the group's next repetition.
    const std::string WANT =
        " \"EQUIMIX\"\n"
        " \"Atoms: \"\"H  mols=\" 2.000E+00\";       \"\"O  mols=\" 1.000E+00\";       \"\"\n"
        " \"       \"\"        \"\"        \"\"        \"\"        \"\"        \"\"        \"\"        \"\" mixture\"\"   mol  \"\"fraction\"\n"
        " \"   T, K\"\"  P, atm\"\"m, g/mol\"\"V, m3/kg\"\" U, J/kg\"\" H, J/kg\"\"S, J/kgK\"\" c, m/s \"\"H2      \"\"O2      \"\"H2O     \"\"\n";
    STATE S = HO3();
    EXPECT_EQ(ON(S, dialogue::TABHED), WANT);
    S.KFROZ = 1;  // frozen: the label line says so
    const std::string FROZEN = ON(S, dialogue::TABHED);
    EXPECT_NE(FROZEN.find("\n \"       \"\"        \"\"        \"\"        \"\"        \"\"        \"\"        \"\"        "
                          "\"\" frozen \"\" mixture\"\"   mol  \"\"fraction\"\n"),
              std::string::npos)
        << FROZEN;
}

TEST(Table, Template)
{
    STATE S = HO3();
    const std::string LINE =
        " |T, K     |P, atm   |m, g/mol |V, m3/kg |U, J/kg  |H, J/kg  |S, J/kgK |c,m/s   ||H2       |O2       |H2O      |\n";
    const std::string HEAD = "\n Template for EQUIMIX data output:\n\n"
                             " The mixture mol fractions are given where names appear.\n\n";
    EXPECT_EQ(ON(S, dialogue::TABTPL), HEAD + LINE);
    S.KFROZ = 1;
    EXPECT_EQ(ON(S, dialogue::TABTPL), HEAD + LINE + "\n These runs were made with frozen mol fractions.\n\n");
}

TEST(Table, FailureMessages)
{
    // Codes 1-4 have their messages (2 with the version line and the request); any
    // other code is success and prints nothing.
    std::string OUT;
    bool F0 = true, F5 = true;
    OUT = harness::CONRUN("", [&] { F0 = dialogue::failure_message(harness::IO(), 0); F5 = dialogue::failure_message(harness::IO(), 5); }).OUT;
    EXPECT_FALSE(F0);
    EXPECT_FALSE(F5);
    EXPECT_EQ(OUT, "");
    OUT = harness::CONRUN("", [] { for (int K = 1; K <= 4; ++K) EXPECT_TRUE(dialogue::failure_message(harness::IO(), K)); }).OUT;
    EXPECT_TRUE(harness::MATCHES(OUT, "tests/solver/dialogue/run/fixtures/failms.out"));
}

}  // namespace
