// write_test.cpp: how THERMIN writes its output: a write that fails (at a file-size
// limit) leaves an existing file as it was and nothing else behind; a replaced file
// keeps its permissions and a link its target; names EQUIMIX and SPECKIT cannot
// open are warned of, by the rules of their own name check.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "common/dialog.h"
#include "tests/thermin/th.h"

using namespace thtest;

namespace {

// The entries of a directory, sorted.
std::vector<std::string> ENTRIES(const harness::fs::path& DIR)
{
    std::vector<std::string> V;
    for (const auto& E : harness::fs::directory_iterator(DIR)) V.push_back(E.path().filename().string());
    std::sort(V.begin(), V.end());
    return V;
}

// The program run in DIR with ARGS, its files limited to FSIZE bytes (RLIMIT_FSIZE,
// the signal of a write beyond it at its default action, as a shell's ulimit leaves
// it).  STATUS: the exit status, or 128 + the signal that ended it.
harness::RUNRES RUNLIM(const harness::fs::path& DIR, const std::vector<std::string>& ARGS, rlim_t FSIZE)
{
    harness::RUNRES R;
    harness::SCRATCH IO;
    const harness::fs::path OUT = IO.DIR / "stdout", ERR = IO.DIR / "stderr";
    const std::string PROG = harness::PROGPATH("thermin");
    std::vector<char*> ARGV{const_cast<char*>(PROG.c_str())};
    for (const std::string& A : ARGS) ARGV.push_back(const_cast<char*>(A.c_str()));
    ARGV.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t PID = ::fork();
    if (PID < 0) throw std::runtime_error("fork failed");
    if (PID == 0) {
        int O = ::open(OUT.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int E = ::open(ERR.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int I = ::open("/dev/null", O_RDONLY);
        if (O < 0 || E < 0 || I < 0 || ::chdir(DIR.c_str()) != 0) ::_exit(126);
        ::dup2(I, 0);
        ::dup2(O, 1);
        ::dup2(E, 2);
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit L;
        ::getrlimit(RLIMIT_FSIZE, &L);
        L.rlim_cur = FSIZE;
        if (::setrlimit(RLIMIT_FSIZE, &L) != 0) ::_exit(125);
        ::execv(PROG.c_str(), ARGV.data());
        ::_exit(127);
    }
    const auto END = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int ST = 0;
    for (;;) {
        if (::waitpid(PID, &ST, WNOHANG) == PID) break;
        if (std::chrono::steady_clock::now() > END) {
            ::kill(PID, SIGKILL);
            ::waitpid(PID, &ST, 0);
            R.TIMEDOUT = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    R.STATUS = WIFEXITED(ST) ? WEXITSTATUS(ST) : WIFSIGNALED(ST) ? 128 + WTERMSIG(ST) : -1;
    R.OUT = harness::READFILE(OUT);
    R.ERR = harness::READFILE(ERR);
    return R;
}

}  // namespace

// A write that fails part way, or only at the end byte of a fast-read file (which the
// channel writes when it closes), is reported; an existing file is left byte for byte
// as it was and a new one is not created; no file of the attempt is left behind.
TEST(Write, AFailedWriteLeavesTheOldFileAndNothingElse)
{
    struct WCASE {
        const char* WHAT;
        const char* NAME;
        bool OLD;                       // the file exists before
        std::vector<std::string> SPECS;
        rlim_t LIMIT;                   // bytes
    };
    // A text record is 1066 bytes, a fast-read file of one species 548.
    const WCASE CASES[] = {
        {"text, the second record beyond the limit", "OLD.DAT", true, {"Ar", "e-", "CO2"}, 2000},
        {"text, a new file", "NEW.DAT", false, {"Ar", "e-"}, 1500},
        {"fast-read, the third record beyond the limit", "OLD.FRD", true, {"Ar", "e-", "CO2"}, 1200},
        {"fast-read, only its end byte beyond the limit", "OLD.FRD", true, {"Ar"}, 547},
        {"fast-read, a new file whose end byte does not fit", "NEW.FRD", false, {"Ar"}, 547},
    };
    const std::string KEEP = "the old contents\r\n";
    for (const WCASE& C : CASES) {
        SCOPED_TRACE(C.WHAT);
        harness::SCRATCH D;
        if (C.OLD) D.put(C.NAME, KEEP);
        std::vector<std::string> ARGS{"-i", FIXPATH("small.inp"), C.NAME};
        ARGS.insert(ARGS.end(), C.SPECS.begin(), C.SPECS.end());
        const harness::RUNRES R = RUNLIM(D.DIR, ARGS, C.LIMIT);
        EXPECT_FALSE(R.TIMEDOUT);
        EXPECT_EQ(R.STATUS, 1) << R.ERR;
        EXPECT_NE(R.ERR.find(std::string("thermin: writing ") + C.NAME + " failed (File too large); " +
                             (C.OLD ? std::string(C.NAME) + " is left as it was" : "nothing is written")),
                  std::string::npos)
            << R.ERR;
        EXPECT_EQ(R.OUT, "");
        if (C.OLD) {
            EXPECT_EQ(ENTRIES(D.DIR), std::vector<std::string>{C.NAME});
            EXPECT_EQ(D.get(C.NAME), KEEP);
        } else {
            EXPECT_TRUE(ENTRIES(D.DIR).empty());
        }
        // With room enough the same command replaces the file whole.
        const harness::RUNRES OK = RUNLIM(D.DIR, ARGS, 1 << 20);
        EXPECT_EQ(OK.STATUS, 0) << OK.ERR;
        EXPECT_EQ(ENTRIES(D.DIR), std::vector<std::string>{C.NAME});
        int RC;
        EXPECT_EQ(READALL(D.DIR, C.NAME, true, RC).size(), C.SPECS.size());
        EXPECT_EQ(RC, common::RDEOF);
    }
}

// The file replaced keeps its permissions; a link of the output's name keeps pointing
// where it did, and its target gets the new contents.
TEST(Write, AReplacedFileKeepsItsPermissionsAndALinkItsTarget)
{
    harness::SCRATCH D;
    harness::INDIR W(D.DIR);
    D.put("OLD.DAT", "old\r\n");
    harness::fs::permissions("OLD.DAT", harness::fs::perms(0640));
    ASSERT_EQ(THRUN({"-i", FIXPATH("small.inp"), "OLD.DAT", "Ar"}).STATUS, 0);
    EXPECT_EQ(harness::fs::status("OLD.DAT").permissions(), harness::fs::perms(0640));
    EXPECT_EQ(D.get("OLD.DAT").size(), 1066u);

    harness::fs::create_directory("SUB");
    D.put("SUB/TARGET.DAT", "old\r\n");
    harness::fs::create_symlink("SUB/TARGET.DAT", "LINK.DAT");
    const THRES R = THRUN({"-i", FIXPATH("small.inp"), "LINK.DAT", "Ar", "e-"});
    ASSERT_EQ(R.STATUS, 0) << R.ERR;
    EXPECT_TRUE(harness::fs::is_symlink("LINK.DAT"));
    EXPECT_EQ(D.get("SUB/TARGET.DAT").size(), 2u * 1066u);
    EXPECT_EQ(ENTRIES(D.DIR), (std::vector<std::string>{"LINK.DAT", "OLD.DAT", "SUB"}));
    EXPECT_EQ(ENTRIES(D.path("SUB")), std::vector<std::string>{"TARGET.DAT"});
    // An output in another folder is written there, by a new file of that folder.
    ASSERT_EQ(THRUN({"-i", FIXPATH("small.inp"), "SUB/NEW.FRD", "Ar"}).STATUS, 0);
    EXPECT_EQ(ENTRIES(D.path("SUB")), (std::vector<std::string>{"NEW.FRD", "TARGET.DAT"}));
    EXPECT_EQ(D.get("SUB/NEW.FRD").size(), 548u);
}

// A name the programs' name check refuses is written with a warning that says why;
// one they open is written without a word.  The warning agrees with the check itself
// (a blank is the exception: the check ends the name there and opens another file).
TEST(Write, NamesTheProgramsCannotOpenAreWarnedOf)
{
    struct NCASE {
        const char* NAME;
        const char* WHY;  // null: no warning
    };
    const NCASE CASES[] = {
        {"COMB.DAT", nullptr},
        {"propane.frd", nullptr},
        {"12345678.123", nullptr},
        {"NOEXT", nullptr},
        {"A.", nullptr},
        {"a-b_c~1.d$t", nullptr},
        {"propane_air.dat", "its base, before the dot, has more than 8 characters"},
        {"123456789", "its base, before the dot, has more than 8 characters"},
        {"SPECIES.DATA", "its extension has more than 3 characters"},
        {"A.B.DAT", "it has a second dot"},
        {".DAT", "it begins with a dot"},
        {"A+B.DAT", "the character + may not appear in a name"},
        {"X[1].DAT", "the characters [ ] may not appear in a name"},
        {"Q?.DAT", "the character ? may not appear in a name"},
        {"AB:C.DAT", "the character : may not appear in a name"},
        {"A B.DAT", "it holds a blank, which ends a name at their prompts"},
        {"my.fuel.data", "it has a second dot; its extension has more than 3 characters"},
        {"too_long1.fuel.d=t", "it has a second dot; the character = may not appear in a name; its base, before the dot, has more than 8 characters; its extension has more than 3 characters"},
    };
    for (const NCASE& C : CASES) {
        SCOPED_TRACE(C.NAME);
        harness::SCRATCH D;
        harness::INDIR W(D.DIR);
        const THRES R = THRUN({"-i", FIXPATH("small.inp"), C.NAME, "Ar"});
        EXPECT_EQ(R.STATUS, 0) << R.ERR;
        EXPECT_TRUE(D.exists(C.NAME));
        if (C.WHY) {
            EXPECT_EQ(R.ERR, std::string("thermin: warning: EQUIMIX and SPECKIT cannot open the name ") +
                                 C.NAME + " (" + C.WHY + "); it is written all the same: rename it to use it there\n");
        } else {
            EXPECT_EQ(R.ERR, "");
        }
        if (std::string(C.NAME).find(' ') != std::string::npos) continue;
        int IBAD = -1, IUNF = -1;
        harness::CONRUN("", [&] { common::CHKNAM(harness::IO(), common::FNAME32(C.NAME), IBAD, IUNF); });
        EXPECT_EQ(IBAD, C.WHY ? 1 : 0);
    }
}
