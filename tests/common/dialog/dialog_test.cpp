// The console questions and the file-name dialogue: the name check, YESNO and its
// hint counter, GETFIL's hint and warning, both programs' OPNFIL with every way back
// to a new name, and the end of input at each kind of read.
#include <gtest/gtest.h>

#include <string>

#include "common/channel.h"
#include "common/dialog.h"
#include "manager/opnfil.h"
#include "solver/dialogue/dialogue.h"
#include "tests/support/harness.h"

using namespace common;
using harness::CONRES;
using harness::CONRUN;
using harness::INDIR;
using harness::SCRATCH;

namespace {

const std::string FIX = "tests/common/dialog/fixtures/";

int COUNT(const std::string& S, const std::string& PART)
{
    int N = 0;
    for (size_t K = S.find(PART); K != std::string::npos; K = S.find(PART, K + 1)) ++N;
    return N;
}

const char ILLEGAL[] = "\n Illegal file name; try again.\n\n";

}  // namespace

// ---------------------------------------------------------------- CHKNAM

TEST(Chknam, NamesOfTheEdgeCases)
{
    struct CASE { const char* NAME; int IBAD; int IUNF; };
    const CASE CASES[] = {
        // legal, with the unformatted extension in any case, letter by letter
        {"A:\\WORK\\COMB.FRD", 0, 1}, {"comb.frd", 0, 1}, {"Comb.fRd", 0, 1},
        {"\\COMB.FRD", 0, 1}, {"A:COMB.FRD", 0, 1}, {"ABCDEFGH\\ABCDEFGH.FRD", 0, 1},
        {"COMB.FRD REST", 0, 1},  // a blank ends the scan
        // legal, formatted
        {"COMB.FR", 0, 0}, {"COMB.F", 0, 0}, {"COMB.DRF", 0, 0}, {"COMB.FRE", 0, 0},
        {"COMB.", 0, 0}, {"FRD", 0, 0}, {"COMB.DAT", 0, 0}, {"ABCDEFGH", 0, 0},
        {"", 0, 0}, {"A:", 0, 0}, {"\\", 0, 0}, {"A:\\", 0, 0},
        // illegal
        {"..\\X", 1, 0},      // "." and ".." have nothing before the dot
        {"COMB.FRDX", 1, 0},   // a fourth extension character
        {"B1:X", 1, 0},        // a colon not at position 2
        {".DAT", 1, 0},        // nothing before the dot
        {"A.B.C", 1, 0},       // two dots
        {"DIR.X\\F", 1, 0},    // a backslash after a dot
        {"ABCDEFGHI", 1, 0},   // nine base characters
        {"DIR\\ABCDEFGHI", 1, 0}, {"ABCDEFGHI\\X", 1, 0},
        {"X?Y", 1, 0}, {"X*", 1, 0}, {"X+", 1, 0}, {"X=", 1, 0}, {"X[", 1, 0},
        {"X]", 1, 0}, {"X`", 1, 0}, {"X\"", 1, 0}, {"X/Y", 1, 0}, {"X|", 1, 0},
        {"C.F?D", 1, 0},       // an illegal character in the extension
    };
    for (const CASE& C : CASES) {
        const FNAME32 N(C.NAME);
        int IBAD = -1, IUNF = -1;
        const CONRES R = CONRUN("", [&] { CHKNAM(harness::IO(), N, IBAD, IUNF); });
        EXPECT_EQ(IBAD, C.IBAD) << '"' << C.NAME << '"';
        if (C.IBAD == 0) {
            EXPECT_EQ(IUNF, C.IUNF) << '"' << C.NAME << '"';
        }
        EXPECT_EQ(R.OUT, C.IBAD ? ILLEGAL : "") << '"' << C.NAME << '"';
    }
}

TEST(Chknam, AllThirtyTwoPositions)
{
    // The scan runs to position 32 when there is no blank: 32 characters of a
    // legal shape pass; a ninth base character anywhere fails.
    const FNAME32 OK("ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\A.FRD");
    int IBAD, IUNF;
    CONRUN("", [&] { CHKNAM(harness::IO(), OK, IBAD, IUNF); });
    EXPECT_EQ(IBAD, 0);
    EXPECT_EQ(IUNF, 1);
    const FNAME32 LONG("ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGHI");  // cut to 32: legal
    CONRUN("", [&] { CHKNAM(harness::IO(), LONG, IBAD, IUNF); });
    EXPECT_EQ(IBAD, 0);
    EXPECT_EQ(IUNF, 0);
}

// ---------------------------------------------------------------- YESNO

TEST(Yesno, Answers)
{
    const std::string Q = "\n Is this an existing file? ";
    const std::string HINT = "\n <return> may be used for \"no\" \n\n";
    const std::string AGAIN = "\n Answer y or n! <return> may be used for \"n\"  \n";
    struct CASE { const char* IN; bool WANT; std::string OUT; };
    const CASE CASES[] = {
        {"y\n", true, Q}, {"Y\n", true, Q}, {"yes\n", true, Q}, {"Yo\n", true, Q},
        {"n\n", false, Q + HINT}, {"No\n", false, Q + HINT},
        {"\n", false, Q},        // <return>: no, and no hint
        {" y\n", false, Q},      // a leading blank is a <return>
        {"   \n", false, Q},
        {"x\ny\n", true, Q + AGAIN.substr(1) + Q},  // anything else: asked again
        {"?\n1\nn\n", false, Q + AGAIN.substr(1) + Q + AGAIN.substr(1) + Q + HINT},
        {"ok\n\n", false, Q + AGAIN.substr(1) + Q},
    };
    for (const CASE& C : CASES) {
        harness::RESETHINTS();
        bool YES = !C.WANT;
        const CONRES R = CONRUN(C.IN, [&] { YES = YESNO(harness::IO(), "Is this an existing file?"); });
        EXPECT_FALSE(R.ENDED) << C.IN;
        EXPECT_EQ(YES, C.WANT) << C.IN;
        EXPECT_EQ(R.OUT, C.OUT) << C.IN;
    }
}

TEST(Yesno, QuestionEndsAtItsFirstQuestionMark)
{
    const CONRES R = CONRUN("y\n", [] { YESNO(harness::IO(), "Print the JANNAF data?  (used in the run) ?x"); });
    EXPECT_EQ(R.OUT, "\n Print the JANNAF data? ");
}

TEST(Yesno, ReturnHintCounter)
{
    harness::RESETHINTS();
    const std::string HINT = "<return> may be used for \"no\"";
    // Six explicit n's: the hint five times.  After a <return>, the hint again.
    const CONRES R = CONRUN("n\nn\nn\nn\nn\nn\n", [] { for (int K = 0; K < 6; ++K) YESNO(harness::IO(), "Q?"); });
    EXPECT_EQ(COUNT(R.OUT, HINT), 5);
    EXPECT_EQ(COUNT(CONRUN("N\n", [] { YESNO(harness::IO(), "Q?"); }).OUT, HINT), 0);  // the counter lives on
    EXPECT_EQ(COUNT(CONRUN("y\n", [] { YESNO(harness::IO(), "Q?"); }).OUT, HINT), 0);  // y leaves it alone
    EXPECT_EQ(COUNT(CONRUN("n\n", [] { YESNO(harness::IO(), "Q?"); }).OUT, HINT), 0);
    EXPECT_EQ(COUNT(CONRUN("\nn\nn\n", [] { for (int K = 0; K < 3; ++K) YESNO(harness::IO(), "Q?"); }).OUT, HINT), 2);
    EXPECT_EQ(COUNT(CONRUN(" y\nn\n", [] { for (int K = 0; K < 2; ++K) YESNO(harness::IO(), "Q?"); }).OUT, HINT), 1);
    // An answer refused ("Answer y or n!") neither counts nor resets.
    harness::RESETHINTS();
    const CONRES S = CONRUN("n\nn\nn\nn\nx\nn\nn\n", [] { for (int K = 0; K < 6; ++K) YESNO(harness::IO(), "Q?"); });
    EXPECT_EQ(COUNT(S.OUT, HINT), 5);
}

// ---------------------------------------------------------------- GETFIL

TEST(Getfil, HintOnFirstFiveCallsWarningOnEvery)
{
    SCRATCH D;
    D.put("COMB.DAT", "x\n");
    INDIR W(D.DIR);
    harness::RESETHINTS();
    harness::IO().opnfil = manager::OPNFSK;
    const std::string HINT = " The drive and path may be included in the file name.\n";
    const std::string WARN = "\n WARNING!  Be sure that a disk on which you want to write is in its drive\n"
                             " BEFORE you give the file name.  If you get an error message attempting\n"
                             " to write, do NOT change disks because MS-DOS will destroy the new disk\n"
                             " directory!  Instead, Abort, or use ctrl-c to go to DOS and start over.\n\n"
                             " File name? ";
    for (int CALL = 1; CALL <= 7; ++CALL) {
        FNAME32 FN;
        int IUNF = 0;
        const CONRES R = CONRUN("COMB.DAT\n", [&] { GETFIL(harness::IO(), 8, FN, 2, IUNF); });
        EXPECT_EQ(R.OUT, (CALL <= 5 ? HINT : "") + WARN) << "call " << CALL;
        EXPECT_TRUE(FISOPEN(harness::IO(), 8));
        FCLOSE(harness::IO(), 8);
    }
}

// ---------------------------------------------------------------- the dialogues

// Each case: a routine with its arguments, the answers in <NAME>.in, the console in
// <NAME>.out; then the name and form it returned, and what the file holds once a
// line has been written on it (if it is written) and it has been closed.  The
// directory holds COMB.DAT, COMB.FRD and Data/two.dat.
struct DCASE {
    const char* NAME;
    char PROG;           // 'E' EQUIMIX's OPNFIL, 'S' SPECKIT's
    bool GETFIL;         // through GETFIL, else OPNFIL with FIRST
    int UNIT, ISTAT, IUNF;
    const char* FIRST;
    const char* WANTNAME;  // FNAME on return, trimmed
    int WANTUNF;
    const char* HOST;      // the host file opened ...
    const char* WANTDATA;  // ... and its contents afterwards
};

const char TEXTDAT[] = "species text\r\n";
const char FRDDAT[] = "\x4B\x82";

const DCASE DCASES[] = {
    // A missing old file; an illegal re-entry; another case of an existing name.
    {"opn_old_missing", 'S', false, 8, 2, 0, "NOFILE.DAT", "comb.dat", 0, "COMB.DAT", TEXTDAT},
    // A new-file request for an existing name, in any case: never overwritten.
    {"opn_new_exists", 'S', false, 9, 1, 0, "COMB.DAT", "NEW.DAT", 0, "NEW.DAT", "line\n"},
    // ... and answering that it exists opens it as old (read: left as it is).
    {"opn_new_exists_old", 'S', false, 8, 1, 0, "Comb.Dat", "COMB.DAT", 0, "COMB.DAT", TEXTDAT},
    // ... or, for the file to be written, emptied and written.
    {"opn_new_exists_write", 'S', false, 9, 1, 0, "comb.dat", "COMB.DAT", 0, "COMB.DAT", "line\n"},
    // EQUIMIX: a species file name of the unformatted form where a text file was
    // asked: "Are you trying to read species data?" yes opens it unformatted ...
    {"opn_eq_species_yes", 'E', false, 9, 2, 0, "NONE.DAT", "comb.frd", 1, "COMB.FRD", FRDDAT},
    // ... no refuses the extension and asks again.
    {"opn_eq_species_no", 'E', false, 9, 2, 0, "NONE.DAT", "COMB.DAT", 0, "COMB.DAT", TEXTDAT},
    // The saved output named .FRD: written as text all the same.
    {"opn_eq_saved_frd", 'E', false, 8, 1, 0, "COMB.DAT", "OUT.FRD", 0, "OUT.FRD", "line\n"},
    // SPECKIT never asks about species data.
    {"opn_sk_frd", 'S', false, 8, 2, 0, "NONE.DAT", "comb.frd", 1, "COMB.FRD", FRDDAT},
    // SPECKIT saving unformatted: signature, the line's bytes are not text, end byte.
    {"opn_sk_save_frd", 'S', false, 9, 1, 1, "comb.frd", "NEW.FRD", 1, "NEW.FRD", FRDDAT},
    // Names that name nothing never open: blank, "\", "A:".
    {"getfil_nothing", 'S', true, 8, 0, 1, "", "A:\\DATA\\TWO.DAT", 0, "Data/two.dat", "two\n"},
    // The unformatted extension refused, an illegal name, a refused o/n answer.
    {"getfil_frd_refused", 'E', true, 8, 0, 0, "", "SAVE.TXT", 0, "SAVE.TXT", "line\n"},
    // A new file in a missing directory cannot be created.
    {"getfil_missing_dir", 'E', true, 10, 1, 0, "", "MON.TXT", 0, "MON.TXT", "line\n"},
    // A name typed longer than 32 characters keeps its first 32 (here blanks).
    {"getfil_long", 'S', true, 8, 2, 0, "", "COMB.DAT", 0, "COMB.DAT", TEXTDAT},
    // Either form allowed: the name decides.
    {"getfil_either", 'S', true, 8, 2, 1, "", "Comb.fRd", 1, "COMB.FRD", FRDDAT},
};

TEST(Opnfil, Dialogues)
{
    for (const DCASE& C : DCASES) {
        SCRATCH D;
        D.put("COMB.DAT", TEXTDAT);
        D.put("COMB.FRD", FRDDAT);
        D.put("Data/two.dat", "two\n");
        INDIR W(D.DIR);
        harness::RESETHINTS();
        harness::IO().opnfil = C.PROG == 'E' ? dialogue::opnfil_equimix : manager::OPNFSK;
        FNAME32 FN(C.FIRST);
        int ISTAT = C.ISTAT, IUNF = C.IUNF;
        const std::string IN = harness::READFILE(harness::SRCPATH(FIX + C.NAME + ".in"));
        const CONRES R = CONRUN(IN, [&] {
            if (C.GETFIL) GETFIL(harness::IO(), C.UNIT, FN, C.ISTAT, IUNF);
            else OPNFIL(harness::IO(), C.UNIT, FN, ISTAT, IUNF);
        });
        EXPECT_FALSE(R.ENDED) << C.NAME;
        EXPECT_TRUE(harness::MATCHES(R.OUT, FIX + C.NAME + ".out")) << C.NAME;
        EXPECT_EQ(FN.trimmed(), C.WANTNAME) << C.NAME;
        EXPECT_EQ(IUNF, C.WANTUNF) << C.NAME;
        ASSERT_TRUE(FISOPEN(harness::IO(), C.UNIT)) << C.NAME;
        EXPECT_EQ(FUNFORM(harness::IO(), C.UNIT), C.WANTUNF == 1) << C.NAME;
        PUTTEXT(harness::IO(), C.UNIT, "line", 4);  // a text channel open for reading ignores it
        ENDREC(harness::IO(), C.UNIT);
        FCLOSE(harness::IO(), C.UNIT);
        EXPECT_EQ(D.get(C.HOST), C.WANTDATA) << C.NAME;
        // Nothing that existed was overwritten, and nothing but the file was made.
        if (std::string(C.HOST) != "COMB.DAT") {
            EXPECT_EQ(D.get("COMB.DAT"), TEXTDAT) << C.NAME;
        }
        if (std::string(C.HOST) != "COMB.FRD") {
            EXPECT_EQ(D.get("COMB.FRD"), FRDDAT) << C.NAME;
        }
        int N = 0;
        for (const auto& E : harness::fs::recursive_directory_iterator(D.DIR)) N += E.is_regular_file();
        const bool MADE = !(std::string(C.HOST) == "COMB.DAT" || std::string(C.HOST) == "COMB.FRD" ||
                            std::string(C.HOST) == "Data/two.dat");
        EXPECT_EQ(N, MADE ? 4 : 3) << C.NAME;
    }
}

// ---------------------------------------------------------------- end of input

// The end of input at each kind of read ends the routine at once; what the
// program entry then does (every file closed and kept) is what CONRUN does.
TEST(EndOfInput, EveryKindOfRead)
{
    struct CASE { const char* WHAT; char PROG; int ISTAT; int IUNF; const char* IN; };
    const CASE CASES[] = {
        {"GETFIL's file name", 'E', 0, 0, ""},
        {"GETFIL's file name after an illegal one", 'E', 0, 0, "X?\n"},
        {"GETFIL's file name after FRD refused", 'E', 0, 0, "X.FRD\n"},
        {"GETFIL's old or new", 'E', 0, 0, "X.DAT\n"},
        {"GETFIL's old or new after a refused answer", 'E', 0, 0, "X.DAT\nq\n"},
        {"OPNFIL's re-entered name", 'E', 2, 0, "X.DAT\n"},
        {"OPNFIL's re-entered name after an illegal one", 'S', 2, 0, "X.DAT\nA.B.C\n"},
        {"OPNFIL's existing-file question", 'S', 2, 0, "X.DAT\nY.DAT\n"},
        {"OPNFIL's species-data question", 'E', 2, 0, "X.DAT\nY.FRD\n"},
        {"YESNO asked again", 'S', 2, 0, "X.DAT\nY.DAT\nmaybe\n"},
    };
    for (const CASE& C : CASES) {
        SCRATCH D;
        INDIR W(D.DIR);
        harness::RESETHINTS();
        harness::IO().opnfil = C.PROG == 'E' ? dialogue::opnfil_equimix : manager::OPNFSK;
        // A file being written when the input ends.
        ASSERT_EQ(FOPEN(harness::IO(), 10, "MON.TXT", 7, true, false, true), 0);
        PUTTEXT(harness::IO(), 10, "monitor", 7);
        ENDREC(harness::IO(), 10);
        FNAME32 FN;
        int IUNF = C.IUNF;
        bool RETURNED = false;
        const CONRES R = CONRUN(C.IN, [&] {
            GETFIL(harness::IO(), 8, FN, C.ISTAT, IUNF);
            RETURNED = true;
        });
        EXPECT_TRUE(R.ENDED) << C.WHAT;
        EXPECT_FALSE(RETURNED) << C.WHAT;
        EXPECT_FALSE(FISOPEN(harness::IO(), 10)) << C.WHAT;
        EXPECT_FALSE(FISOPEN(harness::IO(), 8)) << C.WHAT;
        EXPECT_EQ(D.get("MON.TXT"), "monitor\n") << C.WHAT;
    }
    // YESNO alone, and a pause.
    EXPECT_TRUE(CONRUN("", [] { YESNO(harness::IO(), "Q?"); }).ENDED);
    EXPECT_TRUE(CONRUN("what\n", [] { YESNO(harness::IO(), "Q?"); }).ENDED);
    EXPECT_TRUE(CONRUN("", [] { PAUSE(harness::IO(), "P"); }).ENDED);
}
