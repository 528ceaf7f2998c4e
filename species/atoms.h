// atoms.h: one term of an atomic composition as both programs read it from an
// 80-column line: "2H", "1O", "-1e-" (the composition of Na+ is "1Na -1e-").
#pragma once
#include "common/line80.h"
#include "common/text.h"

namespace species {

// The term that starts at column K (a character that is not a blank): an optional
// '-', then 1 to 3 decimal digits, immediately followed by the symbol, of which the
// first one or two characters count (the rest up to the next blank is ignored, so
// "2Hex" is 2 He).  Returns true with the signed COUNT, the symbol SYM and K at the
// column after the symbol (the blank that ends it, or 81 at the end of the line).
// Returns false on a data error: no digit (a '-' alone), a fourth digit, the end of
// the line inside the digits, a count of 0, a blank right after the digits, or a
// negative count with a symbol other than "e-" (only electrons count negatively).
bool read_atom_term(const common::LINE80& L, int& K, common::SYM2& SYM, int& COUNT);

}  // namespace species
