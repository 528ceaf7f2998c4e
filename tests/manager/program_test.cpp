// program_test.cpp: SPECKIT as a program: its command line, the end of its input at
// every prompt, and hostile answers put in place of the answers of its scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/manager/sk.h"
#include "tests/support/harness.h"

using namespace sktest;

namespace {

const std::string EOFLINE = "SPECKIT: end of input; program ended\n";

// The answer scripts of the transcript tests that walk through every task.
const char* SCRIPTS[] = {"entry_h2o", "fix_h2o", "save_select", "damaged", "abort_clear_save", "hostile"};

// The scratch directory of a script: the files its transcript case gives it.
void FILESFOR(const std::string& NAME, const harness::SCRATCH& D)
{
    auto CP = [&](const char* SRC, const char* AS) { fs::copy_file(harness::SRCPATH(SRC), D.path(AS)); };
    if (NAME == "fix_h2o") CP("tests/manager/fixtures/entry_h2o.dat", "H2ONEW.DAT");
    if (NAME == "save_select") CP("data/COMB.DAT", "COMB.DAT");
    if (NAME == "damaged") {
        CP("tests/manager/fixtures/damaged.dat", "DAMAGED.DAT");
        CP("tests/manager/fixtures/damaged.frd", "DAMAGED.FRD");
        CP("tests/manager/fixtures/noend.frd", "NOEND.FRD");
        CP("tests/manager/fixtures/spihi0.dat", "SPIHI0.DAT");
        CP("tests/manager/fixtures/text.frd", "TEXT.FRD");
    }
}

std::string JOIN(const std::vector<std::string>& L, size_t N)
{
    std::string S;
    for (size_t K = 0; K < N && K < L.size(); ++K) S += L[K] + "\n";
    return S;
}

}  // namespace

TEST(Program, HelpAndVersion)
{
    const std::string SK = harness::PROGPATH("speckit");
    const harness::RUNRES H = RUNARGS(SK, {"--help"});
    EXPECT_EQ(H.STATUS, 0);
    EXPECT_EQ(H.ERR, "");
    EXPECT_EQ(H.OUT.rfind("Usage: speckit [--help | --version]\n", 0), 0u) << H.OUT;
    for (const char* S : {"reads its answers from standard input", "README.md", "SPECIES.DOC"})
        EXPECT_NE(H.OUT.find(S), std::string::npos) << S;
    const harness::RUNRES V = RUNARGS(SK, {"--version"});
    EXPECT_EQ(V.STATUS, 0);
    EXPECT_EQ(V.OUT, "SPECKIT v 3.30  IBM-PC\n");  // the banner's version
    // An answer that cannot be written is no answer.
    const harness::RUNRES F = RUNARGS(SK, {"--version"}, "/dev/full");
    EXPECT_EQ(F.STATUS, 1);
    EXPECT_EQ(F.ERR, "speckit: standard output could not be written\n");
    // Any other argument is refused with the usage, and nothing is asked.
    struct ACASE {
        std::vector<std::string> ARGS;
        std::string MSG;
    };
    const ACASE CASES[] = {
        {{"-h"}, "speckit: unknown argument -h"},
        {{"COMB.DAT"}, "speckit: unknown argument COMB.DAT"},
        {{"--versions"}, "speckit: unknown argument --versions"},
        {{""}, "speckit: unknown argument "},
        {{"--help", "--version"}, "speckit: 2 arguments; it takes one at most"},
    };
    for (const ACASE& C : CASES) {
        const harness::RUNRES R = RUNARGS(SK, C.ARGS);
        EXPECT_EQ(R.STATUS, 2) << C.MSG;
        EXPECT_EQ(R.OUT, "") << C.MSG;
        EXPECT_EQ(R.ERR, C.MSG + "\n\n" + H.OUT);
    }
}

// The input ends after each answer of each script in turn: the program ends at once
// with the line on standard error and status 1, whatever it was asking.
TEST(Program, EndOfInputAtEveryPrompt)
{
    for (const char* NAME : SCRIPTS) {
        const std::vector<std::string> L = LINES(harness::READFILE(harness::SRCPATH(FIX + NAME + ".in")));
        for (size_t N = 0; N < L.size(); ++N) {
            harness::SCRATCH D;
            FILESFOR(NAME, D);
            const harness::RUNRES R = harness::RUN(harness::PROGPATH("speckit"), D.DIR, JOIN(L, N), 20);
            ASSERT_FALSE(R.TIMEDOUT) << NAME << " after " << N << " answers";
            EXPECT_EQ(R.STATUS, 1) << NAME << " after " << N << " answers";
            EXPECT_EQ(R.ERR, EOFLINE) << NAME << " after " << N << " answers";
        }
    }
}

// Each answer of each script replaced by a hostile one, and a hostile line put
// before each answer: the program asks again or goes another way, but never
// crashes, hangs or reports a fault; it ends normally or at the end of its input.
TEST(Program, HostileAnswersInEveryPlace)
{
    const std::vector<std::string> HOSTILE = {
        "nan", "-Inf", "1e39", "-1e39", "1e-50", "99999999999", "-32769", "2.5",
        std::string(200, 'A'), std::string(200, '9'), std::string(100, ',') + std::string(100, '1'),
        "\t", "\x01\x02\x1b[2J\x7f", std::string(1, '\0') + "x", "*", ",", "-", "0", "-1", " y", "@",
    };
    size_t K = 0;
    for (const char* NAME : SCRIPTS) {
        const std::vector<std::string> L = LINES(harness::READFILE(harness::SRCPATH(FIX + NAME + ".in")));
        for (size_t I = 0; I < L.size(); ++I) {
            for (int INSERT = 0; INSERT <= 1; ++INSERT) {
                std::vector<std::string> M = L;
                const std::string& H = HOSTILE[K++ % HOSTILE.size()];
                if (INSERT) M.insert(M.begin() + (long)I, H);
                else M[I] = H;
                harness::SCRATCH D;
                FILESFOR(NAME, D);
                const harness::RUNRES R = harness::RUN(harness::PROGPATH("speckit"), D.DIR, JOIN(M, M.size()), 20);
                const std::string WHAT = std::string(NAME) + (INSERT ? " before answer " : " at answer ") +
                                         std::to_string(I + 1) + ": \"" + H.substr(0, 20) + "\"";
                ASSERT_FALSE(R.TIMEDOUT) << WHAT;
                EXPECT_TRUE(R.STATUS == 0 || R.STATUS == 1) << WHAT << " status " << R.STATUS;
                EXPECT_TRUE(R.ERR.empty() || R.ERR == EOFLINE) << WHAT << "\n" << R.ERR.substr(0, 2000);
            }
        }
    }
}
