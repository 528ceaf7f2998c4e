// manager.h: SPECKIT, the species file manager: its program-wide record and its
// routines.
//
//   tasks.cpp   TASKS, the task menu with the clear and quit tasks; LISTSP, MKATLS
//   newsp.cpp   NEWSP, the entry of a new species, and its questions ASKNAM ... ASKDH
//   xrange.cpp  XRANGE, the tabulated range after a corrected table value
//   fixsp.cpp   FIXSP, FIXLP, SHOWSP and ASKT: display and correction
//   loadsv.cpp  LOADSP, SAVEQ, SAVESP and NAMELT: loading and saving files
//   opnfil.cpp  OPNFSK, the program's variant of the file open
//
// Everything the program keeps from start to end lives in one record, Memory, which
// every routine takes after the program's channels: the species in memory, their
// atom-type list and the unsaved-changes flag.  Rows of the species table are kept from start to end:
// clearing memory, an aborted entry or a duplicate dropped at loading only change
// NSPM, so a row beyond NSPM holds what it held before.
#pragma once
#include "common/arr.h"
#include "common/channel.h"
#include "common/text.h"
#include "species/record.h"

namespace manager {

using common::arr1;
using common::NAME8;
using common::SYM2;
using species::SPREC;

constexpr int MAXSPM = 100;  // species in memory
constexpr int MAXATM = 100;  // distinct atom types in memory
constexpr int IUFIN = 8;     // species files are read on this channel
constexpr int IUFOUT = 9;    // and written on this one

struct Memory {
    arr1<SPREC, MAXSPM> SP{};     // the species table, rows 1..NSPM in use
    int NSPM = 0;                 // species in memory
    arr1<SYM2, MAXATM> ATLIST{};  // distinct atom symbols, in order of first appearance
    int NATM = 0;                 // symbols in ATLIST
    int KCHANG = 0;               // 1: a change since the last load or save
};

// The task loop: banner, menu, tasks; returns when the user quits.
void TASKS(common::Channels& io, Memory& G);
// The names in memory, eight to a line.
void LISTSP(common::Channels& io, const Memory& G);
// Rebuild ATLIST from the species in memory.
void MKATLS(common::Channels& io, Memory& G);

// Task 1: a new species from a printed table.
void NEWSP(common::Channels& io, Memory& G);

// The questions of the entry, also used by the correction.
enum AskResult { ENTERED, EXTRAPOLATE };
void ASKNAM(common::Channels& io, NAME8& NAME);
void ASKREF(common::Channels& io, const NAME8& NAME, NAME8& REF);
void ASKTYP(common::Channels& io, const NAME8& NAME, float& DENS);
bool ASKATM(common::Channels& io, Memory& G, int K);  // true: done; false: aborted
void ASKWM(common::Channels& io, const NAME8& NAME, float& WM);
void ASKHF(common::Channels& io, const NAME8& NAME, float& HF);
AskResult ASKS0(common::Channels& io, const NAME8& NAME, int L, float& ENTRY, float LOW, float HIGH);
AskResult ASKDH(common::Channels& io, const NAME8& NAME, int L, float& ENTRY, float LOW, float HIGH);

// The tabulated range of species K after its entry of label L was corrected.
void XRANGE(common::Channels& io, Memory& G, int K, int L, AskResult RES);

// Task 2 and the display-and-change loop of species K.
void FIXSP(common::Channels& io, Memory& G);
void FIXLP(common::Channels& io, Memory& G, int K);
void SHOWSP(common::Channels& io, const Memory& G, int K);
void ASKT(common::Channels& io, int& L, int& J);

// Task 3: merge the species of a file into memory.
void LOADSP(common::Channels& io, Memory& G);
// Task 4: choose species and a file, and save them.
enum SaveResult { NOTSAVED, SAVED, WRITEERR };
SaveResult SAVEQ(common::Channels& io, Memory& G);
// Write the species with KSAVE(k) = 1 to the file open on IUFOUT, in name order.
SaveResult SAVESP(common::Channels& io, const Memory& G, const arr1<int, MAXSPM>& KSAVE, const common::FNAME32& SAVNAM);
// Does name A sort before name B?
bool NAMELT(const NAME8& A, const NAME8& B);

}  // namespace manager
