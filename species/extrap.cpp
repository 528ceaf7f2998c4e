// extrap.cpp: EXTRAP, the constant-heat-capacity filling of the entries outside the
// tabulated range of a species' tables.
//
// All arithmetic is single precision.  The slope is the mean heat capacity of the
// last 100 K step at the end of the range, cp = (H(i+1) - H(i)) 1000 / 100 cal/(mol K);
// at the low end it is never taken across the 298.15 K point (which is 1.85 K from
// its neighbour), so a range that starts at 298.15 K takes it from 300-400 K.
//
// The method needs two adjacent tabulated points at the end it extrapolates from.
// Where they are missing (a range of a single point, a range starting at 298.15 K
// that stops before 400 K, a range starting at 6000 K or ending at 200 K) there is
// no slope to take, and the end value is carried on unchanged: a zero slope, so no
// entry is made from data outside the table.  A range that holds no point at all
// (SPILOW beyond the upper end) gives nothing to extrapolate from and the tables are
// left as they are.
#include "species/extrap.h"

#include <cmath>

namespace species {

void EXTRAP(arr1<float, NGRID>& S, arr1<float, NGRID>& H, int A, int B, int PARTS)
{
    const int BTOP = B == 0 ? NGRID : B;  // the last tabulated index
    if (A < 1 || A > BTOP || BTOP > NGRID) return;  // no tabulated point to start from

    // Low part: entries 1 .. A-1 from the reference point M.
    if (PARTS == XBOTH && A > 1) {
        // 1. The reference point; from 298.15 K the slope is taken at 300 K.
        int M = A == 2 ? 3 : A;
        float CP = 0.0f;
        if (M + 1 <= BTOP) {
            // 2. The heat capacity of the step M -> M+1.
            CP = (H(M + 1) - H(M)) * 1000.0f / 100.0f;
        } else {
            M = A;  // too short a range: the end value carried on
        }
        const float T0 = 100.0f * (float)M;
        // 3. Downwards in the order of the grid.
        for (int N = 1; N <= A - 1; ++N) {
            const float TN = N == 1 ? 200.0f : N == 2 ? 298.15f : 100.0f * (float)N;
            H(N) = H(M) + (TN - T0) * CP / 1000.0f;
            S(N) = S(M) + CP * std::log(TN / T0);
        }
    }

    // High part: entries B+1 .. 60 from the last tabulated point Q.  B = 0 records
    // no upper limit: nothing lies above the range.
    if (B != 0 && B < NGRID) {
        // 1. The slope of the step Q-1 -> Q, when both are tabulated.
        const int Q = B;
        float CP = 0.0f;
        if (Q - 1 >= A) CP = (H(Q) - H(Q - 1)) * 1000.0f / 100.0f;
        const float T0 = 100.0f * (float)Q;  // 200 K when Q = 2, as the slope's step
        // 2. Upwards.
        for (int N = Q + 1; N <= NGRID; ++N) {
            const float TN = 100.0f * (float)N;
            H(N) = H(Q) + (TN - T0) * CP / 1000.0f;
            S(N) = S(Q) + CP * std::log(TN / T0);
        }
    }
}

void EXTRAP(SPREC& R, int PARTS)
{
    EXTRAP(R.SPS0, R.SPDH, R.SPILOW, R.SPIHI, PARTS);
}

}  // namespace species
