// run.cpp: EXPAND and RUNALL.
#include "batch/run.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace batch {

std::vector<std::vector<CASEIN>> EXPAND(const PROBLEM& PB)
{
    std::vector<std::vector<CASEIN>> CHAINS;
    int INDEX = 0;
    for (size_t K = 0; K < PB.CASES.size(); ++K) {
        const CASEDEF& C = PB.CASES[K];
        const std::vector<double>& IN = C.VALS[0];
        const std::vector<double>& OUT = C.VALS[1];
        const bool ONE = IN.size() == 1 || OUT.size() == 1;
        if (ONE) CHAINS.emplace_back();
        for (double XO : OUT) {
            if (!ONE) CHAINS.emplace_back();
            for (double XI : IN) {
                CASEIN E;
                E.INDEX = ++INDEX;
                E.TABLE = (int)K;
                E.MODEI = C.MODEI;
                E.VAR[0] = C.VAR[0];
                E.VAR[1] = C.VAR[1];
                E.VAL[0] = XI;
                E.VAL[1] = XO;
                E.TEST = C.TEST;
                E.PEST = C.PEST;
                E.FROZEN = C.FROZEN;
                E.SOUND = C.SOUND;
                E.WARM = C.WARM;
                CHAINS.back().push_back(E);
            }
        }
    }
    return CHAINS;
}

std::vector<RESULT> RUNALL(const SYSTEM& SY, const std::vector<std::vector<CASEIN>>& CHAINS, int JOBS,
                           const std::function<void(size_t)>& PROGRESS)
{
    size_t N = 0;
    std::vector<size_t> FIRST;
    for (auto& CH : CHAINS) {
        FIRST.push_back(N);
        N += CH.size();
    }
    std::vector<RESULT> ALL(N);
    std::atomic<size_t> NEXT{0}, DONE{0};
    auto WORK = [&] {
        std::vector<RESULT> OUT;
        for (size_t K; (K = NEXT++) < CHAINS.size();) {
            SOLVECHAIN(SY, CHAINS[K], OUT);
            for (size_t I = 0; I < OUT.size(); ++I) ALL[FIRST[K] + I] = OUT[I];
            DONE += OUT.size();
        }
    };
    if (JOBS < 1) JOBS = 1;
    std::vector<std::thread> TH;
    for (int J = 0; J < JOBS; ++J) TH.emplace_back(WORK);
    if (PROGRESS)
        while (DONE < N) {
            PROGRESS(DONE);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    for (auto& T : TH) T.join();
    if (PROGRESS) PROGRESS(N);
    return ALL;
}

}  // namespace batch
