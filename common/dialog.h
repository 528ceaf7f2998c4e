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

// The two hint counters live as long as the program; tests start them afresh.
void RESETHINTS();

}  // namespace common
