// xrange.cpp: XRANGE, the tabulated range of a species after one of its table
// values was corrected.
//
// The range a..b grows and shrinks one point at a time at its ends: a value typed
// just below a or just above b joins it, a value declined at an end drops that end,
// and the entries outside the new range are extrapolated again (EXTRAP).  A value
// corrected inside an extrapolated stretch, away from the range, changes nothing
// else: the user is told which entry would move the range, and the next EXTRAP of
// the species overwrites the value.
#include "common/channel.h"
#include "common/format.h"
#include "manager/manager.h"
#include "species/extrap.h"

namespace manager {

using common::IUCON;
using common::RLIST;

void XRANGE(common::Channels& io, Memory& G, int K, int L, AskResult RES)
{
    SPREC& R = G.SP(K);
    const int A = R.SPILOW, B = R.SPIHI;
    // 1. The grid index of the label.
    const int C = L == 200 ? 1 : L == 298 ? 2 : L / 100;
    // 2. Away from the range: only the advice.
    if (C < A - 1 || C > B + 1) {
        if (A > C) common::PAUSE(io, "To lower *, correct the highest low-* data.");
        if (B < C) common::PAUSE(io, "To raise *, correct the lowest high-* data.");
        return;
    }
    if (RES == EXTRAPOLATE) {
        // 3. Declined at C: the range gives up C from the side the user names.
        for (;;) {
            common::WRITE(io, IUCON, "(' Extrapolate above or below in T (a/b)? ')");
            char ANS = ' ';
            common::READF(io, IUCON, "(A)", RLIST().a(&ANS, 1));
            if (ANS == 'B' || ANS == 'b') {
                R.SPILOW = (int16_t)(C + 1);
                species::EXTRAP(R, species::XBOTH);
                return;
            }
            if (ANS == 'A' || ANS == 'a') {
                R.SPIHI = (int16_t)(C - 1);
                species::EXTRAP(R, species::XHIGH);
                return;
            }
        }
    }
    // 4. Entered at C: the range takes it in.
    if (C < A) R.SPILOW = (int16_t)C;
    if (C > B) R.SPIHI = (int16_t)C;
    species::EXTRAP(R, species::XBOTH);
}

}  // namespace manager
