// getspf.cpp: GETSPF, the loading of a species data file into the file species
// table at the start of a set-up.
//
// The user names a file (or none: then every species of the run is typed in).  Its
// species are read in file order, up to the 20 a run can hold; the atom types of
// their non-zero slots are merged into one list of at most 8, and each species'
// counts are spread over that list.  A file that cannot be read, or whose species
// need a ninth atom type, is refused: the user is asked again and the table starts
// afresh.
#include "common/channel.h"
#include "common/dialog.h"
#include "common/format.h"
#include "solver/dialogue/dialogue.h"
#include "species/spfile.h"

namespace dialogue {

void GETSPF(common::Channels& io, FILETAB& F)
{
    using common::FLIST;
    using common::IUCON;
    using common::RLIST;
    for (;;) {
        // 1. The prompt.
        common::WRITE(io, IUCON,
                      "(//' You may now select a species data file prepared', ' using SPECKIT.  Read'/"
                      " ' SPECIES.DOC and check the disk directory to find', ' available data files.'/"
                      " ' The file name may include the drive and path. ', ' EQUIMIX Unformatted'/"
                      " ' Data files (.FRD files) load faster than formatted', ' files (.DAT files).'/"
                      " ' The file COMB.FRD contains a set of species for', ' combustion analysis.'/"
                      " ' Just <return> if no file is desired.'// ' Species data file?  '$)");
        // 2. The name.
        if (common::READF(io, IUCON, "(A)", RLIST().a(F.SPFNAM)) != common::RDOK) continue;
        // 3. The table starts afresh.
        F.FNA = 0;
        F.FNS = 0;
        // 4. No file: every species will be typed in.
        if (F.SPFNAM.isblank()) {
            F.SPFNAM.set("no data file");
            return;
        }
        // 5. The name check gives the form.
        F.KSPUNF = 1;
        int IBAD;
        common::CHKNAM(io, F.SPFNAM, IBAD, F.KSPUNF);
        if (IBAD == 1) continue;
        // 6. The open; its dialogue may change the name and the form.
        int ISTAT = 2;
        common::OPNFIL(io, IUSPF, F.SPFNAM, ISTAT, F.KSPUNF);
        // A user who said the re-entered name is a new file has had it created: it
        // holds nothing, so its reading ends at once.
        const bool NEWF = ISTAT == 1;
        // 7.
        common::WRITE(io, IUCON, "(/' Getting species data file ',A,'  PLEASE WAIT!')", FLIST().a(F.SPFNAM));
        // 8.
        for (int K = 1; K <= engine::MAXS; ++K)
            for (int I = 1; I <= engine::MAXA; ++I) F.FNAT(I, K) = 0;
        // 9. The species, in file order.
        bool REFUSED = false;
        for (;;) {
            // 9.1 A full table: the rest of the file is not read.
            if (F.FNS == engine::MAXS) {
                common::WRITE(io, IUCON, "(/' Using the first ',I3, ' species, the maximum allowed.')",
                              FLIST().i(engine::MAXS));
                break;
            }
            // 9.2 The next record.
            const int K = F.FNS + 1;
            species::SPREC R;
            const int RC = NEWF ? common::RDEOF : species::SPREAD(io, IUSPF, R, false);
            if (RC == common::RDEOF) break;  // the normal end
            if (RC != common::RDOK) {
                common::WRITE(io, IUCON,
                              "(/' Error reading file.  The probable cause is a bad', ' file.  A common problem'/"
                              " ' in formatted data (.DAT) files are TABs. Try using', ' an editor to resave the'/"
                              " ' data file without tabs.  Unformatted (.FRD) files', ' prepared by SPECKIT on'/"
                              " ' a different computer system may not be readable on', ' your system.  For more'/"
                              " ' details on data files read the file SPECIES.DOC.'/)");
                REFUSED = true;
                break;
            }
            thermo::store_record(F, K, R);
            // 9.3
            common::WRITE(io, IUCON, "(' ',A)", FLIST().a(F.FSNAME(K)));
            F.FNS = K;
            // 9.4 The atoms of the non-zero slots, merged into the list.
            for (int S = 1; S <= species::NSLOT && !REFUSED; ++S) {
                if (R.SPNAT(S) == 0) continue;  // an empty slot, whatever its symbol
                int IA = 0;
                for (int I = 1; I <= F.FNA; ++I)
                    if (F.FATSYM(I) == R.SPSYM(S)) { IA = I; break; }
                if (IA == 0) {  // a new atom type
                    if (F.FNA == engine::MAXA) {
                        common::WRITE(io, IUCON, "(/' Your file has too many atoms.', '  Only',I3,' can be handled.')",
                                      FLIST().i(engine::MAXA));
                        REFUSED = true;
                        break;
                    }
                    F.FNA = F.FNA + 1;
                    F.FATSYM(F.FNA) = R.SPSYM(S);
                    IA = F.FNA;
                }
                F.FNAT(IA, K) = R.SPNAT(S);  // a symbol in two slots keeps the later count
            }
            if (REFUSED) break;
        }
        common::FCLOSE(io, IUSPF);
        if (!REFUSED) return;
        // Back to the prompt: what this attempt loaded is discarded.
        F.FNS = 0;
        F.FNA = 0;
    }
}

}  // namespace dialogue
