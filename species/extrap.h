// extrap.h: filling the table entries outside a species' tabulated range.
//
// Printed tables often stop short of 200 K or 6000 K.  The entries below SPILOW and
// above SPIHI are filled on the assumption of a constant heat capacity, taken from
// the last tabulated 100 K step at each end of the range:
//   H(n) = H(m) + (T(n) - T0) cp / 1000,   S(n) = S(m) + cp ln(T(n) / T0),
// in single precision, cp in cal/(mol K) from two adjacent tabulated enthalpies.
// Tabulated entries are never changed.  Both the manager and the import program
// fill their tables with it.
#pragma once
#include "species/record.h"

namespace species {

// Which parts EXTRAP fills.
constexpr int XBOTH = 1;   // below SPILOW, then above SPIHI
constexpr int XHIGH = 2;   // above SPIHI only

// EXTRAP on the tables S (entropy) and H (enthalpy) of a species tabulated from grid
// index A to B (B = 0: no upper limit, nothing is filled above).  An end that lacks
// the second tabulated point the slope needs (a range of one point, A = 60, B = 1) is
// filled with a zero slope: the end value is carried on unchanged.
void EXTRAP(arr1<float, NGRID>& S, arr1<float, NGRID>& H, int A, int B, int PARTS);

// The same on a record, with its own SPILOW and SPIHI.
void EXTRAP(SPREC& R, int PARTS);

}  // namespace species
