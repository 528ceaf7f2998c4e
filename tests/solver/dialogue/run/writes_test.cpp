// writes_test.cpp: EQUIMIX end to end where its writes fail.  A file that could not
// be written whole is named as not saved, with the system's reason, and the session
// ends with status 4; a file already open on another channel is refused; a console
// that cannot be written ends the program with a message on standard error; a file
// the host will not make or open says so, and why.  The program runs as a child with
// a file-size limit (a full device as the program meets it), with its standard output
// on a pipe (which no size limit cuts) or on /dev/full, and, where the test runs as
// root, as the unprivileged user, so that file permissions hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

const std::string FIX = "tests/solver/dialogue/run/fixtures/";

struct LIMITS {
    long FSIZE = -1;                // bytes any file of the program may reach; -1 none
    const char* STDOUT = nullptr;   // a path for standard output instead of the pipe
    bool UNPRIVILEGED = false;      // as root: run as the user nobody
};

// Run PROG in DIR with INPUT on standard input, under the limits L.  STATUS 125: the
// child could not give up root, or the unprivileged user may not run PROG in DIR (a
// build in a private folder).
harness::RUNRES RUNLIMITED(const std::string& PROG, const fs::path& DIR, const std::string& INPUT,
                           const LIMITS& L, int TIMEOUT = 60)
{
    harness::RUNRES R;
    harness::SCRATCH IO;
    const fs::path IN = IO.DIR / "stdin", ERR = IO.DIR / "stderr";
    harness::WRITEFILE(IN, INPUT);
    int PIPE[2];
    if (::pipe(PIPE) != 0) throw std::runtime_error("pipe failed");
    std::fflush(nullptr);
    const pid_t PID = ::fork();
    if (PID < 0) throw std::runtime_error("fork failed");
    if (PID == 0) {
        ::setpgid(0, 0);
        int I = ::open(IN.c_str(), O_RDONLY);
        int O = L.STDOUT ? ::open(L.STDOUT, O_WRONLY) : PIPE[1];
        int E = ::open(ERR.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (I < 0 || O < 0 || E < 0) ::_exit(126);
        ::dup2(I, 0);
        ::dup2(O, 1);
        ::dup2(E, 2);
        ::close(PIPE[0]);
        if (L.UNPRIVILEGED && ::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(125);
            if (::access(PROG.c_str(), X_OK) != 0 || ::access(DIR.c_str(), X_OK) != 0) ::_exit(125);
        }
        if (L.FSIZE >= 0) {
            struct rlimit LIM;
            ::getrlimit(RLIMIT_FSIZE, &LIM);
            LIM.rlim_cur = (rlim_t)L.FSIZE;
            if (::setrlimit(RLIMIT_FSIZE, &LIM) != 0) ::_exit(126);
        }
        if (::chdir(DIR.c_str()) != 0) ::_exit(126);
        ::execl(PROG.c_str(), PROG.c_str(), (char*)nullptr);
        ::_exit(127);
    }
    ::close(PIPE[1]);
    const auto END = std::chrono::steady_clock::now() + std::chrono::seconds(TIMEOUT);
    char BUF[4096];
    for (;;) {
        struct pollfd P = {PIPE[0], POLLIN, 0};
        const int N = ::poll(&P, 1, 100);
        if (N > 0) {
            const ssize_t K = ::read(PIPE[0], BUF, sizeof BUF);
            if (K <= 0) break;  // every writer has gone
            R.OUT.append(BUF, (size_t)K);
        }
        if (std::chrono::steady_clock::now() > END) {
            ::kill(-PID, SIGKILL);
            ::kill(PID, SIGKILL);
            R.TIMEDOUT = true;
            break;
        }
    }
    ::close(PIPE[0]);
    int ST = 0;
    ::waitpid(PID, &ST, 0);
    R.STATUS = WIFEXITED(ST) ? WEXITSTATUS(ST) : WIFSIGNALED(ST) ? 128 + WTERMSIG(ST) : -1;
    R.ERR = harness::READFILE(ERR);
    return R;
}

// TEXT with every FROM replaced by TO.
std::string REPLACED(std::string TEXT, const std::string& FROM, const std::string& TO)
{
    for (size_t P = TEXT.find(FROM); P != std::string::npos; P = TEXT.find(FROM, P + TO.size()))
        TEXT.replace(P, FROM.size(), TO);
    return TEXT;
}

// A file's end-of-run line as the program writes it: the name in 32 columns.
std::string NAMED(const std::string& TEXT, const std::string& NAME)
{
    return TEXT + NAME + std::string(32 - NAME.size(), ' ') + "\n";
}

}  // namespace

// On a device that takes 1000 bytes a file (the host's file-size limit): the saved
// output, the monitor file and the table file are each named as NOT SAVED, with the
// system's reason, and the session ends with status 4.  Everything else in the
// transcript is as in the same session without the limit, which saves every file.
TEST(Writes, FullDeviceIsReportedNotSaved)
{
    struct CASE {
        const char* NAME;
        std::vector<const char*> FILES;  // species files
        std::vector<std::pair<const char*, const char*>> SAVED;  // file, its end-of-run text
        int FREE;                        // status without the limit
    };
    const CASE CASES[] = {
        {"full_device", {"data/HYDOX.DAT"},
         {{"MON.TXT", "\n The run MONITOR was "}, {"OUT.TXT", "\n The OUTPUT for this run was "},
          {"TAB.PRN", "\n The OUTPUT for this run was "}}, 0},
        // A table whose third case fails (status 3) into a file that is not saved:
        // the lost file outranks the failure.
        {"table_fail3", {"tests/solver/dialogue/run/fixtures/HNEG.DAT"}, {{"TAB.PRN", "\n The OUTPUT for this run was "}}, 3},
    };
    for (const CASE& C : CASES) {
        SCOPED_TRACE(C.NAME);
        const std::string IN = harness::READFILE(harness::SRCPATH(FIX + C.NAME + ".in"));
        harness::SCRATCH FREE, FULL;
        for (const char* F : C.FILES) {
            const fs::path P = harness::SRCPATH(F);
            fs::copy_file(P, FREE.path(P.filename().string()));
            fs::copy_file(P, FULL.path(P.filename().string()));
        }
        const harness::RUNRES A = RUNLIMITED(harness::PROGPATH("equimix"), FREE.DIR, IN, LIMITS{});
        LIMITS LIM;
        LIM.FSIZE = C.NAME == std::string("full_device") ? 1000 : 300;
        const harness::RUNRES B = RUNLIMITED(harness::PROGPATH("equimix"), FULL.DIR, IN, LIM);
        ASSERT_FALSE(A.TIMEDOUT);
        ASSERT_FALSE(B.TIMEDOUT);
        EXPECT_EQ(A.STATUS, C.FREE);
        EXPECT_EQ(B.STATUS, 4);
        EXPECT_EQ(B.ERR, "");
        std::string WANT = A.OUT;
        for (const auto& [FILE, TEXT] : C.SAVED) {
            ASSERT_NE(WANT.find(NAMED(std::string(TEXT) + "SAVED in file ", FILE)), std::string::npos) << FILE;
            WANT = REPLACED(WANT, NAMED(std::string(TEXT) + "SAVED in file ", FILE),
                            NAMED(std::string(TEXT) + "NOT SAVED in file ", FILE) +
                                " The system says: File too large\n");
            // What was written stays, cut at the limit.
            ASSERT_TRUE(FULL.exists(FILE)) << FILE;
            EXPECT_LE(FULL.get(FILE).size(), (size_t)LIM.FSIZE) << FILE;
            EXPECT_GT(FREE.get(FILE).size(), (size_t)LIM.FSIZE) << FILE;
        }
        EXPECT_EQ(B.OUT, WANT);
        if (C.NAME == std::string("full_device")) {
            EXPECT_TRUE(harness::MATCHES(B.OUT, FIX + "full_device.out"));
        }
    }
}

// One host file named for two channels: a new saved-output file A.TXT, then a.txt
// and A.TXT (old) for the monitor, are refused and the name asked again; so is a
// hard link to the open saved-output file (the same file by another name).  Each
// file then holds only its own output.
TEST(Writes, OneFileIsNotOpenOnTwoChannels)
{
    harness::SCRATCH D({{"data/HYDOX.DAT"}});
    D.put("OLD.TXT", "old contents\n");
    fs::create_hard_link(D.path("OLD.TXT"), D.path("HARD.TXT"));
    const harness::RUNRES R = harness::RUNFILE(harness::PROGPATH("equimix"), D.DIR, FIX + "two_channels.in");
    EXPECT_FALSE(R.TIMEDOUT);
    EXPECT_EQ(R.STATUS, 0);
    EXPECT_EQ(R.ERR, "");
    EXPECT_TRUE(harness::MATCHES(R.OUT, FIX + "two_channels.out"));
    EXPECT_TRUE(harness::MATCHES(D.get("A.TXT"), FIX + "two_channels.sav"));
    EXPECT_TRUE(harness::MATCHES(D.get("B.TXT"), FIX + "two_channels.mon"));
    EXPECT_EQ(D.get("A.TXT").find("SPROP"), std::string::npos);
    // The second run's output in the old file, its monitor in a file of its own.
    EXPECT_NE(D.get("OLD.TXT").find("Composition at T =   2000.00 K"), std::string::npos);
    EXPECT_EQ(D.get("OLD.TXT").find("Start of run monitor output"), std::string::npos);
    EXPECT_NE(D.get("C.TXT").find("Start of run monitor output"), std::string::npos);
}

// Standard output that takes nothing: the program ends at once, says so on standard
// error and exits with status 4, instead of running on and ending with status 0.
TEST(Writes, ConsoleThatCannotBeWrittenEndsTheProgram)
{
    harness::SCRATCH D({{"data/HYDOX.DAT"}});
    LIMITS L;
    L.STDOUT = "/dev/full";
    const harness::RUNRES R = RUNLIMITED(harness::PROGPATH("equimix"), D.DIR,
                                         harness::READFILE(harness::SRCPATH(FIX + "save_output.in")), L);
    EXPECT_FALSE(R.TIMEDOUT);
    EXPECT_EQ(R.STATUS, 4);
    EXPECT_EQ(R.ERR, "EQUIMIX: standard output could not be written (No space left on device); program ended\n");
    EXPECT_FALSE(D.exists("OUT1.TXT"));  // it ended at its first question
}

// A folder the user may not write in, a read-only old file and a species file the
// user may not read: each is named as a file that cannot be opened for writing (or
// reading), with the system's reason, and the name is asked again; a missing old
// file is still "Unable to find".  The files then opened are written as usual.
TEST(Writes, FileThatCannotBeOpenedSaysWhy)
{
    harness::SCRATCH D({{"data/HYDOX.DAT"}});
    D.put("UNREAD.DAT", "");
    D.put("W/RO.TXT", "read only\n");
    fs::permissions(D.path("HYDOX.DAT"), fs::perms::owner_read | fs::perms::owner_write |
                                             fs::perms::group_read | fs::perms::others_read);
    fs::permissions(D.path("UNREAD.DAT"), fs::perms::none);
    fs::permissions(D.path("W/RO.TXT"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(D.path("W"), fs::perms::all);
    fs::permissions(D.DIR, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    LIMITS L;
    L.UNPRIVILEGED = true;
    const harness::RUNRES R = RUNLIMITED(harness::PROGPATH("equimix"), D.DIR,
                                         harness::READFILE(harness::SRCPATH(FIX + "unwritable.in")), L);
    fs::permissions(D.DIR, fs::perms::owner_all);
    if (R.STATUS == 125) GTEST_SKIP() << "the program cannot be run as an unprivileged user here";
    EXPECT_FALSE(R.TIMEDOUT);
    EXPECT_EQ(R.STATUS, 0);
    EXPECT_EQ(R.ERR, "");
    EXPECT_TRUE(harness::MATCHES(R.OUT, FIX + "unwritable.out"));
    EXPECT_EQ(D.get("W/RO.TXT"), "read only\n");
    EXPECT_FALSE(D.exists("OUT.TXT"));
    EXPECT_NE(D.get("W/OUT.TXT").find("Composition at T =   3000.00 K"), std::string::npos);
    EXPECT_NE(D.get("W/MON.TXT").find("Start of run monitor output"), std::string::npos);
}
