// selspc.h: the pieces of the species selection that the reactant dialogue shares
// (the scanner of the 80-column lines is common/line80.h, shared with SPECKIT).
//
// A species line is read as 80 single characters.  Items are separated by blanks and
// commas; a comma after the last item continues the list on the next line (empty
// lines after it are skipped), and an item runs through column 80.
#pragma once
#include "common/line80.h"
#include "common/text.h"
#include "solver/state/state.h"

namespace dialogue {

using common::CPYNAM;
using common::CPYSYM;
using common::ENDITM;
using common::LINE80;
using common::NXTITM;
using common::RDLINE;

// Is NAME one of SNAME(JFIRST..NS)?  (All 8 characters are compared.)
bool FINDSP(const engine::STATE& S, const common::NAME8& NAME, int JFIRST);

}  // namespace dialogue
