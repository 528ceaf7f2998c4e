// versn.cpp: the version text of EQUIMIX, printed by the banner, the report and the
// failure request (a file of its own, so that the report links without the run loop).
#include "solver/dialogue/dialogue.h"

namespace dialogue {

const char VERSN[17] = "v 3.30  IBM-PC  ";

}  // namespace dialogue
