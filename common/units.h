// units.h: the physical constants and unit factors of the programs, in one place.
//
// The species data are in kcal/mol and cal/(mol K) at 1 atm; the mixture properties
// are per kilogram in SI units.  A few factors enter the formulas as single-precision
// values (the ...F forms below): results and iteration counts depend on that, so each
// formula uses the form it has always used.
#pragma once

namespace common {

constexpr double RGAS = 1.987165;   // gas constant, cal/(mol K)
constexpr double ATM = 101325.0;    // Pa per standard atmosphere, the reference pressure
constexpr double JCAL = 4.184;      // J per thermochemical calorie
constexpr double JKCAL = 4184.0;    // J per kcal; also (J/kg) per (cal/g)

// Single-precision forms.
constexpr double JCALF = (double)4.184f;   // J per cal
constexpr double CM3F = (double)1.0E-6f;   // m3 per cm3
constexpr double CM3KF = (double)1.0E-9f;  // m3 per cm3 times kcal per cal: Pa cm3 -> kJ

}  // namespace common
