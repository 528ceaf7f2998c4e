// Species properties at T and P: the interpolation against the table values, the
// branches below 300 K with their single-precision constants, the pressure terms of
// gas and condensed species, the typed-in species dialogue and the monitor listing.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "solver/state/state.h"
#include "solver/state/filetab.h"
#include "solver/thermo/spprop.h"
#include "tests/support/harness.h"

namespace {

using engine::STATE;
using thermo::FILETAB;

// Tables whose entries at 300 K .. 6000 K (grid index n = T/100) lie on cubics in n
// with values exact in single precision, so that the cubic interpolation must give
// the cubic's value between the nodes.  The 200 K and 298.15 K entries are off the
// cubics, so that a node taken from the wrong place shows.
double PH(double N) { return (N * N * N - 6.0 * N * N + 20.0 * N) / 16.0; }
double PS(double N) { return 40.0 + N / 2.0 + N * N / 64.0; }

constexpr float H200 = -0.75f, S200 = 40.0f, S298 = 45.0f;

void FILLTAB(FILETAB& F, int K, float HOFF)
{
    F.FDH(K, 1) = H200 + HOFF;
    F.FDH(K, 2) = 0.0f;
    F.FS0(K, 1) = S200;
    F.FS0(K, 2) = S298;
    for (int N = 3; N <= 60; ++N) {
        F.FDH(K, N) = (float)(PH(N) + HOFF);
        F.FS0(K, N) = (float)PS(N);
    }
}

// Species 1: gas "GAS"; species 2: condensed "SOLID" (density 2.5, 60 g/mol).
struct SETUP {
    FILETAB F{};
    STATE S{};
    SETUP()
    {
        F.FNS = 2;
        FILLTAB(F, 1, 0.0f);
        FILLTAB(F, 2, 0.25f);
        S.FT = &F;
        S.IO = &harness::IO();
        S.NS = 2;
        S.SNAME(1).set("GAS");
        S.SNAME(2).set("SOLID");
        S.IFILE(1) = 1;
        S.IFILE(2) = 2;
        S.DENS(1) = 0.0;
        S.DENS(2) = 2.5;
        S.WMOL(1) = 18.0;
        S.WMOL(2) = 60.0;
        S.HFORM(1) = -57.8;
        S.HFORM(2) = -100.0;
    }
    float H(int N) const { return F.FDH(1, N); }
    float SS(int N) const { return F.FS0(1, N); }
};

TEST(Spprop, CubicBetweenNodesAndAtTheEnds)
{
    struct CASE { double T; double N; };  // temperature and its grid coordinate T/100
    const CASE CASES[] = {
        {450.0, 4.5},    // I = 4, x = 0.5: nodes 300 .. 600 K
        {350.0, 3.5},    // I = 3 raised to 4, x = -0.5: still nodes 300 .. 600 K
        {301.0, 3.01},   // just above 300 K: the cubic, not the straight line
        {2345.6, 23.456},
        {5950.0, 59.5},  // I = 59 lowered to 58, x = 1.5: nodes 5700 .. 6000 K
    };
    for (const CASE& C : CASES) {
        SETUP U;
        thermo::SPPROP(U.S, C.T, 101325.0);
        EXPECT_NEAR(U.S.DHSP(1), PH(C.N), 1e-9 * std::fabs(PH(C.N))) << C.T;
        EXPECT_NEAR(U.S.SSP(1), PS(C.N), 1e-12 * PS(C.N)) << C.T;
    }
    // 6000 K: x = 2, the weights are (0, 0, 0, 1) and the last entries come back exactly.
    SETUP U;
    thermo::SPPROP(U.S, 6000.0, 101325.0);
    EXPECT_EQ(U.S.DHSP(1), U.H(60));
    EXPECT_EQ(U.S.SSP(1), U.SS(60));
}

TEST(Spprop, ExtrapolationAbove6000)
{
    SETUP U;
    thermo::SPPROP(U.S, 6100.0, 101325.0);
    EXPECT_EQ(U.S.DHSP(1), 2.0 * U.H(60) - U.H(59));
    EXPECT_EQ(U.S.SSP(1), 2.0 * U.SS(60) - U.SS(59));
    thermo::SPPROP(U.S, 6050.0, 101325.0);
    EXPECT_DOUBLE_EQ(U.S.DHSP(1), U.H(60) + 0.5 * (U.H(60) - U.H(59)));
}

// Below 300 K the lines use the single-precision 298.15, 1.85 and 98.15: at 300 K
// x' = (300 - 298.149994)/1.85000002 = 1.0000032863, at 200 K x' = -0.9999999223,
// and at 298.15 K x' = 3.2992e-6, so none of the three returns its entry exactly.
TEST(Spprop, StraightLinesBelow300)
{
    struct CASE { double T; double XP; int HI; };  // HI: 3 above 298.15 K, 1 below
    const CASE CASES[] = {
        {300.0, 1.000003286310102, 3},
        {298.15, 3.299197580326288e-06, 3},
        {299.0, (299.0 - 298.1499938964844) / 1.850000023841858, 3},
        {250.0, (250.0 - 298.1499938964844) / 98.1500015258789, 1},
        {200.0, -0.9999999222680142, 1},
    };
    for (const CASE& C : CASES) {
        SETUP U;
        thermo::SPPROP(U.S, C.T, 101325.0);
        const double DH = C.HI == 3 ? (double)(U.H(3) - U.H(2)) : (double)(U.H(2) - U.H(1));
        const double DS = C.HI == 3 ? (double)(U.SS(3) - U.SS(2)) : (double)(U.SS(2) - U.SS(1));
        EXPECT_NEAR(U.S.DHSP(1), U.H(2) + DH * C.XP, 1e-15) << C.T;
        EXPECT_NEAR(U.S.SSP(1), U.SS(2) + DS * C.XP, 1e-13) << C.T;
    }
    SETUP U;
    thermo::SPPROP(U.S, 300.0, 101325.0);
    EXPECT_NE(U.S.DHSP(1), U.H(3));
    EXPECT_NEAR(U.S.DHSP(1), U.H(3), 1e-5);
    thermo::SPPROP(U.S, 200.0, 101325.0);
    EXPECT_NE(U.S.SSP(1), U.SS(1));
    EXPECT_NEAR(U.S.SSP(1), U.SS(1), 1e-5);
    thermo::SPPROP(U.S, 298.15, 101325.0);
    EXPECT_NE(U.S.DHSP(1), 0.0);
    EXPECT_NEAR(U.S.DHSP(1), 0.0, 1e-4);
}

TEST(Spprop, Below200)
{
    SETUP U;
    thermo::SPPROP(U.S, 150.0, 101325.0);
    EXPECT_EQ(U.S.SSP(1), U.SS(1) * 0.75);  // S in proportion to T
    // H on the 200-300 K slope, half a step below 200 K.
    EXPECT_DOUBLE_EQ(U.S.DHSP(1), U.H(1) - 0.5 * (U.H(3) - U.H(1)));
}

TEST(Spprop, EnthalpyOfFormationAndOneAtmosphere)
{
    SETUP U;
    const double T = 1234.0;
    thermo::SPPROP(U.S, T, 101325.0);
    for (int J = 1; J <= 2; ++J) {
        EXPECT_EQ(U.S.HSP(J), U.S.DHSP(J) + U.S.HFORM(J));
        // At 1 atm neither kind has a pressure term: g/RT = (1000 h - T s)/RT.
        EXPECT_DOUBLE_EQ(U.S.G(J), (1000.0 * U.S.HSP(J) - T * U.S.SSP(J)) / (1.987165 * T));
    }
    EXPECT_NEAR(U.S.DHSP(2), U.S.DHSP(1) + 0.25, 1e-6);  // the second table is offset
}

// A gas: g/RT grows by ln(P/1 atm), h and s stay the 1-atm values.  A condensed
// species: s has no pressure term, g/RT grows by (P - 1 atm) v / RT with the molar
// volume v = WMOL/DENS cm3/mol, R = 8.31434 J/(mol K).
TEST(Spprop, PressureTerms)
{
    const double T = 800.0;
    SETUP A, B;
    thermo::SPPROP(A.S, T, 101325.0);
    for (double P : {1.0, 5.0E4, 2.0E6, 1.0E9}) {
        thermo::SPPROP(B.S, T, P);
        EXPECT_EQ(B.S.HSP(1), A.S.HSP(1));
        EXPECT_EQ(B.S.SSP(1), A.S.SSP(1));
        EXPECT_NEAR(B.S.G(1) - A.S.G(1), std::log(P / 101325.0), 1e-12) << P;
        EXPECT_EQ(B.S.HSP(2), A.S.HSP(2));
        EXPECT_EQ(B.S.SSP(2), A.S.SSP(2));
        const double VM = 60.0 / 2.5 * 1.0E-6;  // m3/mol
        const double WANT = (P - 101325.0) * VM / (1.987165 * 4.184 * T);
        EXPECT_NEAR(B.S.G(2) - A.S.G(2), WANT, 1e-6 * std::fabs(WANT) + 1e-13) << P;
    }
}

// A species typed by hand: its two values are asked at the temperature of the call,
// a typing error repeats the whole enthalpy prompt or the entropy prompt, and a
// non-positive entropy is refused.
TEST(Spprop, TypedSpeciesDialogue)
{
    SETUP U;
    U.S.IFILE(1) = -1;
    U.S.SNAME(1).set("NaCl");
    const harness::CONRES C = harness::CONRUN("abc\n\n2.5\nx\n0\n-3\n51.25\n", [&] {
        thermo::SPPROP(U.S, 1000.0, 101325.0);
    });
    EXPECT_FALSE(C.ENDED);
    EXPECT_TRUE(harness::MATCHES(C.OUT, "tests/solver/thermo/fixtures/handpr.out"));
    EXPECT_EQ(U.S.DHSP(1), 2.5);
    EXPECT_EQ(U.S.SSP(1), 51.25);
    EXPECT_EQ(U.S.HSP(1), 2.5 - 57.8);
    // Asked again at every call; the end of input ends the dialogue.
    const harness::CONRES E = harness::CONRUN("1\n", [&] { thermo::SPPROP(U.S, 1100.0, 101325.0); });
    EXPECT_TRUE(E.ENDED);
}

TEST(Spprop, MonitorListing)
{
    SETUP U;
    U.S.MONLEV = 1;
    harness::CONRES C = harness::CONRUN("", [&] { thermo::SPPROP(U.S, 1500.0, 2.0E5); });
    EXPECT_EQ(C.OUT, "");
    for (int L : {2, 4}) {
        U.S.MONLEV = L;
        C = harness::CONRUN("", [&] { thermo::SPPROP(U.S, 1500.0, 2.0E5); });
        EXPECT_TRUE(harness::MATCHES(C.OUT, "tests/solver/thermo/fixtures/monitor.out")) << L;
    }
}

// The values of every species, bit for bit, against the formulas evaluated one
// species and one operation at a time: the table of 20 species (odd and even
// positions, gases and condensed species, entries of every sign and size) over
// temperatures in every branch and at the grid nodes, and pressures below, at and
// above 1 atm; and the pressure term handed back is the one used.
TEST(Spprop, EverySpeciesBitForBitAgainstTheFormulas)
{
    constexpr int NS = engine::MAXS;
    FILETAB F{};
    F.FNS = NS;
    std::uint32_t SEED = 12345u;
    auto RAND = [&] {  // -1 .. 1
        SEED = SEED * 1664525u + 1013904223u;
        return (double)(SEED >> 8) / (double)(1u << 23) - 1.0;
    };
    for (int K = 1; K <= NS; ++K)
        for (int L = 1; L <= 60; ++L) {
            F.FDH(K, L) = (float)(RAND() * std::pow(10.0, 3.0 * RAND()));
            F.FS0(K, L) = (float)(60.0 + 50.0 * RAND());
        }
    STATE S{};
    S.FT = &F;
    S.IO = &harness::IO();
    S.NS = NS;
    for (int J = 1; J <= NS; ++J) {
        S.IFILE(J) = NS + 1 - J;  // the file's species in another order
        S.DENS(J) = J % 3 == 0 ? 1.0 + J / 7.0 : 0.0;
        S.WMOL(J) = 10.0 + 3.0 * J;
        S.HFORM(J) = 100.0 * RAND();
    }
    auto BITS = [](double X) { return std::bit_cast<std::uint64_t>(X); };
    const double RGAS = 1.987165, ATM = 101325.0;
    const double TS[] = {150.0, 200.0, 250.0, 298.15, 299.5, 300.0, 300.5, 401.0, 1000.0,
                         1234.5678, 2223.96912339, 3550.0, 5801.25, 5999.9, 6000.0, 6123.0};
    // (The pressures in runs of the same value, as a sweep at one pressure has them,
    // and after P1 the nearest value below it with another pressure term: the term
    // kept for one P is never that of another.)
    const double P1 = 101325.0 * 1.000001;
    double P2 = std::nextafter(P1, 0.0);
    while (BITS(RGAS * std::log(P2 / ATM)) == BITS(RGAS * std::log(P1 / ATM))) P2 = std::nextafter(P2, 0.0);
    const double PS[] = {1.0, 101325.0, 101325.0, P1, P2, P2, 3.7E6, 3.7E6, 1.0};
    for (double T : TS) {
        for (double P : PS) {
            double RLNP = 0.0;
            thermo::SPPROP(S, T, P, RLNP);
            EXPECT_EQ(BITS(RLNP), BITS(RGAS * std::log(P / ATM)));
            const double RT = RGAS * T;
            const double TI = std::trunc(T / 100.0);
            const int I = !(TI >= 4.0) ? 4 : TI > 58.0 ? 58 : (int)TI;
            const double X = (T - 100.0 * I) / 100.0;
            const double W[5] = {0.0, -X * (X - 1.0) * (X - 2.0) / 6.0, (X * X - 1.0) * (X - 2.0) / 2.0,
                                 -(X + 1.0) * X * (X - 2.0) / 2.0, (X * X - 1.0) * X / 6.0};
            for (int J = 1; J <= NS; ++J) {
                const int K = S.IFILE(J);
                auto H = [&](int L) -> float { return F.FDH(K, L); };
                auto SS = [&](int L) -> float { return F.FS0(K, L); };
                double DH, SV;
                if (T > 6000.0) {
                    const double XP = (T - 6000.0) / 100.0;
                    DH = H(60) + (H(60) - H(59)) * XP;
                    SV = SS(60) + (SS(60) - SS(59)) * XP;
                } else if (T > 300.0) {
                    DH = 0.0;
                    SV = 0.0;
                    for (int M = 1; M <= 4; ++M) {
                        DH = DH + W[M] * H(I - 2 + M);
                        SV = SV + W[M] * SS(I - 2 + M);
                    }
                } else if (T >= 298.15) {
                    const double XP = (T - (double)298.15f) / (double)1.85f;
                    DH = H(2) + (H(3) - H(2)) * XP;
                    SV = SS(2) + (SS(3) - SS(2)) * XP;
                } else if (T >= 200.0) {
                    const double XP = (T - (double)298.15f) / (double)98.15f;
                    DH = H(2) + (H(2) - H(1)) * XP;
                    SV = SS(2) + (SS(2) - SS(1)) * XP;
                } else {
                    DH = H(1) - (H(3) - H(1)) * (200.0 - T) / 100.0;
                    SV = SS(1) * T / 200.0;
                }
                const double HSP = DH + S.HFORM(J);
                double HW = HSP, SW = SV;
                if (S.DENS(J) == 0.0)
                    SW = SW - RGAS * std::log(P / ATM);
                else
                    HW = HW + (P - ATM) * S.WMOL(J) * (double)1.0E-9f / ((double)4.184f * S.DENS(J));
                const double G = (1000.0 * HW - SW * T) / RT;
                EXPECT_EQ(BITS(S.DHSP(J)), BITS(DH)) << T << " " << P << " " << J;
                EXPECT_EQ(BITS(S.SSP(J)), BITS(SV)) << T << " " << P << " " << J;
                EXPECT_EQ(BITS(S.HSP(J)), BITS(HSP)) << T << " " << P << " " << J;
                EXPECT_EQ(BITS(S.G(J)), BITS(G)) << T << " " << P << " " << J;
            }
        }
    }
}

}  // namespace
