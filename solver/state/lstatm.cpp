// lstatm.cpp: LSTATM, the atomic compositions of the species of a run, one line per
// species with the count of each atom kind.
#include "solver/state/lstatm.h"

#include "common/format.h"

namespace engine {

using common::FLIST;
using common::WRITE;

void LSTATM(common::Channels& io, const STATE& S, int UNIT)
{
    FLIST SYMS;
    for (int I = 1; I <= S.NA; ++I) SYMS.a(S.ANAME(I));
    WRITE(io, UNIT, "(/' Atomic compositions:'//10X,16(2X,A))", SYMS);
    for (int J = 1; J <= S.NS; ++J) {
        FLIST R;
        R.a(S.SNAME(J));
        for (int I = 1; I <= S.NA; ++I) R.i(S.N(I, J));
        WRITE(io, UNIT, "(' ',A,16(I4))", R);
    }
}


}  // namespace engine
