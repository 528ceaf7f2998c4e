// limits.h: the sizes and constants of the equilibrium engine.  The set-up dialogue
// quotes these sizes in its messages; they are constants, not options.
#pragma once
#include <cmath>
#include <math.h>
// The C library defines HUGE as a macro (a float overflow value); the engine's HUGE
// is its own constant.
#undef HUGE
#if defined(SMALL) || defined(MAXA) || defined(MAXS)
#error "a system header defined an upper-case name the engine uses"
#endif

namespace engine {
constexpr int MAXA = 8;          // atom kinds in a run
constexpr int MAXP = 6;          // phases
constexpr int MAXS = 20;         // species
constexpr int MAXM = 16;         // rows of the work matrix AMAT
constexpr int MAXT = 40;         // pressures and temperatures of a table of cases
constexpr double HUGE = 1.0E300;   // result of an exponential that would overflow;
                                   // marks element potentials that do not apply
constexpr double SMALL = 1.0E-12;  // relative rounding threshold; final tolerance
}  // namespace engine
