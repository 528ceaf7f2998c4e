// record_test.cpp: the queries of the species record and the temperature grid.
#include <gtest/gtest.h>

#include "species/record.h"

using species::SPREC;

TEST(Grid, PointsAndLabels)
{
    EXPECT_EQ(species::TGRID(1), 200.0);
    EXPECT_EQ(species::TGRID(2), 298.15);
    EXPECT_EQ(species::TLABEL(1), 200);
    EXPECT_EQ(species::TLABEL(2), 298);
    for (int J = 3; J <= species::NGRID; ++J) {
        EXPECT_EQ(species::TGRID(J), 100.0 * J);
        EXPECT_EQ(species::TLABEL(J), 100 * J);
    }
    EXPECT_EQ(species::TGRID(60), 6000.0);
}

TEST(Record, ExtrapolatedEntries)
{
    struct XCASE {
        int ILOW, IHI;
        const char* MARKS;  // 60 characters: 'x' extrapolated, '.' tabulated
    };
    const XCASE CASES[] = {
        {1, 60, "............................................................"},
        {1, 0, "............................................................"},   // no upper limit
        {2, 0, "x..........................................................."},   // only 200 K
        {3, 29, "xx...........................xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {60, 60, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx."},
    };
    for (const XCASE& C : CASES) {
        SPREC R;
        R.SPILOW = (int16_t)C.ILOW;
        R.SPIHI = (int16_t)C.IHI;
        std::string GOT;
        for (int J = 1; J <= 60; ++J) GOT += species::ISEXTR(R, J) ? 'x' : '.';
        EXPECT_EQ(GOT, C.MARKS) << C.ILOW << " " << C.IHI;
    }
}

TEST(Record, GasNamesAndCharge)
{
    SPREC R;
    EXPECT_TRUE(species::ISGAS(R));
    R.SPDENS = 1.0e-30f;  // any positive density is condensed
    EXPECT_FALSE(species::ISGAS(R));
    R.SPDENS = -0.0f;     // -0 equals 0: a gas
    EXPECT_TRUE(species::ISGAS(R));
    // All 8 characters count: case and trailing characters make other species.
    EXPECT_TRUE(species::SAMENM(common::NAME8("CO"), common::NAME8("CO      ")));
    EXPECT_FALSE(species::SAMENM(common::NAME8("CO"), common::NAME8("Co")));
    EXPECT_FALSE(species::SAMENM(common::NAME8("CO"), common::NAME8("CO     x")));
    EXPECT_FALSE(species::SAMENM(common::NAME8("CO"), common::NAME8(" CO")));
    // Na+: 1 Na and -1 e-, kept with the sign in 16 bits.
    R.SPNAT(1) = 1;
    R.SPSYM(1).set("Na");
    R.SPNAT(2) = -1;
    R.SPSYM(2).set("e-");
    EXPECT_EQ(R.SPNAT(2), -1);
    EXPECT_EQ(R.SPSYM(3), common::SYM2("  "));
}
