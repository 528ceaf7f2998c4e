// expg.cpp: EXPG, the exponential of the engine that cannot overflow.
//
// Mol fractions are exponentials of element-potential sums that may run far out of
// range while the iteration searches; beyond ln(HUGE) the value is HUGE, below
// -ln(HUGE) it is 0, so no overflow or denormal trap can occur downstream.
#include <cmath>

#include "solver/engine/engine.h"

namespace engine {

namespace {

// 1. The bounds, computed once at the start of the program.
const double XMAX = std::log(HUGE);
const double XMIN = -XMAX;

}  // namespace

double EXPG(double X)
{
    // 2. Out of range: the guard values; otherwise the exponential itself.
    if (X > XMAX) return HUGE;
    if (X < XMIN) return 0.0;
    return std::exp(X);
}

}  // namespace engine
