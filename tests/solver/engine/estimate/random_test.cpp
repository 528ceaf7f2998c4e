// Property test of the initial estimate over many small random systems: whatever
// path the driver takes (exclusions, fresh bases, reordering, replacing,
// redistributions), a successful estimate meets the population of every atom,
// independent or dependent, has no negative mols, and hands over only the codes
// 0, 1, 4, 5.  Degenerate systems abound here (populations that one species
// matches exactly, species sharing compositions): they are where a dependent atom
// wrongly detected would lose its population (issue 6).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "est.h"
#include "solver/engine/engine.h"

using engine::STATE;

TEST(InitEqRandom, EveryPopulationIsMet)
{
    std::mt19937 R(7);
    int DONE = 0;
    for (int CASE = 0; CASE < 6000; ++CASE) {
        STATE S{};
        est::RANDOM_SPECIES(R, S, 4, 4, 0, 2);
        // Populations that some non-negative distribution meets.
        est::RANDOM_POPULATIONS(R, S);
        bool EMPTY = false;
        for (int I = 1; I <= S.NA; ++I) if (S.A(I) == 0.0) EMPTY = true;
        if (EMPTY) continue;
        engine::INITEQ(S);
        ASSERT_TRUE(S.IERR == 0 || S.IERR == 1) << CASE << " " << S.IERR;
        if (S.IERR != 0) continue;
        ++DONE;
        for (int I = 1; I <= S.NA; ++I) EXPECT_LT(est::POPERR(S, I), 1e-10) << CASE << " atom " << I;
        for (int J = 1; J <= S.NS; ++J) {
            EXPECT_GE(S.MOLS(J), 0.0) << CASE;
            const int KB = S.KB(J);
            EXPECT_TRUE(KB == 0 || KB == 1 || KB == 4 || KB == 5) << CASE;
            if (KB == 4) { EXPECT_EQ(S.MOLS(J), 0.0) << CASE; }
        }
        for (int K = 1; K <= S.NB; ++K) EXPECT_EQ(S.KB(S.JB(K)), 1) << CASE;
        // (The mol fractions of a phase need not sum to 1 here: a redistribution
        // check that finds nothing changed leaves the targets in X.)
    }
    EXPECT_GT(DONE, 1000);
}
