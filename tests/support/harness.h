// harness.h: the transcript harness of the tests (header only).
//
// A dialogue is tested end to end: a script of answers on standard input, and the
// whole console transcript (and any file written) compared with expected fixtures.
//
// 1. A program, as a separate process, in a scratch directory:
//
//      harness::SCRATCH D({{"tests/common/dialog/fixtures/COMB.DAT"},      // copied in
//                          {"tests/common/dialog/fixtures/two.dat", "TWO.DAT"}});  // renamed
//      harness::RUNRES R = harness::RUN(harness::PROGPATH("equimix"), D.DIR, "n\ny\n");
//      EXPECT_FALSE(R.TIMEDOUT);
//      EXPECT_EQ(R.STATUS, 0);
//      EXPECT_TRUE(harness::MATCHES(R.OUT, "tests/common/dialog/fixtures/run1.out"));
//      EXPECT_TRUE(harness::MATCHES(D.get("SAVE.TXT"), "tests/common/dialog/fixtures/run1.sav"));
//
//    RUN kills the program after TIMEOUT seconds (default 60), so a hang fails the
//    test (TIMEDOUT) instead of blocking the build.  RUNFILE takes the answers from a
//    file (relative paths are under the source tree).  STATUS is the exit status, or
//    128 + the signal that ended it.  SCRATCH makes a fresh directory (removed at the
//    end of the test unless EQ_KEEP=1 is set); put/get/exists work on its files.
//
// 2. One routine in this process, with the console on strings:
//
//      harness::INDIR W(D.DIR);   // file names are relative to the current directory
//      harness::CONRES C = harness::CONRUN("comb.frd\n", [&] { common::GETFIL(9, FN, 2, IUNF); });
//      EXPECT_FALSE(C.ENDED);     // ENDED: the routine met the end of its input
//      EXPECT_TRUE(harness::MATCHES(C.OUT, "tests/common/dialog/fixtures/getfil1.out"));
//
//    At the end of input CONRUN does what the program entry does: every file is closed
//    (and kept).  Otherwise files the routine opened stay open for the test to see.
//
// 3. MATCHES(ACTUAL, EXPECTED): EXPECTED is a path (relative: under the source tree).
//    On a difference it names the first line that differs and leaves the actual text
//    in ${EQ_BINARY_DIR}/actual/<name>.  With EQ_UPDATE=1 in the environment it writes
//    ACTUAL as the new expected file and passes: generate fixtures that way, then
//    read every one before committing it.
#pragma once
#include <gtest/gtest.h>

#include "common/channel.h"
#include "common/format.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/channel.h"

namespace harness {

namespace fs = std::filesystem;

// A path under the source tree (an absolute path is kept).
inline fs::path SRCPATH(const fs::path& P) { return P.is_absolute() ? P : fs::path(EQ_SOURCE_DIR) / P; }

// A program built with the tests: "equimix", "speckit".
inline std::string PROGPATH(const std::string& NAME) { return (fs::path(EQ_BINARY_DIR) / NAME).string(); }

inline std::string READFILE(const fs::path& P)
{
    std::ifstream F(P, std::ios::binary);
    std::ostringstream S;
    S << F.rdbuf();
    return S.str();
}

inline void WRITEFILE(const fs::path& P, const std::string& S)
{
    if (P.has_parent_path()) fs::create_directories(P.parent_path());
    std::ofstream F(P, std::ios::binary | std::ios::trunc);
    F << S;
}

inline bool envon(const char* NAME)
{
    const char* V = std::getenv(NAME);
    return V && std::string(V) == "1";
}

// One file of a scratch directory: SRC (under the source tree) copied in as AS
// (default: the same file name).
struct FIXTURE {
    std::string SRC;
    std::string AS = "";
};

// A fresh directory with fixture files copied in; removed when the test ends.
struct SCRATCH {
    fs::path DIR;
    SCRATCH(std::initializer_list<FIXTURE> FILES = {})
    {
        std::string T = (fs::temp_directory_path() / "eqtest-XXXXXX").string();
        if (!::mkdtemp(T.data())) throw std::runtime_error("mkdtemp failed");
        DIR = T;
        for (const FIXTURE& X : FILES) {
            fs::path S = SRCPATH(X.SRC);
            fs::copy_file(S, DIR / (X.AS.empty() ? S.filename().string() : X.AS));
        }
    }
    SCRATCH(const SCRATCH&) = delete;
    SCRATCH& operator=(const SCRATCH&) = delete;
    ~SCRATCH()
    {
        std::error_code EC;
        if (!envon("EQ_KEEP")) fs::remove_all(DIR, EC);
    }
    fs::path path(const std::string& NAME) const { return DIR / NAME; }
    void put(const std::string& NAME, const std::string& TEXT) const { WRITEFILE(DIR / NAME, TEXT); }
    std::string get(const std::string& NAME) const { return READFILE(DIR / NAME); }
    bool exists(const std::string& NAME) const { return fs::exists(DIR / NAME); }
};

// The current directory changed for the life of this object.
struct INDIR {
    fs::path OLD;
    explicit INDIR(const fs::path& P) : OLD(fs::current_path()) { fs::current_path(P); }
    INDIR(const INDIR&) = delete;
    INDIR& operator=(const INDIR&) = delete;
    ~INDIR()
    {
        std::error_code EC;
        fs::current_path(OLD, EC);
    }
};

struct RUNRES {
    std::string OUT;        // standard output: the console transcript
    std::string ERR;        // standard error
    int STATUS = -1;        // exit status, or 128 + signal
    bool TIMEDOUT = false;  // killed after the time limit
};

// Run PROG in DIR with INPUT on its standard input.
inline RUNRES RUN(const std::string& PROG, const fs::path& DIR, const std::string& INPUT,
                  int TIMEOUT = 60)
{
    RUNRES R;
    SCRATCH IO;  // the streams live outside DIR, so that DIR holds only the program's files
    const fs::path IN = IO.DIR / "stdin", OUT = IO.DIR / "stdout", ERR = IO.DIR / "stderr";
    WRITEFILE(IN, INPUT);
    std::fflush(nullptr);
    const pid_t PID = ::fork();
    if (PID < 0) throw std::runtime_error("fork failed");
    if (PID == 0) {
        ::setpgid(0, 0);
        int I = ::open(IN.c_str(), O_RDONLY);
        int O = ::open(OUT.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int E = ::open(ERR.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (I < 0 || O < 0 || E < 0 || ::chdir(DIR.c_str()) != 0) ::_exit(126);
        ::dup2(I, 0);
        ::dup2(O, 1);
        ::dup2(E, 2);
        ::execl(PROG.c_str(), PROG.c_str(), (char*)nullptr);
        ::_exit(127);
    }
    const auto END = std::chrono::steady_clock::now() + std::chrono::seconds(TIMEOUT);
    int ST = 0;
    for (;;) {
        pid_t W = ::waitpid(PID, &ST, WNOHANG);
        if (W == PID) break;
        if (std::chrono::steady_clock::now() > END) {
            ::kill(-PID, SIGKILL);
            ::kill(PID, SIGKILL);
            ::waitpid(PID, &ST, 0);
            R.TIMEDOUT = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    R.STATUS = WIFEXITED(ST) ? WEXITSTATUS(ST) : WIFSIGNALED(ST) ? 128 + WTERMSIG(ST) : -1;
    R.OUT = READFILE(OUT);
    R.ERR = READFILE(ERR);
    return R;
}

// The same with the answers from a file (relative: under the source tree).
inline RUNRES RUNFILE(const std::string& PROG, const fs::path& DIR, const fs::path& INPATH,
                      int TIMEOUT = 60)
{
    return RUN(PROG, DIR, READFILE(SRCPATH(INPATH)), TIMEOUT);
}

struct CONRES {
    std::string OUT;     // everything written on the console
    bool ENDED = false;  // the routine met the end of its input (ENDINPUT)
};

// The channels of the routines a test runs in this process: the console, the file
// channels and the dialogue's hint counters and file open.  A problem state whose
// monitor or typed species a test exercises points at it (S.IO = &harness::IO()).
inline common::Channels& IO()
{
    static common::Channels io;
    return io;
}

// The hint counters of YESNO and GETFIL at 0, as at the start of a program.
inline void RESETHINTS()
{
    IO().nhint = 0;
    IO().npath = 0;
}

// A fresh start: every file closed, the console on standard input and output, the
// hint counters at 0 and the plain file open.
inline common::Channels& FRESHIO()
{
    common::Channels& io = IO();
    common::FCLOSEALL(io);
    io.in = nullptr;
    io.out = nullptr;
    io.nhint = 0;
    io.npath = 0;
    io.opnfil = nullptr;
    return io;
}

// Run BODY in this process with the console of IO() on strings.
template <class F>
CONRES CONRUN(const std::string& INPUT, F&& BODY)
{
    CONRES R;
    std::istringstream IN(INPUT);
    std::ostringstream OUT;
    common::Channels& io = IO();
    struct RESTORE {
        common::Channels& io;
        ~RESTORE() { common::CONSOLE(io, nullptr, nullptr); }
    } G{io};
    common::CONSOLE(io, &IN, &OUT);
    try {
        BODY();
    } catch (const common::ENDINPUT&) {
        common::FCLOSEALL(io);  // as the program entry does
        R.ENDED = true;
    }
    R.OUT = OUT.str();
    return R;
}

// Compare ACTUAL with the expected file (EQ_UPDATE=1: write it instead).
inline ::testing::AssertionResult MATCHES(const std::string& ACTUAL, const fs::path& EXPECTED)
{
    const fs::path P = SRCPATH(EXPECTED);
    if (envon("EQ_UPDATE")) {
        WRITEFILE(P, ACTUAL);
        return ::testing::AssertionSuccess() << "updated " << P;
    }
    if (!fs::exists(P))
        return ::testing::AssertionFailure()
               << "no expected file " << P << " (EQ_UPDATE=1 writes it from this run)";
    const std::string WANT = READFILE(P);
    if (WANT == ACTUAL) return ::testing::AssertionSuccess();
    const fs::path KEEP = fs::path(EQ_BINARY_DIR) / "actual" / P.filename();
    WRITEFILE(KEEP, ACTUAL);
    // The first line that differs.
    std::istringstream A(ACTUAL), W(WANT);
    std::string LA, LW;
    int LINE = 0;
    for (;;) {
        ++LINE;
        bool HA = (bool)std::getline(A, LA), HW = (bool)std::getline(W, LW);
        if (!HA && !HW) break;  // only the final line end differs
        if (HA != HW || LA != LW) {
            return ::testing::AssertionFailure()
                   << P.filename() << " differs at line " << LINE << "\n  expected: "
                   << (HW ? "\"" + LW + "\"" : "<end>") << "\n  actual:   "
                   << (HA ? "\"" + LA + "\"" : "<end>") << "\n  actual text kept in " << KEEP;
        }
    }
    return ::testing::AssertionFailure()
           << P.filename() << " differs in its final line end; actual kept in " << KEEP;
}

}  // namespace harness
