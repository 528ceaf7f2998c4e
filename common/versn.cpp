// versn.cpp: the version text of both programs, a file of its own so that every
// part that prints it links without the rest of either program.
#include "common/versn.h"

namespace common {

const char VERSN[17] = "v 3.30  IBM-PC  ";

}  // namespace common
