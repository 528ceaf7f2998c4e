// getspf_test.cpp: EQUIMIX's loading of a species data file, end to end: a script of
// answers, the whole console transcript against its fixture, and the table left.
#include <gtest/gtest.h>

#include "common/dialog.h"
#include "solver/dialogue/dialogue.h"
#include "tests/species/sprecs.h"
#include "tests/support/harness.h"

using namespace sptest;
using thermo::FILETAB;

namespace {

// Species SP01.. of carbon, hydrogen, oxygen and nitrogen.
std::vector<SPREC> FAMILY(int N)
{
    std::vector<SPREC> R;
    for (int K = 1; K <= N; ++K) {
        char NAME[16];
        std::snprintf(NAME, sizeof NAME, "SP%02d", K);
        R.push_back(MKREC(NAME, K, {{K % 3, "C "}, {K % 5, "H "}, {1 + K % 2, "O "}, {K % 7 == 0 ? 2 : 0, "N "}}));
    }
    return R;
}

// The records of a file as the solver's reader gives them (a text file holds its
// values to the precision of its fields).
std::vector<SPREC> ASREAD(const std::string& NAME, bool UNF)
{
    return GETFILE(NAME, UNF, false).RECS;
}

struct GETSPF : ::testing::Test {
    harness::SCRATCH D;
    harness::INDIR W{D.DIR};
    FILETAB F;
    void SetUp() override
    {
        harness::IO().opnfil = dialogue::opnfil_equimix;
        harness::RESETHINTS();
    }
    harness::CONRES LOAD(const std::string& ANSWERS)
    {
        return harness::CONRUN(ANSWERS, [&] { dialogue::GETSPF(harness::IO(), F); });
    }
    // The table holds the first N species of RECS, field by field.
    void EXPECTROWS(const std::vector<SPREC>& RECS, int N)
    {
        ASSERT_EQ(F.FNS, N);
        for (int K = 1; K <= N; ++K) {
            const SPREC& R = RECS[K - 1];
            EXPECT_EQ(F.FSNAME(K), R.SPNAME) << K;
            EXPECT_EQ(BITS(F.FWMOL(K)), BITS(R.SPWMOL)) << K;
            EXPECT_EQ(BITS(F.FHFOR(K)), BITS(R.SPHFOR)) << K;
            EXPECT_EQ(BITS(F.FDENS(K)), BITS(R.SPDENS)) << K;
            EXPECT_EQ(F.FILOW(K), R.SPILOW) << K;
            EXPECT_EQ(F.FIHI(K), R.SPIHI) << K;
            for (int J = 1; J <= 60; ++J) {
                EXPECT_EQ(BITS(F.FS0(K, J)), BITS(R.SPS0(J))) << K << " " << J;
                EXPECT_EQ(BITS(F.FDH(K, J)), BITS(R.SPDH(J))) << K << " " << J;
            }
            // The counts, spread over the file's atom list.
            for (int S = 1; S <= 6; ++S) {
                if (R.SPNAT(S) == 0) continue;
                int I = 1;
                while (I <= F.FNA && F.FATSYM(I) != R.SPSYM(S)) ++I;
                ASSERT_LE(I, F.FNA) << R.SPSYM(S).trimmed();
                EXPECT_EQ(F.FNAT(I, K), R.SPNAT(S)) << K;
            }
        }
    }
};

}  // namespace

TEST_F(GETSPF, EmptyReplyMeansNoDataFile)
{
    F.FNS = 7;  // left from an earlier set-up
    F.FNA = 3;
    harness::CONRES C = LOAD("\n");
    EXPECT_FALSE(C.ENDED);
    EXPECT_TRUE(harness::MATCHES(C.OUT, "tests/solver/dialogue/getspf/fixtures/nofile.out"));
    EXPECT_EQ(F.SPFNAM, common::FNAME32("no data file"));
    EXPECT_EQ(F.FNS, 0);
    EXPECT_EQ(F.FNA, 0);
}

// 20, 21 and 25 species, in both forms: the first 20 in file order, and the message
// of the full table even when nothing was left out.
TEST_F(GETSPF, TwentySpeciesAtMost)
{
    struct SCASE {
        int N;
        const char* FILE;
        const char* OUT;
    };
    const SCASE CASES[] = {
        {20, "S20.DAT", "tests/solver/dialogue/getspf/fixtures/s20.out"},
        {21, "S21.FRD", "tests/solver/dialogue/getspf/fixtures/s21.out"},
        {25, "S25.DAT", "tests/solver/dialogue/getspf/fixtures/s25.out"},
        {25, "s25.frd", "tests/solver/dialogue/getspf/fixtures/s25frd.out"},
    };
    for (const SCASE& X : CASES) {
        SCOPED_TRACE(X.FILE);
        const std::vector<SPREC> RECS = FAMILY(X.N);
        const std::string NAME = X.FILE;
        const bool UNF = NAME.substr(NAME.size() - 3) == "FRD" || NAME.substr(NAME.size() - 3) == "frd";
        ASSERT_TRUE(PUTFILE(NAME, RECS, UNF));
        F = FILETAB{};
        harness::CONRES C = LOAD(NAME + "\n");
        EXPECT_FALSE(C.ENDED);
        EXPECT_TRUE(harness::MATCHES(C.OUT, X.OUT));
        EXPECT_EQ(F.SPFNAM, common::FNAME32(NAME));
        EXPECT_EQ(F.KSPUNF, UNF ? 1 : 0);
        EXPECTROWS(ASREAD(NAME, UNF), 20);
        EXPECT_EQ(F.FNA, 4);  // C H O N
        EXPECT_FALSE(common::FISOPEN(harness::IO(), dialogue::IUSPF));
    }
}

TEST_F(GETSPF, FewSpeciesLoadToTheEndOfTheFile)
{
    // A charged species and slots whose count is 0 (their symbols are ignored); an
    // upper limit of 0 stays 0; a symbol in two slots keeps the later count.
    SPREC NAP = MKREC("Na+", 1, {{1, "Na"}, {-1, "e-"}, {0, "Zz"}});
    NAP.SPIHI = 0;
    SPREC DUP = MKREC("H2 twice", 2, {{0, "C "}, {1, "H "}, {2, "H "}});
    const std::vector<SPREC> RECS = {NAP, DUP, MKREC("e-", 3, {{1, "e-"}})};
    ASSERT_TRUE(PUTFILE("IONS.DAT", RECS, false));
    // Written on another system: line feeds only.
    std::string T = D.get("IONS.DAT"), LF;
    for (char X : T)
        if (X != '\r') LF.push_back(X);
    D.put("IONS.DAT", LF);
    const std::vector<SPREC> ASR = ASREAD("IONS.DAT", false);
    ASSERT_EQ(ASR.size(), 3u);
    harness::CONRES C = LOAD("ions.dat\n");
    EXPECT_TRUE(harness::MATCHES(C.OUT, "tests/solver/dialogue/getspf/fixtures/ions.out"));
    ASSERT_EQ(F.FNS, 3);
    ASSERT_EQ(F.FNA, 3);
    EXPECT_EQ(F.FATSYM(1), common::SYM2("Na"));
    EXPECT_EQ(F.FATSYM(2), common::SYM2("e-"));
    EXPECT_EQ(F.FATSYM(3), common::SYM2("H "));
    const int WANT[3][3] = {{1, -1, 0}, {0, 0, 2}, {0, 1, 0}};  // (species, atom)
    for (int K = 1; K <= 3; ++K)
        for (int I = 1; I <= engine::MAXA; ++I)
            EXPECT_EQ(F.FNAT(I, K), I <= 3 ? WANT[K - 1][I - 1] : 0) << K << " " << I;
    EXPECT_EQ(F.FIHI(1), 0);
    EXPECT_EQ(F.SPFNAM, common::FNAME32("ions.dat"));
}

TEST_F(GETSPF, NinthAtomTypeRefusesTheFile)
{
    // Eight types in the first two species (e- among them; a 0 slot adds none), the
    // ninth in the third, which is named before the file is refused.
    const std::vector<SPREC> NINE = {
        MKREC("CHON", 1, {{1, "C "}, {2, "H "}, {1, "O "}, {1, "N "}}),
        MKREC("ArHe-", 2, {{1, "Ar"}, {1, "He"}, {1, "e-"}, {0, "Zz"}, {1, "Cl"}}),
        MKREC("CF", 3, {{1, "C "}, {1, "F "}}),
        MKREC("never", 4, {{1, "C "}}),
    };
    ASSERT_TRUE(PUTFILE("NINE.FRD", NINE, true));
    const std::vector<SPREC> EIGHT = {NINE[0], NINE[1], NINE[3]};
    ASSERT_TRUE(PUTFILE("EIGHT.DAT", EIGHT, false));
    harness::CONRES C = LOAD("NINE.FRD\nEIGHT.DAT\n");
    EXPECT_FALSE(C.ENDED);
    EXPECT_TRUE(harness::MATCHES(C.OUT, "tests/solver/dialogue/getspf/fixtures/nine.out"));
    // The second file loads afresh: its own species only.
    EXPECT_EQ(F.SPFNAM, common::FNAME32("EIGHT.DAT"));
    EXPECT_EQ(F.KSPUNF, 0);
    EXPECT_EQ(F.FNA, 8);
    EXPECTROWS(ASREAD("EIGHT.DAT", false), 3);
}

// A truncated, a TAB-damaged and a garbage file, a fast-read name on a text file and
// an empty one: each gives the read-error text and the question again.
TEST_F(GETSPF, ReadErrorsAskAgain)
{
    const std::vector<SPREC> RECS = FAMILY(3);
    ASSERT_TRUE(PUTFILE("GOOD.DAT", RECS, false));
    const std::string GOOD = D.get("GOOD.DAT");
    D.put("CUT.DAT", GOOD.substr(0, 2 * 13 * 82 + 4 * 82 + 17));  // inside the third species
    std::string TAB = GOOD;
    TAB[13 * 82 + 20] = '\t';  // in the second species' molal mass
    D.put("TAB.DAT", TAB);
    D.put("JUNK.DAT", std::string("\x00\x01garbage\xff\r\n", 12));
    D.put("TEXT.FRD", GOOD);
    D.put("EMPTY.FRD", "");
    harness::CONRES C = LOAD("CUT.DAT\nTAB.DAT\nJUNK.DAT\nTEXT.FRD\nEMPTY.FRD\nGOOD.DAT\n");
    EXPECT_FALSE(C.ENDED);
    EXPECT_TRUE(harness::MATCHES(C.OUT, "tests/solver/dialogue/getspf/fixtures/readerr.out"));
    EXPECTROWS(ASREAD("GOOD.DAT", false), 3);
    EXPECT_FALSE(common::FISOPEN(harness::IO(), dialogue::IUSPF));
}

TEST_F(GETSPF, NameCheckAndOpenDialogue)
{
    ASSERT_TRUE(PUTFILE("TWO.FRD", FAMILY(2), true));
    // An illegal name; a missing text file, then a fast-read name for it ("Are you
    // trying to read species data?" yes): the file is read in the fast-read form.
    harness::CONRES C = LOAD("BAD?.DAT\nMISSING.DAT\ntwo.frd\ny\n");
    EXPECT_FALSE(C.ENDED);
    EXPECT_TRUE(harness::MATCHES(C.OUT, "tests/solver/dialogue/getspf/fixtures/open.out"));
    EXPECT_EQ(F.SPFNAM, common::FNAME32("two.frd"));
    EXPECT_EQ(F.KSPUNF, 1);
    EXPECTROWS(FAMILY(2), 2);  // bit for bit from the fast-read form
}

TEST_F(GETSPF, ANewFileHoldsNoSpecies)
{
    // A missing file re-entered as a new one: it is created, and holds nothing.
    harness::CONRES C = LOAD("MISSING.DAT\nNEW.DAT\nn\n");
    EXPECT_FALSE(C.ENDED);
    EXPECT_TRUE(harness::MATCHES(C.OUT, "tests/solver/dialogue/getspf/fixtures/newfile.out"));
    EXPECT_EQ(F.SPFNAM, common::FNAME32("NEW.DAT"));
    EXPECT_EQ(F.FNS, 0);
    EXPECT_EQ(F.FNA, 0);
    EXPECT_TRUE(D.exists("NEW.DAT"));
}

TEST_F(GETSPF, EndOfInputEndsTheDialogue)
{
    ASSERT_TRUE(PUTFILE("NINE.DAT", {MKREC("A", 1, {{1, "A1"}, {1, "A2"}, {1, "A3"}, {1, "A4"}, {1, "A5"}}),
                                     MKREC("B", 2, {{1, "A6"}, {1, "A7"}, {1, "A8"}, {1, "A9"}})},
                        false));
    harness::CONRES C = LOAD("NINE.DAT\n");
    EXPECT_TRUE(C.ENDED);
    EXPECT_EQ(F.FNA, 0);  // the refused attempt left nothing behind
    EXPECT_EQ(F.FNS, 0);
    EXPECT_FALSE(common::FISOPEN(harness::IO(), dialogue::IUSPF));
}
