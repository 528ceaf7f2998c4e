// sk.h: helpers of the SPECKIT tests (header only).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace sktest {

namespace fs = std::filesystem;

const std::string FIX = "tests/manager/fixtures/";

// The lines of a text (a final line end ends the last line, it starts no new one).
inline std::vector<std::string> LINES(const std::string& TEXT)
{
    std::vector<std::string> V;
    std::istringstream S(TEXT);
    std::string L;
    while (std::getline(S, L)) V.push_back(L);
    return V;
}

// The records of a formatted species file: its 13-line blocks, CR LF kept.
inline std::vector<std::string> RECORDS(const std::string& TEXT)
{
    std::vector<std::string> R;
    size_t P = 0;
    while (P < TEXT.size()) {
        size_t Q = P;
        for (int K = 0; K < 13 && Q != std::string::npos; ++K) {
            Q = TEXT.find('\n', Q);
            if (Q != std::string::npos) ++Q;
        }
        if (Q == std::string::npos) Q = TEXT.size();
        R.push_back(TEXT.substr(P, Q - P));
        P = Q;
    }
    return R;
}

// A formatted file of N species: the record of TEMPLATE (13 lines) renamed
// PREFIX01, PREFIX02, ...
inline std::string MANY(const std::string& TEMPLATE, const std::string& PREFIX, int N)
{
    std::string OUT;
    for (int K = 1; K <= N; ++K) {
        std::string R = TEMPLATE;
        std::string NAME = PREFIX + (K < 10 ? "0" : "") + std::to_string(K);
        NAME.resize(8, ' ');
        R.replace(0, 8, NAME);
        OUT += R;
    }
    return OUT;
}

// Run PROG with the arguments ARGS (no input): its status, standard output and error.
// OUTTO: where standard output goes instead of a file whose text is returned.
inline harness::RUNRES RUNARGS(const std::string& PROG, const std::vector<std::string>& ARGS,
                               const std::string& OUTTO = "")
{
    harness::RUNRES R;
    harness::SCRATCH IO;
    const fs::path OUT = IO.DIR / "stdout", ERR = IO.DIR / "stderr";
    std::fflush(nullptr);
    const pid_t PID = ::fork();
    if (PID == 0) {
        int I = ::open("/dev/null", O_RDONLY);
        int O = ::open(OUTTO.empty() ? OUT.c_str() : OUTTO.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int E = ::open(ERR.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (I < 0 || O < 0 || E < 0) ::_exit(126);
        ::dup2(I, 0);
        ::dup2(O, 1);
        ::dup2(E, 2);
        std::vector<char*> AV;
        AV.push_back(const_cast<char*>(PROG.c_str()));
        for (const std::string& A : ARGS) AV.push_back(const_cast<char*>(A.c_str()));
        AV.push_back(nullptr);
        ::execv(PROG.c_str(), AV.data());
        ::_exit(127);
    }
    // A program that does not end within 30 s is killed, so that a hang fails.
    const auto END = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int ST = 0;
    while (::waitpid(PID, &ST, WNOHANG) != PID) {
        if (std::chrono::steady_clock::now() > END) {
            ::kill(PID, SIGKILL);
            ::waitpid(PID, &ST, 0);
            R.TIMEDOUT = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    R.STATUS = WIFEXITED(ST) ? WEXITSTATUS(ST) : 128 + WTERMSIG(ST);
    R.OUT = OUTTO.empty() ? harness::READFILE(OUT) : "";
    R.ERR = harness::READFILE(ERR);
    return R;
}

}  // namespace sktest
