// dialog.h: console questions and the file-name dialogue shared by both programs.
#pragma once
#include "common/channel.h"
#include "common/text.h"

namespace common {

// y/n question: the text up to and including its first '?' is shown.  An empty
// answer (or one starting with a blank) means no.
bool YESNO(Channels& io, const char* QUESTION);

// Ask for a file name and open it on IUNIT.  ISTAT: 0 ask old or new, 1 new,
// 2 existing.  IUNF in: 0 formatted only, 1 either form; out: 1 opened unformatted.
// Returns only with an open file; FNAME holds its name.
void GETFIL(Channels& io, int IUNIT, FNAME32& FNAME, int ISTAT, int& IUNF);

// MS-DOS name check.  IBAD = 1 (message printed) when illegal; IUNF = 1 when the
// name has the unformatted extension FRD (any case).
void CHKNAM(Channels& io, const FNAME32& FNAME, int& IBAD, int& IUNF);

// Existence check and open: the program's variant (io.opnfil, installed at start),
// or the plain one.
void OPNFIL(Channels& io, int IUNIT, FNAME32& FNAME, int& ISTAT, int& IUNF);

// The existence check and open that both programs' OPNFIL share (the plain OPNFIL
// is opnfil_core with no optional step, files opened old are read).  SPASK: EQUIMIX's
// step that asks "Are you trying to read species data?" when a text file was wanted
// and a name of the unformatted form is re-entered.  FORWRITE: the file is written
// (an old one is emptied at open).  TEXTONLY: opened as text whatever its extension
// (IUNF is then 0 on return).
void opnfil_core(Channels& io, int IUNIT, FNAME32& FNAME, int& ISTAT, int& IUNF, bool SPASK, bool FORWRITE,
            bool TEXTONLY);


}  // namespace common
