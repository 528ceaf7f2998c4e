// fmax.h: FMAX, the larger of two doubles exactly as the C library's fmax returns
// it, inline.  fmax is a call into the maths library here (it is not expanded in
// line without -ffinite-math-only), and the engine takes thousands of maxima per
// case, most of them in its row scaling.
//
// What fmax returns: a NaN argument is ignored (the other is returned; NaN when
// both are); otherwise A when A > B, else B, so that of two zeros of either sign
// the second is returned, as the library does on this machine.
#pragma once
#include <cmath>

namespace common {

inline double FMAX(double A, double B)
{
    if (std::isnan(A)) return B;
    if (std::isnan(B)) return A;
    return A > B ? A : B;
}

}  // namespace common
