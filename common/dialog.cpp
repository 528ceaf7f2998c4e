// dialog.cpp: YESNO, GETFIL, CHKNAM and the shared core of both programs' OPNFIL.
//
// Every prompt and message goes to the console channel, whatever channel the file is
// opened on; every answer is read from it.  The two hint counters are 16-bit and
// live as long as the program.
#include "common/dialog.h"

#include <cstdint>
#include <cstring>

#include "common/channel.h"
#include "common/format.h"

namespace common {

namespace {

// The upper-case letters of the unformatted extension, the lower-case letters, then
// the ten characters that may not appear in a name.
const char NAMTAB[] = "FRDfrd*+=[]`\"?/|";
constexpr int NEXTL = 3;  // letters of the extension

// A file the host refused to make or open (no permission, a read-only device): the
// name is fine and the file is there to be had, so "Unable to find" would mislead.
void refused(Channels& io, const FNAME32& FNAME, bool FORWRITE)
{
    if (FORWRITE) WRITE(io, IUCON, "(/' Unable to open for writing a file named ',A)", FLIST().a(FNAME));
    else WRITE(io, IUCON, "(/' Unable to open for reading a file named ',A)", FLIST().a(FNAME));
    WRITE(io, IUCON, "(' The system says: ',A)", FLIST().a(std::strerror(io.operr)));
}

}  // namespace

void OPNFIL(Channels& io, int IUNIT, FNAME32& FNAME, int& ISTAT, int& IUNF)
{
    if (io.opnfil) io.opnfil(io, IUNIT, FNAME, ISTAT, IUNF);
    else opnfil_core(io, IUNIT, FNAME, ISTAT, IUNF, false, false, false);
}

bool YESNO(Channels& io, const char* QUESTION)
{
    // 1. The question up to and including its first '?', then one blank.
    char BUF[80];
    int N = 0;
    for (int K = 0; K < 79 && QUESTION[K] != '\0'; ++K) {
        BUF[N++] = QUESTION[K];
        if (QUESTION[K] == '?') break;
    }
    BUF[N++] = ' ';
    for (;;) {
        // 2. Show it on a new line after a blank, and leave the cursor there (one
        // record of the whole text, not a WRITE of each character).
        WRITE(io, IUCON, "(/' ',A$)", FLIST().a(BUF, N));
        // 3. Only the first character of the answer counts.
        char ANS = ' ';
        READF(io, IUCON, "(A)", RLIST().a(&ANS, 1));
        if (ANS == 'Y' || ANS == 'y') return true;  // 4.
        if (ANS == 'N' || ANS == 'n') {             // 5.
            if (io.nhint < 5) WRITE(io, IUCON, "(/' <return> may be used for \"no\" '/)");
            io.nhint = (std::int16_t)(io.nhint + 1);
            return false;
        }
        if (ANS == ' ') {  // 6. the user just pressed <return>
            io.nhint = 0;
            return false;
        }
        WRITE(io, IUCON, "(' Answer y or n! <return> may be used for \"n\"  ')");  // 7.
    }
}

void CHKNAM(Channels& io, const FNAME32& FNAME, int& IBAD, int& IUNF)
{
    int NBASE = 0;  // characters of the current path component before a dot
    int NEXT = 0;   // 0 no dot yet; after the dot 1 + extension characters read
    IUNF = 1;
    for (int I = 1; I <= FNAME32::size(); ++I) {
        const char C = FNAME[I - 1];
        bool BAD = false;
        if (C == '\\') {         // 1. a new path component; none after a dot
            BAD = NEXT > 0;
            NBASE = 0;
        } else if (C == ' ') {   // 2. the end of the name
            break;
        } else if (C == ':') {   // 3. only after a drive letter
            BAD = I != 2;
            NBASE = 0;
        } else if (C == '.') {   // 4. one dot, after at least one character
            BAD = NBASE == 0 || NEXT > 0;
            NEXT = 1;
        } else {                 // 5.
            for (int K = 2 * NEXTL; NAMTAB[K] != '\0'; ++K)
                if (C == NAMTAB[K]) BAD = true;
            if (!BAD && NEXT == 0) {
                if (NBASE == 8) BAD = true;
                else ++NBASE;
            } else if (!BAD) {
                if (NEXT == 4) {
                    BAD = true;
                } else {
                    if (IUNF == 1)
                        IUNF = (C == NAMTAB[NEXT - 1] || C == NAMTAB[NEXT - 1 + NEXTL]) ? 1 : 0;
                    ++NEXT;
                }
            }
        }
        if (BAD) {
            WRITE(io, IUCON, "(/' Illegal file name; try again.'/)");
            IBAD = 1;
            IUNF = 0;
            return;
        }
    }
    if (NEXT != 4) IUNF = 0;  // the extension is exactly three characters
    IBAD = 0;
}

void GETFIL(Channels& io, int IUNIT, FNAME32& FNAME, int ISTAT, int& IUNF)
{
    // 1., 2. The hint on the first five calls; the warning on every call.
    if (io.npath < 5) WRITE(io, IUCON, "(' The drive and path may be included', ' in the file name.')");
    io.npath = (std::int16_t)(io.npath + 1);
    WRITE(io, IUCON, "(/' WARNING!  Be sure that a disk on which you want', ' to write is in its drive'/"
                 " ' BEFORE you give the file name.  If you get an', ' error message attempting'/"
                 " ' to write, do NOT change disks because MS-DOS', ' will destroy the new disk'/"
                 " ' directory!  Instead, Abort, or use ctrl-c to', ' go to DOS and start over.'/)");
    const int IUNF0 = IUNF;
    for (;;) {
        // 3. The name.
        WRITE(io, IUCON, "(' File name? '$)");
        if (READF(io, IUCON, "(A)", RLIST().a(FNAME)) != RDOK) continue;
        // 4. Its check.
        int IBAD, IEXT;
        CHKNAM(io, FNAME, IBAD, IEXT);
        if (IBAD == 1) continue;
        // 5. The form.
        if (IUNF0 == 0 && IEXT == 1) {
            WRITE(io, IUCON, "(' The extent may not be FRD')");
            continue;
        }
        IUNF = IEXT;
        break;
    }
    // 6. The status.
    int KSTAT = ISTAT == 1 ? 1 : 2;
    if (ISTAT == 0) {
        for (;;) {
            WRITE(io, IUCON, "(' Is this an OLD file or a NEW file (o/n)? '$)");
            char ANS = ' ';
            if (READF(io, IUCON, "(A)", RLIST().a(&ANS, 1)) != RDOK) continue;
            if (ANS == 'O' || ANS == 'o') { KSTAT = 0; break; }
            if (ANS == 'N' || ANS == 'n') { KSTAT = 1; break; }
        }
    }
    // 7.
    OPNFIL(io, IUNIT, FNAME, KSTAT, IUNF);
}

void opnfil_core(Channels& io, int IUNIT, FNAME32& FNAME, int& ISTAT, int& IUNF, bool SPASK, bool FORWRITE,
            bool TEXTONLY)
{
    for (;;) {
        const int IUNF0 = IUNF;  // 1.
        const bool UNF = IUNF == 1 && !TEXTONLY;
        if (ISTAT == 1) {  // 2. new: never over an existing file, whatever its case
            if (FEXIST(FNAME.C, FNAME32::size())) {
                WRITE(io, IUCON, "(/' A file already exists with the name ',A)", FLIST().a(FNAME));
            } else if (const int RC = FOPEN(io, IUNIT, FNAME.C, FNAME32::size(), true, UNF, true); RC == 0) {
                if (TEXTONLY) IUNF = 0;
                return;
            } else if (RC == 2) {
                refused(io, FNAME, true);
            } else {
                // A name that names nothing, or a missing directory.
                WRITE(io, IUCON, "(/' Unable to find a file named ',A)", FLIST().a(FNAME));
            }
        } else if (FOPENED(io, FNAME.C, FNAME32::size(), IUNIT) != 0) {
            // 3. existing, but open on another channel of this program (the saved
            // output, say, named again for the monitor): two channels writing one
            // file would mix their records, and opening it again would empty it.
            WRITE(io, IUCON, "(/' A file already in use by this program has the name ',A)", FLIST().a(FNAME));
        } else {  // 3. existing
            if (const int RC = FOPEN(io, IUNIT, FNAME.C, FNAME32::size(), false, UNF, FORWRITE); RC == 0) {
                if (TEXTONLY) IUNF = 0;
                return;
            } else if (RC == 2) {
                refused(io, FNAME, FORWRITE);
            } else {
                WRITE(io, IUCON, "(/' Unable to find a file named ',A)", FLIST().a(FNAME));
            }
        }
        for (;;) {
            // 4. Another name, until a legal one.
            int IBAD = 1;
            while (IBAD == 1) {
                WRITE(io, IUCON, "(' Reenter the file name: '$)");
                if (READF(io, IUCON, "(A)", RLIST().a(FNAME)) != RDOK) continue;
                CHKNAM(io, FNAME, IBAD, IUNF);
            }
            // 5. A name of the unformatted form where a text file was wanted.
            if (SPASK && IUNF0 == 0 && IUNF == 1) {
                if (YESNO(io, "Are you trying to read species data?")) break;  // status unchanged
                WRITE(io, IUCON, "(' The extent may not be .FRD')");
                continue;
            }
            // 6.
            ISTAT = YESNO(io, "Is this an existing file?") ? 0 : 1;
            break;
        }
    }
}

}  // namespace common
