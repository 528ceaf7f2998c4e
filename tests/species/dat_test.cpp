// dat_test.cpp: the formatted text form (.DAT): its columns, round trips to the
// precision of the fields, both readers, line ends, and damaged files.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <sstream>

#include "common/channel.h"
#include "common/format.h"
#include "species/spfile.h"
#include "tests/species/sprecs.h"
#include "tests/support/harness.h"

using namespace sptest;
using common::RDEOF;
using common::RDERR;
using common::RDOK;

namespace {

struct DAT : ::testing::Test {
    harness::SCRATCH D;
    harness::INDIR W{D.DIR};
};

// The lines of a text, split at LF (a CR before it is kept, to be checked).
std::vector<std::string> LINESOF(const std::string& T)
{
    std::vector<std::string> L;
    std::string CUR;
    for (char C : T) {
        if (C == '\n') {
            L.push_back(CUR);
            CUR.clear();
        } else {
            CUR.push_back(C);
        }
    }
    if (!CUR.empty()) L.push_back(CUR);
    return L;
}

// Replace every "\r\n" by "\n".
std::string LFONLY(std::string T)
{
    std::string O;
    for (size_t K = 0; K < T.size(); ++K)
        if (!(T[K] == '\r' && K + 1 < T.size() && T[K + 1] == '\n')) O.push_back(T[K]);
    return O;
}

// A value read back from a field of DEC decimals is the float nearest to the value
// printed, and the printed value is the written one rounded to DEC decimals (ties to
// even, as the C library prints the exact binary value).
::testing::AssertionResult NEAR(float GOT, float WANT, int DEC)
{
    char T[64];
    std::snprintf(T, sizeof T, "%.*f", DEC, (double)WANT);
    const float R = std::strtof(T, nullptr);
    if (BITS(GOT) == BITS(R) || (GOT == 0.0f && R == 0.0f)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << GOT << " read for " << WANT << " printed as " << T;
}

// The record read back equals the written one to the precision of the printed fields.
void EXPECTCOLS(const SPREC& GOT, const SPREC& R, bool REF)
{
    EXPECT_EQ(GOT.SPNAME, R.SPNAME);
    if (REF) {
        EXPECT_EQ(GOT.SPREF, R.SPREF);
    } else {
        EXPECT_TRUE(GOT.SPREF.isblank());
    }
    EXPECT_TRUE(NEAR(GOT.SPWMOL, R.SPWMOL, 5));
    EXPECT_TRUE(NEAR(GOT.SPHFOR, R.SPHFOR, 3));
    EXPECT_EQ(GOT.SPILOW, R.SPILOW);
    EXPECT_TRUE(NEAR(GOT.SPDENS, R.SPDENS, 3));
    for (int I = 1; I <= 6; ++I) {
        EXPECT_EQ(GOT.SPNAT(I), R.SPNAT(I)) << I;
        EXPECT_EQ(GOT.SPSYM(I), R.SPSYM(I)) << I;
    }
    EXPECT_EQ(GOT.SPIHI, R.SPIHI);
    for (int J = 1; J <= 60; ++J) {
        EXPECT_TRUE(NEAR(GOT.SPS0(J), R.SPS0(J), 3)) << "S0 " << J;
        EXPECT_TRUE(NEAR(GOT.SPDH(J), R.SPDH(J), 3)) << "DH " << J;
    }
}

SPREC WATER()
{
    SPREC R = MKREC("H2O", 0);
    R.SPWMOL = 18.01534f;
    R.SPHFOR = -57.798f;
    R.SPILOW = 1;
    R.SPIHI = 60;
    R.SPDENS = 0.0f;
    return R;
}

}  // namespace

TEST_F(DAT, OneSpeciesIsThirteenLinesOfEightyColumns)
{
    SPREC R = WATER();
    for (int J = 1; J <= 10; ++J) R.SPS0(J) = 40.0f + 1.5f * (float)J;
    R.SPDH(1) = -0.983f;
    ASSERT_TRUE(PUTFILE("W.DAT", {R}, false));
    const std::string F = D.get("W.DAT");
    const std::vector<std::string> L = LINESOF(F);
    ASSERT_EQ(L.size(), 13u);
    for (const std::string& X : L) {
        ASSERT_EQ(X.size(), 81u) << X;  // 80 columns and the CR of CR LF
        EXPECT_EQ(X.back(), '\r');
    }
    EXPECT_EQ(L[0], "H2O       J 3/61    18.01534   -57.798 1   0.000  2H   1O   0    0    0    0  60\r");
    EXPECT_EQ(L[1], "  41.500  43.000  44.500  46.000  47.500  49.000  50.500  52.000  53.500  55.000\r");
    EXPECT_EQ(L[7].substr(0, 16), "  -0.983   0.000");
    EXPECT_EQ(F.size(), 13u * 82u);
}

// The record as a Fortran compiler writes it with the same specification (the fixture
// was made that way): every column of all 13 lines.
TEST_F(DAT, ColumnsAgreeWithAFortranWriter)
{
    SPREC R = MKREC("Na+", 0, {{1, "Na"}, {-1, "e-"}});
    R.SPWMOL = 22.989221f;
    R.SPHFOR = -56.548f;
    R.SPILOW = 2;
    R.SPDENS = 0.918f;
    R.SPIHI = 56;
    for (int J = 1; J <= 60; ++J) {
        R.SPS0(J) = 35.0f + 0.731f * (float)J;
        R.SPDH(J) = 35.0f + 0.731f * (float)(60 + J);
    }
    ASSERT_TRUE(PUTFILE("NAP.DAT", {R}, false));
    EXPECT_TRUE(harness::MATCHES(LFONLY(D.get("NAP.DAT")), "tests/species/fixtures/naplus-peer.dat"));
}

TEST_F(DAT, RoundTripToThePrecisionOfTheFields)
{
    std::vector<SPREC> RECS = {WATER(), MKREC("Na+", 1, {{1, "Na"}, {-1, "e-"}}),
                               MKREC("Al2O3(c)", 3, {{2, "Al"}, {3, "O "}}),
                               MKREC("C6H6", 2, {{6, "C "}, {6, "H "}, {-9, "Xy"}, {10, "Q "}, {1, "e-"}, {99, "Zz"}})};
    RECS[1].SPWMOL = 22.989221f;  // more digits than the field holds
    RECS[2].SPHFOR = -400.5004f;
    RECS[2].SPDENS = 3.9654f;
    ASSERT_TRUE(PUTFILE("R.DAT", RECS, false));
    for (bool KEEP : {true, false}) {
        READRES IN = GETFILE("R.DAT", false, KEEP);
        EXPECT_EQ(IN.LAST, RDEOF);
        ASSERT_EQ(IN.RECS.size(), RECS.size());
        for (size_t K = 0; K < RECS.size(); ++K) {
            SCOPED_TRACE(RECS[K].SPNAME.trimmed());
            EXPECTCOLS(IN.RECS[K], RECS[K], KEEP);
        }
        if (KEEP) {  // what was read writes the same text again
            ASSERT_TRUE(PUTFILE("S.DAT", IN.RECS, false));
            EXPECT_EQ(D.get("S.DAT"), D.get("R.DAT"));
        }
    }
}

TEST_F(DAT, NegativeCountIsWrittenAsMinusOneAndReadBack)
{
    const SPREC R = MKREC("Na+", 1, {{1, "Na"}, {-1, "e-"}});
    ASSERT_TRUE(PUTFILE("ION.DAT", {R}, false));
    const std::string L1 = LINESOF(D.get("ION.DAT"))[0];
    EXPECT_EQ(L1.substr(48, 10), "  1Na -1e-");  // columns 49-58
    EXPECT_EQ(L1.substr(53, 3), " -1");
    for (bool KEEP : {true, false}) {
        READRES IN = GETFILE("ION.DAT", false, KEEP);
        ASSERT_EQ(IN.RECS.size(), 1u);
        EXPECT_EQ(IN.RECS[0].SPNAT(2), -1);
        EXPECT_EQ(IN.RECS[0].SPSYM(2), common::SYM2("e-"));
    }
}

TEST_F(DAT, SolverReaderSkipsTheReferenceColumns)
{
    // Columns 9-18 hold anything, even characters no numeric field would take.
    ASSERT_TRUE(PUTFILE("REF.DAT", {WATER()}, false));
    std::string T = D.get("REF.DAT");
    T.replace(8, 10, "\t*x,/:\t?!.");
    D.put("REF.DAT", T);
    READRES IN = GETFILE("REF.DAT", false, false);
    ASSERT_EQ(IN.RECS.size(), 1u);
    EXPECT_EQ(IN.LAST, RDEOF);
    EXPECTCOLS(IN.RECS[0], WATER(), false);
}

TEST_F(DAT, LineEndsAndTheEndOfTheText)
{
    const std::vector<SPREC> RECS = {WATER(), MKREC("OH", 1, {{1, "O "}, {1, "H "}})};
    ASSERT_TRUE(PUTFILE("C.DAT", RECS, false));
    const std::string CRLF = D.get("C.DAT");
    struct LCASE {
        const char* WHAT;
        std::string TEXT;
        size_t NREC;
    };
    const LCASE CASES[] = {
        {"CR LF", CRLF, 2},
        {"LF only", LFONLY(CRLF), 2},
        {"Ctrl-Z ends the text", CRLF + "\x1a" + "garbage that is never read\r\n", 2},
        {"Ctrl-Z right after the first species", CRLF.substr(0, 13 * 82) + "\x1a" + CRLF.substr(13 * 82), 1},
        {"LF only and Ctrl-Z", LFONLY(CRLF) + "\x1a", 2},
        {"no line end after the last line", CRLF.substr(0, CRLF.size() - 2), 2},
        {"empty file", "", 0},
        {"blank lines after the last species", CRLF + "\r\n   \r\n\r\n", 2},
    };
    for (const LCASE& C : CASES) {
        D.put("L.DAT", C.TEXT);
        for (bool KEEP : {true, false}) {
            READRES IN = GETFILE("L.DAT", false, KEEP);
            EXPECT_EQ(IN.LAST, RDEOF) << C.WHAT;
            ASSERT_EQ(IN.RECS.size(), C.NREC) << C.WHAT;
            for (size_t K = 0; K < C.NREC; ++K) EXPECTCOLS(IN.RECS[K], RECS[K], KEEP);
        }
    }
}

TEST_F(DAT, DamagedFilesKeepTheSpeciesBeforeTheFault)
{
    const std::vector<SPREC> RECS = {WATER(), MKREC("OH", 1, {{1, "O "}, {1, "H "}}), MKREC("H2", 2, {{2, "H "}})};
    ASSERT_TRUE(PUTFILE("G.DAT", RECS, false));
    const std::string GOOD = D.get("G.DAT");
    const size_t REC = 13 * 82;  // bytes of one species
    std::string TAB = GOOD;
    TAB[REC + 82 + 8] = '\t';  // inside an entropy of the second species
    std::string TABL1 = GOOD;
    TABL1.replace(2 * REC + 38, 2, "\t1");  // the lowest-index field of the third
    std::string GARB = GOOD.substr(0, REC) + "\x01\x02\xff\xfe garbage\r\n\x80\x81\r\n" + GOOD.substr(REC);
    struct DCASE {
        const char* WHAT;
        std::string TEXT;
        size_t NREC;
    };
    const DCASE CASES[] = {
        {"file cut off after 5 lines of the second species", GOOD.substr(0, REC + 5 * 82), 1},
        {"file cut off inside a line of the second species", GOOD.substr(0, REC + 5 * 82 + 30), 1},
        {"only the first line of the third species", GOOD.substr(0, 2 * REC + 82), 2},
        {"a TAB in a table value", TAB, 1},
        {"a TAB in the lowest-index field", TABL1, 2},
        {"garbage lines after the first species", GARB, 1},
        {"binary garbage", std::string("\x4B\x81\x00\xff\x13\x37", 6), 0},
    };
    for (const DCASE& C : CASES) {
        D.put("B.DAT", C.TEXT);
        for (bool KEEP : {true, false}) {
            READRES IN = GETFILE("B.DAT", false, KEEP);
            EXPECT_EQ(IN.LAST, RDERR) << C.WHAT;
            ASSERT_EQ(IN.RECS.size(), C.NREC) << C.WHAT;
            for (size_t K = 0; K < C.NREC; ++K) EXPECTCOLS(IN.RECS[K], RECS[K], KEEP);
        }
    }
}

// A number field is read whole: a NUL byte in it ("  19.\0" "534" once read as 19.0,
// the NUL ending the field) makes the field unreadable, as does any other character
// that is not part of a number; the species before it stand.  Outside the fields
// (beyond column 80) a NUL is not read at all.
TEST_F(DAT, ACharacterThatIsNoPartOfANumberMakesItsFieldUnreadable)
{
    const std::vector<SPREC> RECS = {WATER(), MKREC("OH", 1, {{1, "O "}, {1, "H "}}), MKREC("H2", 2, {{2, "H "}})};
    ASSERT_TRUE(PUTFILE("G.DAT", RECS, false));
    const std::string GOOD = D.get("G.DAT");
    const size_t REC = 13 * 82;  // bytes of one species
    auto AT = [&](size_t POS, const std::string& BY) {  // GOOD with bytes from POS replaced
        std::string T = GOOD;
        T.replace(POS, BY.size(), BY);
        return T;
    };
    ASSERT_EQ(GOOD.substr(REC + 18, 10), "  19.01534");  // the second species' molal mass
    struct NCASE {
        const char* WHAT;
        std::string TEXT;
        size_t NREC;
    };
    const NCASE CASES[] = {
        {"a NUL inside the molal mass", AT(REC + 23, std::string(1, '\0')), 1},
        {"a NUL at the end of the molal mass", AT(REC + 27, std::string(1, '\0')), 1},
        {"a NUL at the start of an entropy", AT(REC + 82 + 8, std::string(1, '\0')), 1},
        {"a NUL in column 80 of the last line", AT(2 * REC - 3, std::string(1, '\0')), 1},
        {"a NUL in the lowest-index field", AT(REC + 38, std::string(1, '\0')), 1},
        {"a NUL in an atom count", AT(2 * REC + 49, std::string(1, '\0')), 2},
        {"a letter inside a table value", AT(REC + 82 + 13, "x"), 1},
        {"a comma inside the enthalpy of formation", AT(REC + 33, ","), 1},
        {"a Ctrl-A inside an enthalpy", AT(2 * REC + 7 * 82 + 20, "\x01"), 2},
    };
    for (const NCASE& C : CASES) {
        D.put("B.DAT", C.TEXT);
        for (bool KEEP : {true, false}) {
            READRES IN = GETFILE("B.DAT", false, KEEP);
            EXPECT_EQ(IN.LAST, RDERR) << C.WHAT;
            ASSERT_EQ(IN.RECS.size(), C.NREC) << C.WHAT;
            for (size_t K = 0; K < C.NREC; ++K) EXPECTCOLS(IN.RECS[K], RECS[K], KEEP);
        }
    }
    // A NUL after column 80 lies in no field.
    std::string LONG = GOOD;
    LONG.insert(REC + 80, 1, '\0');
    D.put("L.DAT", LONG);
    for (bool KEEP : {true, false}) {
        READRES IN = GETFILE("L.DAT", false, KEEP);
        EXPECT_EQ(IN.LAST, RDEOF);
        ASSERT_EQ(IN.RECS.size(), 3u);
        EXPECTCOLS(IN.RECS[1], RECS[1], KEEP);
    }
}

// The same through EQUIMIX's loading dialogue: the read-error text, and the species
// before the damaged one are listed as loaded.
TEST(DATLOAD, ANulInANumberGivesTheReadErrorText)
{
    harness::SCRATCH D;
    {
        harness::INDIR W(D.DIR);
        ASSERT_TRUE(PUTFILE("NUL.DAT", {MKREC("FIRST", 0), MKREC("SECOND", 1)}, false));
    }
    std::string T = D.get("NUL.DAT");
    const size_t REC = 13 * 82;
    ASSERT_EQ(T.substr(REC + 18, 10), "  19.01534");
    T[REC + 23] = '\0';
    D.put("NUL.DAT", T);
    const harness::RUNRES R = harness::RUN(harness::PROGPATH("equimix"), D.DIR, "n\nNUL.DAT\n");
    EXPECT_FALSE(R.TIMEDOUT);
    const size_t LOAD = R.OUT.find("Getting species data file NUL.DAT");
    ASSERT_NE(LOAD, std::string::npos) << R.OUT;
    const std::string AFTER = R.OUT.substr(LOAD);
    EXPECT_NE(AFTER.find(" FIRST   \n"), std::string::npos) << AFTER;
    EXPECT_EQ(AFTER.find("SECOND"), std::string::npos) << AFTER;
    EXPECT_NE(AFTER.find(" Error reading file.  The probable cause is a bad file."), std::string::npos)
        << AFTER;
}

// A value that its field cannot hold would be written as asterisks (or NaN) and the
// record could not be read back: the write of that record fails and writes nothing,
// so that a file is never reported saved with a record it cannot give back.  The
// unformatted form holds every value.
TEST_F(DAT, ValueItsFieldCannotHoldIsAFailedWrite)
{
    struct CASE { const char* WHAT; void (*SET)(SPREC&); };
    const CASE CASES[] = {
        {"entropy 10000 in F8.3", [](SPREC& R) { R.SPS0(3) = 10000.0f; }},
        {"enthalpy -1000 in F8.3", [](SPREC& R) { R.SPDH(60) = -1000.0f; }},
        {"molal mass 1e38 in F10.5", [](SPREC& R) { R.SPWMOL = 1.0e38f; }},
        {"enthalpy of formation NaN", [](SPREC& R) { R.SPHFOR = std::nanf(""); }},
        {"density infinite", [](SPREC& R) { R.SPDENS = INFINITY; }},
        {"atom count 1000 in I3", [](SPREC& R) { R.SPNAT(1) = 1000; }},
    };
    for (const CASE& C : CASES) {
        SCOPED_TRACE(C.WHAT);
        SPREC R = WATER();
        C.SET(R);
        EXPECT_FALSE(PUTFILE("WIDE.DAT", {WATER(), R}, false));
        EXPECT_EQ(D.get("WIDE.DAT").size(), 13u * 82u);  // the first record only
        const READRES BACK = GETFILE("WIDE.DAT", false, true);
        EXPECT_EQ(BACK.LAST, RDEOF);
        EXPECT_EQ(BACK.RECS.size(), 1u);
        std::remove((D.DIR / "WIDE.DAT").c_str());
        EXPECT_TRUE(PUTFILE("WIDE.FRD", {R}, true));
        std::remove((D.DIR / "WIDE.FRD").c_str());
    }
}

TEST_F(DAT, RewritingAnOldFileReplacesItsContents)
{
    ASSERT_TRUE(PUTFILE("OLD.DAT", {WATER(), WATER(), WATER()}, false));
    ASSERT_EQ(common::FOPEN(harness::IO(), 9, "OLD.DAT", 7, false, false, true), 0);
    ASSERT_EQ(species::SPWRITE(harness::IO(), 9, MKREC("Z", 4)), 0);
    common::FCLOSE(harness::IO(), 9);
    ASSERT_TRUE(PUTFILE("NEW.DAT", {MKREC("Z", 4)}, false));
    EXPECT_EQ(D.get("OLD.DAT"), D.get("NEW.DAT"));
}

// A write that fails (here at a file-size limit of 2000 bytes) is reported for the
// record that does not fit, in both forms: a text record is 13 lines of 82 bytes, so
// the second fails; an unformatted record is 546 bytes after the signature, so the
// fourth fails.  A writer that left its data in a buffer would report success.
TEST_F(DAT, WriteFailureIsReportedForTheRecordThatDoesNotFit)
{
    struct rlimit OLD;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &OLD), 0);
    void (*OLDSIG)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit LIM = OLD;
    LIM.rlim_cur = 2000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &LIM), 0);
    const struct {
        const char* NAME;
        bool UNF;
    } FORMS[] = {{"FULL.DAT", false}, {"FULL.FRD", true}};
    int FIRSTBAD[2] = {0, 0};
    for (int F = 0; F < 2; ++F) {
        const std::string N = FORMS[F].NAME;
        if (common::FOPEN(harness::IO(), 9, N.c_str(), (int)N.size(), true, FORMS[F].UNF, true) != 0) continue;
        for (int K = 1; K <= 10 && FIRSTBAD[F] == 0; ++K)
            if (species::SPWRITE(harness::IO(), 9, MKREC("S" + std::to_string(K), K)) != 0) FIRSTBAD[F] = K;
        common::FCLOSE(harness::IO(), 9);
    }
    ::setrlimit(RLIMIT_FSIZE, &OLD);
    std::signal(SIGXFSZ, OLDSIG);
    EXPECT_EQ(FIRSTBAD[0], 2);
    EXPECT_EQ(FIRSTBAD[1], 4);
    // What was written before the failure stands; the cut record is a read error.
    const READRES DAT1 = GETFILE("FULL.DAT", false, true);
    ASSERT_EQ(DAT1.RECS.size(), 1u);
    EXPECT_EQ(DAT1.RECS[0].SPNAME.trimmed(), "S1");
    EXPECT_EQ(DAT1.LAST, RDERR);
    const READRES FRD1 = GETFILE("FULL.FRD", true, true);
    ASSERT_EQ(FRD1.RECS.size(), 3u);
    EXPECT_TRUE(SAMEREC(FRD1.RECS[2], MKREC("S3", 3)));
    EXPECT_EQ(FRD1.LAST, RDERR);
}
