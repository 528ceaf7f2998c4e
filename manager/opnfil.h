// opnfil.h: SPECKIT's variant of the file open (installed as common::OPNFIL at start).
#pragma once
#include "common/channel.h"
#include "common/text.h"

namespace manager {

// Existence check and open: the file being loaded (channel 8) is read, the file being
// saved (channel 9) is written; both in the form of their name's extension.
void OPNFSK(common::Channels& io, int IUNIT, common::FNAME32& FNAME, int& ISTAT, int& IUNF);

}  // namespace manager
