/*
 * Pins a few grid temperatures and their labels; building it also proves these headers compile
 * together.
 */
#include <gtest/gtest.h>
#include "species/record.h"
#include "solver/state/state.h"
#include "solver/state/filetab.h"
#include "solver/engine/engine.h"
#include "solver/thermo/spprop.h"
#include "solver/dialogue/dialogue.h"
#include "species/spfile.h"
TEST(Grid, PointsAndLabels)
{
    EXPECT_EQ(species::TGRID(1), 200.0);
    EXPECT_EQ(species::TGRID(2), 298.15);
    EXPECT_EQ(species::TGRID(60), 6000.0);
    // Labels are whole numbers, so point 2, at 298.15, reads 298.
    EXPECT_EQ(species::TLABEL(2), 298);
    EXPECT_EQ(species::TLABEL(3), 300);
}
