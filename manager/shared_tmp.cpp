// shared_tmp.cpp: stand-ins (see shared_tmp.h).
#include "manager/shared_tmp.h"

#include "common/channel.h"
#include "common/format.h"

namespace common {

// Splits 80-column console lines into items separated by blanks or commas. NXTITM finds an item's
// first column, ENDITM the separator behind it. CPYNAM and CPYSYM copy from a first column.
const char VERSN[17] = "v 3.30  IBM-PC  ";

void RDLINE(LINE80& L)
{
    RLIST R;
    for (int K = 1; K <= 80; ++K) R.a(&L(K), 1);
    READF(IUCON, "(80A1)", R);
}

namespace {
bool ISSEP(char C) { return C == ' ' || C == ','; }
}  // namespace

int NXTITM(LINE80& L, int K, bool& CONT)
{
    for (;; ++K) {
        if (!ISSEP(L(K))) return K;
        if (L(K) == ',') CONT = true;
        if (K == 80) {
            // Only a comma passed here, or CONT true on entry, carries the list onto another line.
            if (!CONT) return 0;
            RDLINE(L);
            // The loop's ++K then starts the new line at column 1.
            K = 0;
        }
    }
}

int ENDITM(const LINE80& L, int K)
{
    while (K < 80 && !ISSEP(L(K + 1))) ++K;
    // 0: the item runs through column 80, so no separator follows.
    return K == 80 ? 0 : K + 1;
}

NAME8 CPYNAM(const LINE80& L, int K)
{
    NAME8 NAME;
    for (int I = 0; I < 8 && K + I <= 80 && !ISSEP(L(K + I)); ++I) NAME[I] = L(K + I);
    return NAME;
}

SYM2 CPYSYM(const LINE80& L, int K)
{
    SYM2 SYM;
    for (int I = 0; I < 2 && K + I <= 80 && L(K + I) != ' '; ++I) SYM[I] = L(K + I);
    return SYM;
}

}  // namespace common
