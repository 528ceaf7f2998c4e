// line80.h: the 80-column answer lines of both programs' list questions (species
// lists, reactant lists, atomic compositions, the species to save) and their scanner.
//
// A line is read as 80 single characters.  Items are separated by blanks and commas;
// a comma after the last item continues the list on the next line (empty lines after
// it are skipped), and an item runs through column 80.
#pragma once
#include "common/arr.h"
#include "common/channel.h"
#include "common/text.h"

namespace common {

using LINE80 = arr1<char, 80>;

// One console line with "(80A1)"; a shorter line is padded with blanks.
void RDLINE(Channels& io, LINE80& L);

// The column of the next item at or after column K, reading continuation lines into
// L while the continuation mark CONT is set; 0 when the list is complete.  A comma
// sets CONT; the caller clears it after each item.
int NXTITM(Channels& io, LINE80& L, int K, bool& CONT);

// The column of the separator that ends the item starting at K; 0 when the item
// runs through column 80 (the list is then complete).
int ENDITM(const LINE80& L, int K);

// The name starting at column K: its characters up to the first blank or comma, at
// most 8, padded with blanks.
NAME8 CPYNAM(const LINE80& L, int K);

// The atom symbol starting at column K: its characters up to the first blank, at
// most 2, padded with blanks.
SYM2 CPYSYM(const LINE80& L, int K);

}  // namespace common
