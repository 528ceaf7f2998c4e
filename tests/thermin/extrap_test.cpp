// extrap_test.cpp: EXTRAP, the constant-heat-capacity filling of untabulated entries.
#include <gtest/gtest.h>

#include <cmath>

#include "species/extrap.h"
#include "tests/thermin/th.h"

using species::EXTRAP;
using species::NGRID;
using species::XBOTH;
using species::XHIGH;
using TABLE = common::arr1<float, NGRID>;
using thtest::BITS;

namespace {

// The tables of a substance of constant heat capacity CP (cal/(mol K)): the
// extrapolation is exact for it, whatever end it starts from.
void CONSTCP(float CP, TABLE& S, TABLE& H)
{
    for (int J = 1; J <= NGRID; ++J) {
        const double T = species::TGRID(J);
        H(J) = (float)(CP * (T - 298.15) / 1000.0);
        S(J) = (float)(40.0 + CP * std::log(T / 298.15));
    }
}

// Entries outside A..B overwritten with rubbish, so that none survives by accident.
void SCRAMBLE(TABLE& S, TABLE& H, int A, int B)
{
    for (int J = 1; J <= NGRID; ++J)
        if (J < A || (B != 0 && J > B)) S(J) = H(J) = -777.0f;
}

struct RANGE { int A, B; };

}  // namespace

TEST(Extrap, ConstantHeatCapacityIsRecoveredFromEitherEnd)
{
    // Ranges that start at 200 K, 298.15 K, 300 K and higher, and stop at 6000 K or
    // lower; 298.15 K is never the start of a slope, so it is recovered too.
    const RANGE CASES[] = {{1, 60}, {2, 60}, {3, 60}, {5, 60}, {1, 50}, {5, 50}, {2, 7}, {24, 60}};
    for (const RANGE& C : CASES) {
        TABLE S, H, S0, H0;
        CONSTCP(9.5f, S0, H0);
        S = S0;
        H = H0;
        SCRAMBLE(S, H, C.A, C.B);
        EXTRAP(S, H, C.A, C.B, XBOTH);
        for (int J = 1; J <= NGRID; ++J) {
            EXPECT_NEAR(H(J), H0(J), 2e-5 * (1.0 + std::fabs(H0(J)))) << C.A << "-" << C.B << " j=" << J;
            EXPECT_NEAR(S(J), S0(J), 2e-5 * S0(J)) << C.A << "-" << C.B << " j=" << J;
        }
    }
}

TEST(Extrap, TabulatedEntriesAreNeverChanged)
{
    const RANGE CASES[] = {{1, 60}, {2, 60}, {5, 50}, {1, 1}, {60, 60}, {2, 7}, {10, 23}};
    for (const RANGE& C : CASES)
        for (int PARTS : {XBOTH, XHIGH}) {
            TABLE S, H;
            for (int J = 1; J <= NGRID; ++J) {  // a table with curvature
                S(J) = 30.0f + 10.0f * std::log((float)J + 1.0f);
                H(J) = 0.02f * (float)(J * J) - 0.5f;
            }
            const TABLE S0 = S, H0 = H;
            EXTRAP(S, H, C.A, C.B, PARTS);
            for (int J = 1; J <= NGRID; ++J) {
                const bool TAB = J >= C.A && J <= C.B;
                const bool LOWKEPT = PARTS == XHIGH && J < C.A;  // the high part only
                if (TAB || LOWKEPT) {
                    EXPECT_EQ(BITS(S(J)), BITS(S0(J))) << C.A << "-" << C.B << " j=" << J;
                    EXPECT_EQ(BITS(H(J)), BITS(H0(J))) << C.A << "-" << C.B << " j=" << J;
                }
            }
            if (C.A == 1 && C.B == 60) {
                for (int J = 1; J <= NGRID; ++J) EXPECT_EQ(BITS(H(J)), BITS(H0(J)));
            }
        }
}

TEST(Extrap, SlopeFromThreeToFourHundredWhenTheRangeStartsAt29815)
{
    // a = 2: the reference point is 300 K, cp from the 300 and 400 K enthalpies.
    TABLE S, H;
    for (int J = 1; J <= NGRID; ++J) {
        S(J) = 50.0f + 0.1f * (float)J;
        H(J) = J == 2 ? 0.0f : 0.013f * (float)(J * J);
    }
    H(3) = 0.0142f;
    H(4) = 1.0375f;
    S(3) = 45.25f;
    EXTRAP(S, H, 2, 60, XBOTH);
    const float CP = (H(4) - H(3)) * 1000.0f / 100.0f;
    EXPECT_EQ(BITS(H(1)), BITS(H(3) + (200.0f - 300.0f) * CP / 1000.0f));
    EXPECT_EQ(BITS(S(1)), BITS(S(3) + CP * std::log(200.0f / 300.0f)));
    EXPECT_NEAR(H(1), 0.0142f - 10.233f * 0.1f, 1e-5);
}

TEST(Extrap, HighPartFromThe5000KStep)
{
    // b = 50: 5100 .. 6000 K follow H(5000) + (T - 5000) cp / 1000, cp from 4900-5000 K.
    TABLE S, H;
    for (int J = 1; J <= NGRID; ++J) {
        S(J) = 60.0f + std::log((float)J);
        H(J) = 0.01f * (float)(J * J);
    }
    EXTRAP(S, H, 1, 50, XHIGH);
    const float CP = (H(50) - H(49)) * 10.0f;  // 0.99 kcal per 100 K: 9.9 cal/(mol K)
    EXPECT_NEAR(CP, 9.9f, 1e-4);
    for (int J = 51; J <= NGRID; ++J) {
        EXPECT_NEAR(H(J), H(50) + (100.0f * (float)J - 5000.0f) * CP / 1000.0f, 1e-5) << J;
        EXPECT_NEAR(S(J), S(50) + CP * std::log((float)J / 50.0f), 1e-5) << J;
    }
}

TEST(Extrap, HighPartFrom29815KTakesItsStepAsWritten)
{
    // b = 2: the slope is the 200 -> 298.15 K difference over "100 K" and T0 is 200 K,
    // as the method is given; the entries above follow from them.
    TABLE S, H;
    for (int J = 1; J <= NGRID; ++J) S(J) = H(J) = 0.0f;
    S(1) = 40.0f;
    S(2) = 43.0f;
    H(1) = -0.9815f;
    H(2) = 0.0f;
    EXTRAP(S, H, 1, 2, XBOTH);
    const float CP = (H(2) - H(1)) * 1000.0f / 100.0f;
    EXPECT_EQ(BITS(H(3)), BITS(H(2) + (300.0f - 200.0f) * CP / 1000.0f));
    EXPECT_EQ(BITS(S(60)), BITS(S(2) + CP * std::log(6000.0f / 200.0f)));
}

TEST(Extrap, EndsWithoutTwoTabulatedPointsCarryTheEndValue)
{
    struct ZCASE { int A, B; int REF; const char* WHY; };
    const ZCASE CASES[] = {
        {1, 1, 1, "one point at 200 K (ice)"},
        {60, 60, 60, "one point at 6000 K"},
        {2, 3, 2, "from 298.15 K to 300 K: no 300-400 K step below, 298.15 K carried"},
        {7, 7, 7, "one point inside the grid"},
    };
    for (const ZCASE& C : CASES) {
        TABLE S, H;
        for (int J = 1; J <= NGRID; ++J) {
            S(J) = 10.0f + (float)J;
            H(J) = (float)J - 2.0f;
        }
        SCRAMBLE(S, H, C.A, C.B);
        EXTRAP(S, H, C.A, C.B, XBOTH);
        // Below the range: the value of the start.
        for (int J = 1; J < C.A; ++J) {
            EXPECT_EQ(H(J), H(C.REF)) << C.WHY << " j=" << J;
            EXPECT_EQ(S(J), S(C.REF)) << C.WHY << " j=" << J;
        }
        if (C.A == C.B)  // above a single point: its value
            for (int J = C.B + 1; J <= NGRID; ++J) {
                EXPECT_EQ(H(J), H(C.B)) << C.WHY << " j=" << J;
                EXPECT_EQ(S(J), S(C.B)) << C.WHY << " j=" << J;
            }
    }
}

TEST(Extrap, NoUpperLimitFillsNothingAbove)
{
    TABLE S, H;
    for (int J = 1; J <= NGRID; ++J) S(J) = H(J) = (float)J;
    SCRAMBLE(S, H, 5, 0);
    EXTRAP(S, H, 5, 0, XBOTH);
    for (int J = 5; J <= NGRID; ++J) EXPECT_EQ(H(J), (float)J);
    EXPECT_NE(H(1), -777.0f);  // the low part ran
}

TEST(Extrap, RecordFormUsesItsRange)
{
    species::SPREC R;
    CONSTCP(7.0f, R.SPS0, R.SPDH);
    TABLE S = R.SPS0, H = R.SPDH;
    R.SPILOW = 4;
    R.SPIHI = 40;
    SCRAMBLE(R.SPS0, R.SPDH, 4, 40);
    EXTRAP(R, XBOTH);
    EXTRAP(S, H, 4, 40, XBOTH);
    for (int J = 1; J <= NGRID; ++J) {
        EXPECT_EQ(BITS(R.SPS0(J)), BITS(S(J)));
        EXPECT_EQ(BITS(R.SPDH(J)), BITS(H(J)));
    }
}
