// loadsv.cpp: LOADSP, the merge of a species file into memory; SAVEQ and SAVESP,
// the save of a chosen subset in name order; NAMELT, that order.
//
// Nothing is lost on either side.  A load appends the file's species after those in
// memory and keeps every record read before a damaged one; a record that cannot be
// read leaves its row as it was.  A save writes only to a file the user named as
// new, or declared to be existing; each record goes to the disk as it is written, so
// that a write that fails is reported (and the file left without its end mark)
// instead of passing for a saved file.
#include "common/channel.h"
#include "common/dialog.h"
#include "common/format.h"
#include "common/line80.h"
#include "manager/manager.h"
#include "species/spfile.h"

namespace manager {

using common::FLIST;
using common::FNAME32;
using common::IUCON;
using common::WRITE;

void LOADSP(common::Channels& io, Memory& G)
{
    // 1., 2. An existing file, of either form.
    WRITE(io, IUCON, "(/' Please enter the name of the existing source file.')");
    FNAME32 LODNAM;
    int IUNF = 1;
    common::GETFIL(io, IUFIN, LODNAM, 2, IUNF);
    // 3.
    WRITE(io, IUCON, "(/' Getting species data file  ',A,'  PLEASE WAIT!')", FLIST().a(LODNAM));
    // 4. Record by record, while memory has room.
    for (;;) {
        if (G.NSPM == MAXSPM) {
            WRITE(io, IUCON, "(/' Using the first ',I3, ' species, the maximum allowed.')", FLIST().i(MAXSPM));
            break;
        }
        const int K = G.NSPM + 1;
        SPREC X = G.SP(K);
        const int RC = species::SPREAD(io, IUFIN, X, true);
        if (RC == common::RDEOF) break;
        if (RC != common::RDOK) {
            WRITE(io, IUCON, "(/' Error reading data file; probable cause is bad file.'/"
                             " /'          A common problem is TABs in formatted data files.'/"
                             " '          Try using the IBM Professional Editor or Personal'/"
                             " '          Editor to resave the data file without tabs.'/"
                             " '          If your file is an unformatted (.FRD) file, be sure'/"
                             " '          it was prepared with the SPECKIT on your system.'/"
                             " '          Read the file SPECIES.DOC for more details.'/)");
            break;
        }
        G.SP(K) = X;
        // 4.3. A name already in memory: the row is used for the next record.
        bool DUP = false;
        for (int M = 1; M <= G.NSPM && !DUP; ++M) DUP = G.SP(M).SPNAME == X.SPNAME;
        if (DUP) {
            WRITE(io, IUCON, "(' Duplicate species ',A,' not fetched.')", FLIST().a(X.SPNAME));
            continue;
        }
        // 4.4. No upper limit recorded: the table is taken as tabulated to 6000 K.
        G.NSPM = K;
        WRITE(io, IUCON, "(' ',A)", FLIST().a(X.SPNAME));
        if (G.SP(K).SPIHI == 0) G.SP(K).SPIHI = 60;
    }
    common::FCLOSE(io, IUFIN);
}

SaveResult SAVEQ(common::Channels& io, Memory& G)
{
    // 1.
    if (G.NSPM == 0) {
        WRITE(io, IUCON, "(/' No data on hand to save')");
        return NOTSAVED;
    }
    // 2.
    LISTSP(io, G);
    WRITE(io, IUCON, "(/' Type the species that you want to include', ' in your file, separated by commas. '/"
                     " ' When typing species above, be sure to use', ' EXACTLY the characters above.'/"
                     " ' Enter  *  to save all species above.', '  Just <return> to abort the save.'/)");
    // 3., 4., 5. The names, through as many lines as a trailing comma continues.
    arr1<int, MAXSPM> KSAVE{};
    bool ANY = false, CONT = false;
    common::LINE80 L;
    common::RDLINE(io, L);
    int P = 1;
    for (;;) {
        P = common::NXTITM(io, L, P, CONT);
        if (P == 0) break;  // the list is complete
        if (L(P) == '*') {  // every species; the rest of the line is not read
            for (int K = 1; K <= G.NSPM; ++K) KSAVE(K) = 1;
            ANY = true;
            break;
        }
        // A name: its first 8 characters; the first species of that name.
        const NAME8 NAME = common::CPYNAM(L, P);
        int K = 1;
        while (K <= G.NSPM && G.SP(K).SPNAME != NAME) ++K;
        if (K > G.NSPM) {
            WRITE(io, IUCON, "(/' Species ',A,' not found. Save aborted.'/)", FLIST().a(NAME));
            return NOTSAVED;
        }
        KSAVE(K) = 1;
        ANY = true;
        CONT = false;
        P = common::ENDITM(L, P);
        if (P == 0) break;  // the name ran through column 80
    }
    // 6. Nothing chosen (an empty line): no save.
    if (!ANY) return NOTSAVED;
    // 7., 8. The file: new, or one the user declares to exist.
    WRITE(io, IUCON, "(/' You must now specify the name of the saved file. ', ' Use the extent .FRD for'/"
                     " ' EQUIMIX Unformatted Data (fast-read) files.  The', ' usual extent for'/"
                     " ' formatted (more transportable) files is .DAT.')");
    FNAME32 SAVNAM;
    int IUNF = 1;
    common::GETFIL(io, IUFOUT, SAVNAM, 0, IUNF);
    return SAVESP(io, G, KSAVE, SAVNAM);
}

SaveResult SAVESP(common::Channels& io, const Memory& G, const arr1<int, MAXSPM>& KSAVE, const FNAME32& SAVNAM)
{
    // 1. The save list by insertion: each species goes before the first one listed
    //    whose name it sorts before, so that equal names keep their table order.
    arr1<int, MAXSPM> LIST{};
    int NL = 0;
    for (int I = 1; I <= G.NSPM; ++I) {
        if (KSAVE(I) != 1) continue;
        int POS = 1;
        while (POS <= NL && !NAMELT(G.SP(I).SPNAME, G.SP(LIST(POS)).SPNAME)) ++POS;
        for (int M = NL; M >= POS; --M) LIST(M + 1) = LIST(M);
        LIST(POS) = I;
        NL = NL + 1;
    }
    // 2., 3.
    WRITE(io, IUCON, "(/' Saving your file ',A,'  PLEASE WAIT!')", FLIST().a(SAVNAM));
    for (int M = 1; M <= NL; ++M) {
        const SPREC& R = G.SP(LIST(M));
        WRITE(io, IUCON, "(' ',A)", FLIST().a(R.SPNAME));
        if (species::SPWRITE(io, IUFOUT, R) != 0) {
            WRITE(io, IUCON, "(/' Write error: probably have broken file ',A/"
                             " ' Delete from the disk after you exit SPECKIT.')",
                  FLIST().a(SAVNAM));
            common::FCLOSE(io, IUFOUT);  // without its end mark
            return WRITEERR;
        }
    }
    // 4.
    common::FCLOSE(io, IUFOUT);
    WRITE(io, IUCON, "(/' Saved file ',A/)", FLIST().a(SAVNAM));
    return SAVED;
}

bool NAMELT(const NAME8& A, const NAME8& B)
{
    // Digits sort after blanks, upper-case letters and signs, and before lower-case
    // letters, so that a formula sorts by its elements first: H, HO, H2, H2O, He.
    auto DIGIT = [](char C) { return C >= '0' && C <= '9'; };
    auto LOWER = [](char C) { return C >= 'a' && C <= 'z'; };
    for (int I = 0; I < 8; ++I) {
        const char X = A[I], Y = B[I];
        if (X == Y) continue;
        if (DIGIT(X) == DIGIT(Y)) return (unsigned char)X < (unsigned char)Y;
        if (DIGIT(X)) return LOWER(Y);
        return !LOWER(X);
    }
    return false;
}

}  // namespace manager
