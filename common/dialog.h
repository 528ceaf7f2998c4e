// dialog.h: console questions and the file-name dialogue shared by both programs.
#pragma once
#include "common/text.h"

namespace common {

// y/n question: the text up to and including its first '?' is shown.  An empty
// answer (or one starting with a blank) means no.
bool YESNO(const char* QUESTION);

// Ask for a file name and open it on IUNIT.  ISTAT: 0 ask old or new, 1 new,
// 2 existing.  IUNF in: 0 formatted only, 1 either form; out: 1 opened unformatted.
// Returns only with an open file; FNAME holds its name.
void GETFIL(int IUNIT, FNAME32& FNAME, int ISTAT, int& IUNF);

// MS-DOS name check.  IBAD = 1 (message printed) when illegal; IUNF = 1 when the
// name has the unformatted extension FRD (any case).
void CHKNAM(const FNAME32& FNAME, int& IBAD, int& IUNF);

// Existence check and open; each program installs its own variant at start.
using OPNFILFN = void (*)(int IUNIT, FNAME32& FNAME, int& ISTAT, int& IUNF);
extern OPNFILFN OPNFIL;

// The existence check and open that both programs' OPNFIL share (the default OPNFIL
// is OPNCOR with no optional step, files opened old are read).  SPASK: EQUIMIX's
// step that asks "Are you trying to read species data?" when a text file was wanted
// and a name of the unformatted form is re-entered.  FORWRITE: the file is written
// (an old one is emptied at open).  TEXTONLY: opened as text whatever its extension
// (IUNF is then 0 on return).
void OPNCOR(int IUNIT, FNAME32& FNAME, int& ISTAT, int& IUNF, bool SPASK, bool FORWRITE,
            bool TEXTONLY);

// The two hint counters live as long as the program; tests start them afresh.
void RESETHINTS();

}  // namespace common
