// opnfil.cpp: SPECKIT's variant of the file open: no question about species data
// (every file it opens is one); a re-entered name always asks whether it exists.
#include "manager/opnfil.h"

#include "common/dialog.h"

namespace manager {

namespace {
constexpr int IUSAVE = 9;  // the channel on which species files are saved
}

void OPNFSK(common::Channels& io, int IUNIT, common::FNAME32& FNAME, int& ISTAT, int& IUNF)
{
    common::opnfil_core(io, IUNIT, FNAME, ISTAT, IUNF, false, IUNIT == IUSAVE, false);
}

}  // namespace manager
