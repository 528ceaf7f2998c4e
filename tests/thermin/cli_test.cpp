// cli_test.cpp: THERMIN's command line: usage, the errors of bad data and bad
// requests (each with a non-zero status and no output written), malformed lines of
// both input forms named by their line numbers, the output forms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

#include "common/versn.h"
#include "tests/thermin/th.h"

using namespace thtest;

namespace {

// Splits at line feeds and drops them, so line N of the file is element N-1 and a carriage return,
// if there is one, stays in the text. A final line feed adds no empty last element.
std::vector<std::string> LINES(const std::string& TEXT)
{
    std::vector<std::string> V;
    std::istringstream S(TEXT);
    std::string L;
    while (std::getline(S, L)) V.push_back(L);
    return V;
}

// Undoes LINES, ending each line with a line feed even if the last one had none. A given N keeps
// the first N lines, which cuts a fixture short; the default npos keeps them all, and an N beyond
// the size does no harm.
std::string JOIN(const std::vector<std::string>& V, size_t N = std::string::npos)
{
    std::string S;
    for (size_t K = 0; K < V.size() && K < N; ++K) S += V[K] + "\n";
    return S;
}

}  // namespace

// Usage errors end with status 2, while the faults in data or request tested further down end with
// 1. A script can tell the two apart, so a new message must go in the table that has its status.
TEST(Cli, HelpAndUsageErrors)
{
    const THRES H = THRUN({"--help"});
    EXPECT_EQ(H.STATUS, 0);
    EXPECT_NE(H.OUT.find("Usage: thermin"), std::string::npos);
    EXPECT_NE(H.OUT.find("FRD (any case)"), std::string::npos);
    EXPECT_NE(H.OUT.find("thermin --list [PATTERN] -i DATA"), std::string::npos);
    EXPECT_NE(H.OUT.find("README.md"), std::string::npos);
    const THRES V = THRUN({"--version"});
    EXPECT_EQ(V.STATUS, 0);
    EXPECT_EQ(V.OUT, "THERMIN v 3.30  IBM-PC\n");
    // The 14 characters are v 3.30, two spaces and IBM-PC. A version text of another length needs
    // this count changed as well as the literal above.
    EXPECT_EQ(V.OUT, "THERMIN " + std::string(common::VERSN, 14) + "\n");  // the programs' version

    struct UCASE { std::vector<std::string> ARGS; const char* MSG; };
    const std::string INP = FIXPATH("small.inp");
    // The order of the checks shows here: the second case lacks both output and species, yet the
    // missing output is what must be reported. Density -1 gets the same message as a density with
    // no value at all.
    const UCASE CASES[] = {
        {{"X.DAT", "Ar"}, "no polynomial data"},
        {{"-i", INP}, "no output file"},
        {{"-i", INP, "X.DAT"}, "no species"},
        {{"-i", INP, "--bogus", "X.DAT", "Ar"}, "unknown option --bogus"},
        {{"-i"}, "needs a value"},
        {{"-i", INP, "--pref", "psi", "X.DAT", "Ar"}, "--pref takes bar or atm"},
        {{"-i", INP, "--format", "json", "X.DAT", "Ar"}, "--format takes nasa or chemkin"},
        {{"-i", INP, "--density", "H2O(L)", "X.DAT", "H2O(L)"}, "--density takes SPECIES=RHO"},
        {{"-i", INP, "--density", "H2O(L)=-1", "X.DAT", "H2O(L)"}, "--density takes SPECIES=RHO"},
        {{"-i", INP, "--density", "AL2O3(L)=3", "X.DAT", "Ar"}, "which is not written"},
        {{"-i", INP, "X.DAT", "Ar="}, "an empty new name"},
        {{"--list", "A*", "B*", "-i", INP}, "--list takes one PATTERN, not B* too"},
        {{"--list", "A*", "-i", INP, "-d", FIXPATH("dens.tsv")}, "--list takes only a PATTERN, -i and --format"},
        {{"--list", "A*", "-i", INP, "--pref", "atm"}, "--list takes only a PATTERN, -i and --format"},
        {{"--list", "A*"}, "no polynomial data"},
    };
    for (const UCASE& C : CASES) {
        harness::SCRATCH D;
        // W is declared after D and so destroyed before it: the old current directory is back
        // before the scratch directory is removed. A fresh directory per case also means an X.DAT
        // found below can come from this run alone.
        harness::INDIR W(D.DIR);
        const THRES R = THRUN(C.ARGS);
        EXPECT_EQ(R.STATUS, 2) << C.MSG;
        EXPECT_NE(R.ERR.find(C.MSG), std::string::npos) << R.ERR;
        EXPECT_FALSE(D.exists("X.DAT")) << C.MSG;
    }
}

// These command lines are well formed; what fails is the data, a name or a file. Hence status 1,
// and the output file must not exist even when part of the request, such as Ar before Xe, could
// have been met.
TEST(Cli, BadRequestsWriteNothing)
{
    struct ECASE { std::vector<std::string> ARGS; const char* MSG; };
    const std::string INP = FIXPATH("small.inp"), CK = FIXPATH("small.thermo");
    // The nothere files and nodir are relative names looked up in a new, empty scratch directory,
    // so they are sure to be absent. ARGONGAS1 has nine characters, one over the limit. In the
    // case e-=Ar the clash comes from the renaming, as the data hold a single Ar.
    const ECASE CASES[] = {
        {{"-i", INP, "X.DAT", "Ar", "Xe"}, "unknown species Xe"},
        {{"-i", INP, "X.DAT", "AR"}, "names differing in case: Ar"},
        {{"-i", INP, "X.DAT", "H2O(L)"}, "is condensed and has no density"},
        {{"-i", INP, "--density", "Ar=1", "X.DAT", "Ar"}, "is a gas"},
        {{"-i", CK, "X.DAT", "BIG"}, "more than six atom types"},
        {{"-i", INP, "X.DAT", "Ar=ARGONGAS1"}, "longer than 8"},
        {{"-i", INP, "X.DAT", "Ar", "e-=Ar"}, "two species named Ar"},
        {{"-i", INP, "X.DAT", "B2H6(L)"}, "no temperature intervals"},
        {{"-i", "nothere.inp", "X.DAT", "Ar"}, "cannot read the polynomial data nothere.inp"},
        {{"-i", INP, "-d", "nothere.tsv", "X.DAT", "Ar"}, "cannot read the densities table"},
        {{"-i", INP, "nodir/X.DAT", "Ar"}, "no directory nodir"},
        {{"-i", INP, INP, "Ar"}, "is one of the input files"},
    };
    for (const ECASE& C : CASES) {
        harness::SCRATCH D;
        harness::INDIR W(D.DIR);
        const THRES R = THRUN(C.ARGS);
        EXPECT_EQ(R.STATUS, 1) << C.MSG;
        EXPECT_NE(R.ERR.find(C.MSG), std::string::npos) << R.ERR;
        // With start position 0, rfind can match at the very beginning and nowhere else, so this
        // tests that the message starts with the program's name.
        EXPECT_EQ(R.ERR.rfind("thermin: ", 0), 0u) << R.ERR;
        EXPECT_FALSE(D.exists("X.DAT")) << C.MSG;
    }
}

TEST(Cli, MalformedLinesAreNamedByTheirNumber)
{
    // Each case spoils one line of a good fixture: the LINE-th line, text written from
    // column COL.  TRUNC: the file instead ends after that many lines.
    struct MCASE { const char* FIX; int LINE, COL; const char* TEXT; const char* MSG; };
    // LINE and COL count from 1, as the messages do. Most cases make a field unreadable, but
    // 1100.000 and 1200.000 are proper numbers that break a rule between temperatures: an interval
    // must continue the one before, and the common temperature must lie inside the range.
    const MCASE CASES[] = {
        {"small.inp", 3, 1, "  two hundred", "four temperatures"},
        {"small.inp", 5, 1, " X", "number of temperature intervals"},
        {"small.inp", 15, 1, " ", "species name in column 1"},
        {"small.inp", 16, 13, "1.0X", "atom count in columns 13-18"},
        {"small.inp", 16, 53, "   39.9X80000", "molal mass"},
        {"small.inp", 17, 1, "   200.0.0 ", "temperature range"},
        {"small.inp", 18, 33, " 2.500000000Q+00", "coefficient 3"},
        {"small.inp", 19, 49, "-7.4537500#0D+02", "integration constants"},
        {"small.inp", 20, 1, "   1100.000", "does not continue"},
        {"small.inp", 20, 23, "9", "number of coefficients"},
        {"small.thermo", 4, 1, "   300.000  abc", "common temperatures"},
        {"small.thermo", 5, 45, "X", "phase G, S, L or C"},
        {"small.thermo", 5, 27, "1X", "atom count in columns 27-29"},
        {"small.thermo", 6, 80, "7", "line 2 of an entry"},
        {"small.thermo", 7, 16, "0.0000000#E+00", "coefficient in columns 16-30"},
        {"small.thermo", 9, 46, "  1200.000", "Tlow < Tcommon < Thigh"},
        {"small.thermo", 14, 80, " ", "line 1 of an entry"},
        {"small.thermo", 27, 29, "x", "pairs of atom symbol and count"},
    };
    for (const MCASE& C : CASES) {
        std::vector<std::string> V = LINES(harness::READFILE(FIXPATH(C.FIX)));
        // L is a reference into V, so the edits below change the text that JOIN writes out, and L
        // later serves as the spoiled line expected in the message. V must not grow or shrink
        // while L is in use.
        std::string& L = V[C.LINE - 1];
        // A line shorter than the end of the new text is padded with blanks first. Without this,
        // replace would throw when COL lies beyond the end of the line. For COL 80 and a
        // one-character text the line must reach 80 characters.
        if ((int)L.size() < C.COL - 1 + (int)std::strlen(C.TEXT))
            L.resize(C.COL - 1 + std::strlen(C.TEXT), ' ');
        // As many characters are removed as are written, so the columns after them do not move and
        // no second field is spoiled. For COL 13 and 1.0X, columns 13 to 16 are overwritten.
        L.replace(C.COL - 1, std::strlen(C.TEXT), C.TEXT);
        harness::SCRATCH D;
        D.put(C.FIX, JOIN(V));
        harness::INDIR W(D.DIR);
        // The two fixtures spell argon differently. Asking for the right spelling keeps the
        // request valid, so the spoiled line is the one fault of the run.
        const char* SP = std::string(C.FIX) == "small.inp" ? "Ar" : "AR";
        const THRES R = THRUN({"-i", C.FIX, "X.DAT", SP});
        const std::string WANT = std::string(C.FIX) + ":" + std::to_string(C.LINE) + ": unreadable line";
        EXPECT_EQ(R.STATUS, 1) << C.FIX << " " << C.LINE;
        EXPECT_NE(R.ERR.find(WANT), std::string::npos) << R.ERR;
        EXPECT_NE(R.ERR.find(C.MSG), std::string::npos) << R.ERR;
        // The whole line must be quoted, with the blanks added by the padding above.
        EXPECT_NE(R.ERR.find(L), std::string::npos) << "the line is shown";
        EXPECT_FALSE(D.exists("X.DAT"));
    }
    // The end of the file inside an entry, in each form.
    for (const char* FIX : {"small.inp", "small.thermo"}) {
        harness::SCRATCH D;
        // Ten lines stop part way through an entry in both fixtures. The number reported is that
        // of the last line present, so the 10 here and the 10 in the message below must change
        // together.
        D.put(FIX, JOIN(LINES(harness::READFILE(FIXPATH(FIX))), 10));
        harness::INDIR W(D.DIR);
        const THRES R = THRUN({"-i", FIX, "X.DAT", "Ar"});
        EXPECT_EQ(R.STATUS, 1);
        EXPECT_NE(R.ERR.find(std::string(FIX) + ":10: the file ends inside an entry"), std::string::npos)
            << R.ERR;
    }
    // A densities table: a density that is not a number, or not positive.
    for (const char* BAD : {"H2O(L)\tabc\n", "H2O(L)\t-1\n", "H2O(L) 1.0 2.0\n"}) {
        harness::SCRATCH D;
        // The comment line comes first, so the bad line is number 2 in the message: comments count
        // as lines. The last of the three texts fails for having a third field, though both its
        // numbers are good.
        D.put("d.tsv", std::string("# name density\n") + BAD);
        harness::INDIR W(D.DIR);
        const THRES R = THRUN({"-i", FIXPATH("small.inp"), "-d", "d.tsv", "X.DAT", "H2O(L)"});
        EXPECT_EQ(R.STATUS, 1);
        EXPECT_NE(R.ERR.find("d.tsv:2: unreadable line"), std::string::npos) << R.ERR;
        EXPECT_FALSE(D.exists("X.DAT"));
    }
    // Neither form.
    harness::SCRATCH D;
    D.put("odd.txt", "hello\n");
    harness::INDIR W(D.DIR);
    const THRES R = THRUN({"-i", "odd.txt", "X.DAT", "Ar"});
    EXPECT_EQ(R.STATUS, 1);
    EXPECT_NE(R.ERR.find("neither NASA-Glenn nor CHEMKIN"), std::string::npos) << R.ERR;
}

TEST(Cli, OutputFormFollowsTheExtension)
{
    // All the runs share this directory, so the output names must differ by more than letter case:
    // a run is refused when a file exists whose name differs from its output in case alone.
    harness::SCRATCH D;
    harness::INDIR W(D.DIR);
    // FRD in any case: the fast-read form, 548 bytes for one species.
    for (const char* F : {"ONE.FRD", "two.frd", "Six.Frd"}) {
        const THRES R = THRUN({"-i", FIXPATH("small.inp"), F, "Ar"});
        ASSERT_EQ(R.STATUS, 0) << R.ERR;
        const std::string B = D.get(F);
        // An assertion that stops the test, because back() below must not be called on an empty
        // string, which is what get returns for a missing file.
        ASSERT_EQ(B.size(), 548u) << F;
        EXPECT_EQ((unsigned char)B[0], 0x4B);
        // The cast matters where char is signed: 0x82 would then be -126 and never equal 130.
        EXPECT_EQ((unsigned char)B.back(), 0x82);
    }
    // Any other name: 13 lines of 80 columns, CR LF.
    for (const char* F : {"ONE.DAT", "three.txt", "FOUR"}) {
        const THRES R = THRUN({"-i", FIXPATH("small.inp"), F, "Ar"});
        ASSERT_EQ(R.STATUS, 0) << R.ERR;
        // 80 columns with CR and LF make 82 bytes a line, so 13 lines are 1066 bytes.
        EXPECT_EQ(D.get(F).size(), 13u * 82u) << F;
    }
    // The summary names each species and its tabulated range.
    const THRES R = THRUN({"-i", FIXPATH("small.inp"), "-d", FIXPATH("dens.tsv"), "TWO.DAT",
                           "e-", "AL2O3(L)=LIQ"});
    ASSERT_EQ(R.STATUS, 0) << R.ERR;
    // The ranges are those of the table, not of the data. AL2O3(L) has data from 2327 K, and the
    // first tabulated temperature at or above that is 2400 K. The data of e- go on to 20000 K but
    // the table stops at 6000 K. LIQ shows that the new name is the one reported.
    EXPECT_EQ(R.OUT,
              "e-        gas        tabulated 298.15-6000 K\n"
              "LIQ       condensed  tabulated 2400-6000 K\n"
              "2 species written to TWO.DAT (formatted text form)\n");
}

TEST(Cli, AnExistingOutputIsReplaced)
{
    harness::SCRATCH D;
    // The old content is longer than the 1066 bytes of a one-species text file. If it were
    // overwritten without being cut off, x characters would follow the record and the reading
    // below would not finish with RDEOF.
    D.put("OUT.DAT", std::string(5000, 'x'));
    harness::INDIR W(D.DIR);
    const THRES R = THRUN({"-i", FIXPATH("small.inp"), "OUT.DAT", "Ar"});
    ASSERT_EQ(R.STATUS, 0) << R.ERR;
    int RC;
    const std::vector<SPREC> V = READALL(D.DIR, "OUT.DAT", true, RC);
    ASSERT_EQ(V.size(), 1u);
    EXPECT_EQ(RC, common::RDEOF);
    EXPECT_EQ(V[0].SPNAME.trimmed(), "Ar");
    // A file whose name differs only in case is another file: it is left alone.
    D.put("lower.dat", "keep");
    const THRES Q = THRUN({"-i", FIXPATH("small.inp"), "LOWER.DAT", "Ar"});
    // The run is refused; it does not go on to make a second file beside the first. This test
    // needs a file system that tells letter cases apart.
    EXPECT_EQ(Q.STATUS, 1);
    EXPECT_NE(Q.ERR.find("another letter case"), std::string::npos) << Q.ERR;
    EXPECT_EQ(D.get("lower.dat"), "keep");
}

TEST(Cli, BothInputFormsAreRecognised)
{
    harness::SCRATCH D;
    harness::INDIR W(D.DIR);
    // CHEMKIN, told from its header, with its condensed species' density by option.
    THRES R = THRUN({"-i", FIXPATH("small.thermo"), "--density", "CSOLID=2.0", "C.DAT", "AR",
                     "AR+", "CSOLID", "H2O"});
    ASSERT_EQ(R.STATUS, 0) << R.ERR;
    int RC;
    std::vector<SPREC> V = READALL(D.DIR, "C.DAT", true, RC);
    ASSERT_EQ(V.size(), 4u);
    // Records come in the order of the request, so index 2 is CSOLID, the third name.
    EXPECT_FLOAT_EQ(V[2].SPDENS, 2.0f);
    // The form forced by option.
    R = THRUN({"-i", FIXPATH("small.thermo"), "--format", "nasa", "C.DAT", "AR"});
    // The option overrides what the header says: the same file that was just read as CHEMKIN now
    // fails. The status is 1 and not 2, since the option is valid and it is the data that do not
    // fit it.
    EXPECT_EQ(R.STATUS, 1);
    R = THRUN({"-i", FIXPATH("small.inp"), "--format=nasa", "--pref=atm", "N.DAT", "Ar"});
    ASSERT_EQ(R.STATUS, 0) << R.ERR;
    V = READALL(D.DIR, "N.DAT", true, RC);
    ASSERT_EQ(V.size(), 1u);
    // 1 atm data are not converted: S(298.15) of Ar from its polynomial, 154.846 J/(mol K).
    EXPECT_NEAR(V[0].SPS0(2), 154.846 / 4.184, 2e-3);
}

TEST(Cli, TheProgramRunsFromTheShell)
{
    harness::SCRATCH D;
    const std::string P = harness::PROGPATH("thermin");
    // std::system returns a wait status, not an exit status. A shell that did not exit normally
    // gives -1, which matches neither the 0 nor the 1 expected below.
    auto status = [](int S) { return WIFEXITED(S) ? WEXITSTATUS(S) : -1; };
    EXPECT_EQ(status(std::system(("'" + P + "' --help >/dev/null").c_str())), 0);
    EXPECT_EQ(status(std::system(("'" + P + "' -i '" + FIXPATH("small.inp") + "' '" +
                                  D.path("A.FRD").string() + "' Ar e- 'N2+' >/dev/null")
                                     .c_str())),
              0);
    // The fast-read form takes 2 bytes and 546 for each species: 1640 bytes for three, and the 548
    // of the test above for one.
    EXPECT_EQ(D.get("A.FRD").size(), 2u + 3u * 546u);
    EXPECT_EQ(status(std::system(("'" + P + "' -i '" + FIXPATH("small.inp") + "' '" +
                                  D.path("B.FRD").string() + "' Xe 2>/dev/null")
                                     .c_str())),
              1);
    EXPECT_FALSE(D.exists("B.FRD"));
    // A listing or a summary that standard output cannot take is a failure.
    EXPECT_EQ(status(std::system(("'" + P + "' --list -i '" + FIXPATH("small.inp") +
                                  "' >/dev/full 2>/dev/null").c_str())),
              1);
    // Writes to /dev/full fail for lack of space. Output this short may sit in a buffer until it
    // is flushed, so the program has to check the stream after flushing to return 1.
    EXPECT_EQ(status(std::system(("'" + P + "' --version >/dev/full 2>/dev/null").c_str())), 1);
}

// The species of the data listed, all or those whose names match a shell pattern in
// any letter case: name, phase, formula (charge as a sign), temperature range.
TEST(Cli, TheListShowsTheSpeciesOfTheData)
{
    const std::string INP = FIXPATH("small.inp"), CK = FIXPATH("small.thermo");
    THRES R = THRUN({"--list", "-i", INP});
    EXPECT_EQ(R.STATUS, 0) << R.ERR;
    EXPECT_EQ(R.ERR, "");
    // The order is that of the data, not alphabetical. B2H6(L) is listed although a request for it
    // is refused. The formula of Air is wider than its column and pushes the range to the right
    // instead of being cut.
    EXPECT_EQ(R.OUT,
              "e-                  gas        e-            298.15-20000 K\n"
              "Ar                  gas        Ar            200-20000 K\n"
              "CO2                 gas        CO2           200-20000 K\n"
              "N2+                 gas        N2+           298.15-20000 K\n"
              "AL2O3(L)            condensed  Al2O3         2327-6000 K\n"
              "H2O(cr)             condensed  H2O           200-273.15 K\n"
              "H2O(L)              condensed  H2O           273.15-600 K\n"
              "Air                 gas        N1.5617O0.41959Ar0.00937C0.00032  200-6000 K\n"
              "B2H6(L)             condensed  B2H6          no intervals\n");
    struct LCASE {
        std::vector<std::string> ARGS;
        const char* OUT;
    };
    // Parentheses in a pattern stand for themselves and ? for exactly one character, so *(?) takes
    // H2O(L) but not H2O(cr). The cases also cover the joined form --list= and options given in
    // either order.
    const LCASE CASES[] = {
        {{"--list", "h2o*", "-i", INP},
         "H2O(cr)             condensed  H2O           200-273.15 K\n"
         "H2O(L)              condensed  H2O           273.15-600 K\n"},
        {{"--list=*(?)", "-i", INP},
         "AL2O3(L)            condensed  Al2O3         2327-6000 K\n"
         "H2O(L)              condensed  H2O           273.15-600 K\n"
         "B2H6(L)             condensed  B2H6          no intervals\n"},
        {{"-i", CK, "--list", "[a]r*"},
         "AR                  gas        Ar            300-5000 K\n"
         "AR+                 gas        Ar+           300-5000 K\n"},
        {{"--list", "S*", "--format", "chemkin", "-i", CK},
         "SIX                 gas        CHONSCl       300-5000 K\n"},
    };
    for (const LCASE& C : CASES) {
        R = THRUN(C.ARGS);
        EXPECT_EQ(R.STATUS, 0) << R.ERR;
        EXPECT_EQ(R.OUT, C.OUT);
    }
    // Nothing matches: said so, status 1.
    R = THRUN({"--list", "Xe*", "-i", INP});
    EXPECT_EQ(R.STATUS, 1);
    EXPECT_EQ(R.OUT, "");
    EXPECT_EQ(R.ERR, "thermin: no species of " + INP + " matches Xe*\n");
    // The database's acetylene is found by a part of its name.
    R = THRUN({"--list", "*ACETYLENE*", "-i", NASADATA()});
    EXPECT_EQ(R.STATUS, 0);
    // Just the first line is compared, as the database may hold other matches. If there were no
    // line feed, npos + 1 would wrap to 0 and the comparison would fail on an empty string without
    // throwing.
    EXPECT_EQ(R.OUT.substr(0, R.OUT.find('\n') + 1), "C2H2,acetylene      gas        C2H2          200-6000 K\n");
}

// An unknown species in a request is answered with the names that contain it.
TEST(Cli, AnUnknownSpeciesSuggestsTheNamesThatContainIt)
{
    harness::SCRATCH D;
    harness::INDIR W(D.DIR);
    struct UCASE {
        std::string DATA, NAME, HINT;
    };
    // Containment ignores letter case, as h2o shows, and a name differing in case alone is given
    // first. A long list stops after twelve names and gives the total with a command to see the
    // rest. The 292 and the names before it depend on the contents of the NASADATA file.
    const UCASE CASES[] = {
        {FIXPATH("small.inp"), "O2", "; names containing it: CO2"},
        {FIXPATH("small.inp"), "h2o", "; names containing it: H2O(cr) H2O(L)"},
        {FIXPATH("small.inp"), "Xe", ""},
        {NASADATA(), "acetylene", "; names containing it: C2H2,acetylene"},
        {NASADATA(), "Cl",
         "; names differing in case: CL; names containing it: ALCL ALCL+ ALCL2 ALCL3 ALFCL ALFCL2 ALF2CL "
         "ALHCL ALHCL2 ALHFCL ALH2CL ALOCL ... (292 in all: thermin --list '*Cl*' -i " + NASADATA() +
         " lists them)"},
    };
    for (const UCASE& C : CASES) {
        const THRES R = THRUN({"-i", C.DATA, "X.DAT", "Ar", C.NAME});
        EXPECT_EQ(R.STATUS, 1);
        // The whole message is compared, so the empty HINT of Xe proves that nothing is added when
        // no name contains the text.
        EXPECT_EQ(R.ERR, "thermin: unknown species " + C.NAME + " (not in " + C.DATA + ")" + C.HINT + "\n");
        EXPECT_FALSE(D.exists("X.DAT"));
    }
}
