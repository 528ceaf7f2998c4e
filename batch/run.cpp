// run.cpp: expand_cases and run_all.
#include "batch/run.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace batch {

std::vector<std::vector<CaseIn>> expand_cases(const Problem& pb)
{
    std::vector<std::vector<CaseIn>> chains;
    int index = 0;
    for (size_t k = 0; k < pb.cases.size(); ++k) {
        const CaseDef& c = pb.cases[k];
        const std::vector<double>& in = c.vals[0];
        const std::vector<double>& out = c.vals[1];
        const bool one = in.size() == 1 || out.size() == 1;
        if (one) chains.emplace_back();
        for (double xo : out) {
            if (!one) chains.emplace_back();
            for (double xi : in) {
                CaseIn e;
                e.index = ++index;
                e.table = (int)k;
                e.modei = c.modei;
                e.var[0] = c.var[0];
                e.var[1] = c.var[1];
                e.val[0] = xi;
                e.val[1] = xo;
                e.test = c.test;
                e.pest = c.pest;
                e.frozen = c.frozen;
                e.sound = c.sound;
                e.warm = c.warm;
                chains.back().push_back(e);
            }
        }
    }
    return chains;
}

std::vector<Result> run_all(const System& sy, const std::vector<std::vector<CaseIn>>& chains, int jobs,
                           const std::function<void(size_t)>& progress)
{
    size_t n = 0;
    std::vector<size_t> first;
    for (auto& ch : chains) {
        first.push_back(n);
        n += ch.size();
    }
    std::vector<Result> all(n);
    std::atomic<size_t> next{0}, done{0};
    auto work = [&] {
        // Each chain's results straight into their places: no copy of a result.
        for (size_t k; (k = next++) < chains.size();) {
            solve_chain(sy, chains[k], all.data() + first[k]);
            done += chains[k].size();
        }
    };
    if (jobs < 1) jobs = 1;
    std::vector<std::thread> th;
    for (int j = 0; j < jobs; ++j) th.emplace_back(work);
    if (progress)
        while (done < n) {
            progress(done);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    for (auto& t : th) t.join();
    if (progress) progress(n);
    return all;
}

}  // namespace batch
