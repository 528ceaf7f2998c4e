// shared_tmp.h: stand-ins for the line scanner and the version text that both
// programs share, until they sit below both.
#pragma once
#include "common/arr.h"
#include "common/text.h"

namespace common {

extern const char VERSN[17];  // "v 3.30  IBM-PC  " (16 characters)

using LINE80 = arr1<char, 80>;
void RDLINE(LINE80& L);
int NXTITM(LINE80& L, int K, bool& CONT);
int ENDITM(const LINE80& L, int K);
NAME8 CPYNAM(const LINE80& L, int K);
SYM2 CPYSYM(const LINE80& L, int K);

}  // namespace common
