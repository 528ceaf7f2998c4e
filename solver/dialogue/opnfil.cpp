// opnfil.cpp: EQUIMIX's variant of the file open.  The species data file (IUSPF) is
// read, in the form its name gives; the saved-output or table file (IUSAV) and the
// monitor file (IUMFL) are written, always as text: the unformatted form belongs to
// species files only, so a user who says yes to "Are you trying to read species
// data?" for one of them gets a text file all the same.
#include "common/dialog.h"
#include "solver/dialogue/dialogue.h"

namespace dialogue {

void opnfil_equimix(common::Channels& io, int IUNIT, common::FNAME32& FNAME, int& ISTAT, int& IUNF)
{
    const bool WRITES = IUNIT != IUSPF;
    common::opnfil_core(io, IUNIT, FNAME, ISTAT, IUNF, true, WRITES, WRITES);
}

}  // namespace dialogue
