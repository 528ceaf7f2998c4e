// line80.cpp: reading and scanning the 80-column answer lines.
#include "common/line80.h"

#include "common/channel.h"
#include "common/format.h"

namespace common {

void RDLINE(Channels& io, LINE80& L)
{
    RLIST R;
    for (int K = 1; K <= 80; ++K) R.a(&L(K), 1);
    READF(io, IUCON, "(80A1)", R);
}

namespace {
bool separator(char C) { return C == ' ' || C == ','; }
}  // namespace

int NXTITM(Channels& io, LINE80& L, int K, bool& CONT)
{
    for (;; ++K) {
        if (!separator(L(K))) return K;
        if (L(K) == ',') CONT = true;
        if (K == 80) {  // the end of the line on a separator
            if (!CONT) return 0;
            RDLINE(io, L);  // a comma after the last item: the list goes on
            K = 0;
        }
    }
}

int ENDITM(const LINE80& L, int K)
{
    while (K < 80 && !separator(L(K + 1))) ++K;
    return K == 80 ? 0 : K + 1;
}

NAME8 CPYNAM(const LINE80& L, int K)
{
    NAME8 NAME;
    for (int I = 0; I < 8 && K + I <= 80 && !separator(L(K + I)); ++I) NAME[I] = L(K + I);
    return NAME;
}

SYM2 CPYSYM(const LINE80& L, int K)
{
    SYM2 SYM;
    for (int I = 0; I < 2 && K + I <= 80 && L(K + I) != ' '; ++I) SYM[I] = L(K + I);
    return SYM;
}

}  // namespace common
