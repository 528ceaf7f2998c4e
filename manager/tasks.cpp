// tasks.cpp: TASKS, the task menu of SPECKIT with its clear and quit tasks, and the
// two routines several tasks share: the species listing LISTSP and the rebuilding
// of the atom-type list MKATLS.
//
// KCHANG remembers a change that no load or save has followed: it is set when an
// entry begins and when a correction is asked for; loading a file and a completed
// save clear it; clearing memory leaves it, so that a quit after it still asks.
#include "common/channel.h"
#include "common/dialog.h"
#include "common/format.h"
#include "common/versn.h"
#include "manager/manager.h"

namespace manager {

using common::FLIST;
using common::IUCON;
using common::RLIST;
using common::WRITE;

namespace {

// Task 4 on behalf of the menu and of the quit: a completed save clears KCHANG.  A
// save that ended in a write error leaves it as it was, so that the quit still asks
// for a save: the species are not on the disk.
void save_task(common::Channels& io, Memory& G)
{
    if (SAVEQ(io, G) == SAVED) G.KCHANG = 0;
}

}  // namespace

void TASKS(common::Channels& io, Memory& G)
{
    // 2. The banner.
    WRITE(io, IUCON,
          "(//' SPECKIT species file manager for EQUIMIX.  ',A//"
          " ' You can use SPECKIT to assemble a new species data file from old data files,'/"
          " ' to add new species to an old data file, or to correct data in an old data file.'/"
          " ' Files with extents .FRD are EQUIMIX Unformatted Data files that load faster'/"
          " ' than formatted (.DAT) files.  You can prepare either type with SPECKIT and use'/"
          " ' SPECKIT to convert from one to the other.  Read SPECIES.DOC for more details.'/)",
          FLIST().a(common::VERSN, 16));
    bool EMPTY = true;
    for (;;) {
        // 3. Memory emptied: at the start and after task 5.
        if (EMPTY) {
            G.NATM = 0;
            G.NSPM = 0;
            EMPTY = false;
        }
        // 4. The menu; an answer that is no number shows it again.
        WRITE(io, IUCON,
              "(//' Select next task :'/ '   1  Input JANNAF data for a new species'/"
              " '   2  Correct the data for a species in memory'/"
              " '   3  Put species data from a file into memory'/"
              " '   4  Save some/all of the species in a file'/"
              " '   5  Clear memory (no save)'/ '   6  Quit '// '   Next task?  '$)");
        int ITASK = 0;
        if (common::READLD(io, IUCON, RLIST().i(ITASK)) != common::RDOK) continue;
        // 5. The task.
        switch (ITASK) {
        case 1:
            NEWSP(io, G);
            break;
        case 2:
            FIXSP(io, G);
            break;
        case 3:
            LOADSP(io, G);
            MKATLS(io, G);
            G.KCHANG = 0;
            break;
        case 4:
            save_task(io, G);
            break;
        case 5:
            if (common::YESNO(io, "Do you want to clear memory of all species?")) EMPTY = true;
            break;
        case 6:
            // 6. Quit: at once when nothing is unsaved; else the offer of a save,
            //    after which the user quits from the menu again.
            if (G.KCHANG == 0) return;
            WRITE(io, IUCON, "(/' No data on hand to save')");
            if (!common::YESNO(io, "Do you want to do a save?")) return;
            save_task(io, G);
            break;
        default:
            WRITE(io, IUCON, "(/' Task selection error; try again.')");
            break;
        }
    }
}

void LISTSP(common::Channels& io, const Memory& G)
{
    if (G.NSPM == 0) {
        WRITE(io, IUCON, "(/' No species in memory')");
        return;
    }
    WRITE(io, IUCON, "(/' Here are the species in memory'/)");
    FLIST L;
    for (int K = 1; K <= G.NSPM; ++K) L.a(G.SP(K).SPNAME);
    WRITE(io, IUCON, "(8(2X,A8))", L);
}

void MKATLS(common::Channels& io, Memory& G)
{
    // The distinct non-blank symbols in table order, each species' slots 1 to 6.
    // ATLIST holds MAXATM symbols: beyond them (only species merged from many files
    // can have more) the list stops growing, and says so once.
    G.NATM = 0;
    bool FULL = false;
    for (int K = 1; K <= G.NSPM; ++K) {
        for (int I = 1; I <= species::NSLOT; ++I) {
            const SYM2& SYM = G.SP(K).SPSYM(I);
            if (SYM.isblank()) continue;
            int M = 1;
            while (M <= G.NATM && G.ATLIST(M) != SYM) ++M;
            if (M <= G.NATM) continue;  // listed already
            if (G.NATM == MAXATM) {
                if (!FULL)
                    WRITE(io, IUCON, "(/' More than',I4,' atom types in memory; only the first',I4,"
                                     " ' are listed.')",
                          FLIST().i(MAXATM).i(MAXATM));
                FULL = true;
                continue;
            }
            G.NATM = G.NATM + 1;
            G.ATLIST(G.NATM) = SYM;
        }
    }
}

}  // namespace manager
