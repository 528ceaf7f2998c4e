// expg.cpp: EXPG, the exponential of the engine that cannot overflow.
//
// Mol fractions are exponentials of element-potential sums that may run far out of
// range while the iteration searches; beyond ln(HUGE) the value is HUGE, below
// -ln(HUGE) it is 0, so no overflow or denormal trap can occur downstream.
#include <cmath>

#include "solver/engine/engine.h"

namespace engine {

double EXPG(double X)
{
    // 1. The bounds are computed once in the program's life.
    static bool DONE = false;
    static double XMAX = 0.0;
    static double XMIN = 0.0;
    if (!DONE) {
        XMAX = std::log(HUGE);
        XMIN = -XMAX;
        DONE = true;
    }
    // 2. Out of range: the guard values; otherwise the exponential itself.
    if (X > XMAX) return HUGE;
    if (X < XMIN) return 0.0;
    return std::exp(X);
}

}  // namespace engine
