// args_test.cpp: EQUIMIX's command line, end to end: --help and --version answered
// on standard output with status 0, any other argument refused with the usage on
// standard error and status 2, and without arguments the dialogue as always.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

#include "common/versn.h"
#include "tests/support/harness.h"

namespace {

// EQUIMIX run by the shell with ARGS (each quoted) and INPUT on standard input;
// OUTTO: where standard output goes (empty: a file whose text is returned).
harness::RUNRES RUNARGS(const std::vector<std::string>& ARGS, const std::string& INPUT,
                        const std::string& OUTTO = "")
{
    harness::SCRATCH IO;
    IO.put("in", INPUT);
    std::string CMD = "cd '" + IO.DIR.string() + "' && '" + harness::PROGPATH("equimix") + "'";
    for (const std::string& A : ARGS) CMD += " '" + A + "'";
    CMD += " <in >" + (OUTTO.empty() ? std::string("out") : OUTTO) + " 2>err";
    const int S = std::system(CMD.c_str());
    harness::RUNRES R;
    R.STATUS = WIFEXITED(S) ? WEXITSTATUS(S) : -1;
    R.OUT = OUTTO.empty() ? IO.get("out") : "";
    R.ERR = IO.get("err");
    return R;
}

}  // namespace

TEST(Arguments, HelpAndVersion)
{
    const harness::RUNRES H = RUNARGS({"--help"}, "");
    EXPECT_EQ(H.STATUS, 0);
    EXPECT_EQ(H.ERR, "");
    EXPECT_EQ(H.OUT.rfind("Usage: equimix [--help | --version]\n", 0), 0u) << H.OUT;
    for (const char* S : {"reads its answers from standard input", "README.md", "--version  the version"})
        EXPECT_NE(H.OUT.find(S), std::string::npos) << S;
    const harness::RUNRES V = RUNARGS({"--version"}, "");
    EXPECT_EQ(V.STATUS, 0);
    EXPECT_EQ(V.ERR, "");
    EXPECT_EQ(V.OUT, "EQUIMIX v 3.30  IBM-PC\n");
    EXPECT_EQ(V.OUT, "EQUIMIX " + std::string(common::VERSN, 14) + "\n");  // the banner's version
    // An answer that cannot be written is no answer.
    const harness::RUNRES F = RUNARGS({"--help"}, "", "/dev/full");
    EXPECT_EQ(F.STATUS, 1);
    EXPECT_EQ(F.ERR, "equimix: standard output could not be written\n");
}

TEST(Arguments, AnyOtherArgumentIsRefusedWithTheUsage)
{
    const harness::RUNRES H = RUNARGS({"--help"}, "");
    struct ACASE {
        std::vector<std::string> ARGS;
        std::string MSG;
    };
    const ACASE CASES[] = {
        {{"-h"}, "equimix: unknown argument -h"},
        {{"--bogus"}, "equimix: unknown argument --bogus"},
        {{"COMB.DAT"}, "equimix: unknown argument COMB.DAT"},
        {{""}, "equimix: unknown argument "},
        {{"--help", "--version"}, "equimix: 2 arguments; it takes one at most"},
    };
    for (const ACASE& C : CASES) {
        // The dialogue does not start: its answers are not read.
        const harness::RUNRES R = RUNARGS(C.ARGS, "n\nCOMB.DAT\n");
        EXPECT_EQ(R.STATUS, 2) << C.MSG;
        EXPECT_EQ(R.OUT, "") << C.MSG;
        EXPECT_EQ(R.ERR, C.MSG + "\n\n" + H.OUT);
    }
}

TEST(Arguments, WithoutArgumentsTheDialogueStarts)
{
    harness::SCRATCH D;
    const harness::RUNRES R = harness::RUN(harness::PROGPATH("equimix"), D.DIR, "n\n");
    const harness::RUNRES S = RUNARGS({}, "n\n");
    EXPECT_EQ(S.STATUS, 1);  // the end of its input
    EXPECT_EQ(S.OUT, R.OUT);
    EXPECT_NE(S.OUT.find(" EQUIMIX chemical equilibrium solver, v 3.30  IBM-PC"), std::string::npos);
    EXPECT_EQ(S.ERR, "EQUIMIX: end of input; program ended\n");
}
