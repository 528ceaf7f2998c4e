// selspc.h: the pieces of the species selection that the reactant dialogue shares:
// the scanner of species lines and the name and symbol copies.
//
// A species line is read as 80 single characters.  Items are separated by blanks and
// commas; a comma after the last item continues the list on the next line (empty
// lines after it are skipped), and an item runs through column 80.
#pragma once
#include "common/arr.h"
#include "common/text.h"
#include "solver/engine/state.h"

namespace dialogue {

using LINE80 = common::arr1<char, 80>;

// One console line with "(80A1)"; a shorter line is padded with blanks.
void RDLINE(LINE80& L);

// The column of the next item at or after column K, reading continuation lines into
// L while the continuation mark CONT is set; 0 when the list is complete.  A comma
// sets CONT; the caller clears it after each item.
int NXTITM(LINE80& L, int K, bool& CONT);

// The column of the separator that ends the item starting at K; 0 when the item
// runs through column 80 (the list is then complete).
int ENDITM(const LINE80& L, int K);

// The name starting at column K: its characters up to the first blank or comma, at
// most 8, padded with blanks.
common::NAME8 CPYNAM(const LINE80& L, int K);

// The atom symbol starting at column K: its characters up to the first blank, at
// most 2, padded with blanks.
common::SYM2 CPYSYM(const LINE80& L, int K);

// Is NAME one of SNAME(JFIRST..NS)?  (All 8 characters are compared.)
bool FINDSP(const engine::STATE& S, const common::NAME8& NAME, int JFIRST);

}  // namespace dialogue
