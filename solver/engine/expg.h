// expg.h: EXPG, the exponential of the engine that cannot overflow, inline: the
// pass evaluation of EQUIL and the estimate take it for every species of every pass.
//
// Mol fractions are exponentials of element-potential sums that may run far out of
// range while the iteration searches; beyond ln(HUGE) the value is HUGE, below
// -ln(HUGE) it is 0, so no overflow or denormal trap can occur downstream.
#pragma once
#include <cmath>

#include "solver/state/limits.h"

namespace engine {

// 1. The bounds, ln(HUGE) as the compiler evaluates the logarithm of a constant:
//    correctly rounded, and the same double as the C library's log(1.0E300) here
//    (a test compares them).
constexpr double EXPG_XMAX = __builtin_log(HUGE);
constexpr double EXPG_XMIN = -EXPG_XMAX;

inline double EXPG(double X)
{
    // 2. Out of range: the guard values; otherwise the exponential itself.
    if (X > EXPG_XMAX) return HUGE;
    if (X < EXPG_XMIN) return 0.0;
    return std::exp(X);
}

}  // namespace engine
