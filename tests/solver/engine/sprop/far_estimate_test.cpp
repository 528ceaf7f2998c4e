// far_estimate_test.cpp: a pair given with a pressure estimate far above the answer,
// as the convergence sweep (tools/sweep) found it.  The iteration's pressure
// tolerance was 1e-4 of the pressure at entry, the estimate: from an estimate 30 000
// times too high a step of 3 P0 passed for converged, and a (T,S) or (T,V) run was
// reported a success at a pressure 10 times off.  The state found must be the
// state the pair was taken from, or the run must fail: never a wrong state reported
// as a solution.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "solver/engine/engine.h"
#include "tests/solver/engine/sprop/peer.h"

namespace {

using engine::STATE;

const std::vector<std::string> HON = {"H", "H2", "H2O", "HO2", "N", "N2", "NO",
                                      "NO2", "N2O", "NH3", "O", "O2", "OH"};

TEST(FarEstimate, PressureEstimateFarAboveTheAnswer)
{
    // Hydrogen-air at 2400 K and 2 atm; the pair (T,V) or (T,S) with P estimated at
    // 1000 times and 30 000 times its value (31 steps of 20 % bring 2000 atm down to
    // 2 atm; 60 000 atm takes more than the 40 iterations).
    const double T0 = 2400.0, P0 = 2.0 * 101325.0;
    STATE S0;
    thermo::FILETAB F;
    peer::SETUP(S0, F, HON, {{"H2", 2.0}, {"O2", 1.0}, {"N2", 3.76}});
    S0.MODEI = 1;
    S0.T = T0;
    S0.P = P0;
    engine::SPROP(S0, 1);
    ASSERT_EQ(S0.IERR, 0);
    for (const int MODEI : {2, 3}) {
        for (const double FAR : {1000.0, 30000.0}) {
            STATE S;
            peer::SETUP(S, F, HON, {{"H2", 2.0}, {"O2", 1.0}, {"N2", 3.76}});
            S.MODEI = MODEI;
            S.T = T0;
            S.V = S0.V;
            S.S = S0.S;
            S.P = FAR * P0;
            engine::SPROP(S, 1);
            const std::string WHAT = std::string(MODEI == 2 ? "T,V" : "T,S") + " from " + std::to_string(FAR) + " P0";
            if (FAR == 1000.0) {
                ASSERT_EQ(S.IERR, 0) << WHAT;
            }
            if (S.IERR == 0) {
                EXPECT_NEAR(S.P / P0, 1.0, 2e-4) << WHAT;
            } else {
                EXPECT_EQ(S.IERR, 2) << WHAT;  // the iteration limit, reported
            }
        }
    }
}

}  // namespace
