// run.cpp: expand_cases and run_all.
#include "batch/run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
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
        // Each chain's cases reserved at once (a long sweep has many): left is the
        // number of cases of the run still to come, the chain's included.
        size_t left = in.size() * out.size();
        auto add = [&] {
            chains.emplace_back();
            chains.back().reserve(std::min(left, CHAIN_MAX));
        };
        if (one) add();
        for (double xo : out) {
            if (!one) {
                left = in.size();
                add();
            }
            for (double xi : in) {
                if (chains.back().size() == CHAIN_MAX) add();
                --left;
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

size_t run_stream(const System& sy, const std::vector<std::vector<CaseIn>>& chains, int jobs,
                  const std::function<void(std::string&, const std::vector<CaseIn>&, const Result*)>& format,
                  const std::function<bool(const std::string&)>& emit, const std::function<void(size_t)>& progress)
{
    size_t n = 0;
    for (auto& ch : chains) n += ch.size();
    std::vector<std::string> text(chains.size());
    std::vector<char> ready(chains.size(), 0);
    // The texts' buffers, handed back by the writer once written and taken again by
    // the threads: their memory is reused, not freed and faulted in again per chain.
    std::vector<std::string> spare;
    std::mutex mu;
    std::condition_variable cv;
    std::atomic<size_t> next{0}, done{0}, nfail{0};
    auto work = [&] {
        // One buffer of results per thread, reused from chain to chain: what is kept
        // of a case past its chain is its text alone.
        std::vector<Result> r;
        size_t fails = 0;
        for (size_t k; (k = next++) < chains.size();) {
            if (r.size() < chains[k].size()) r.resize(chains[k].size());
            solve_chain(sy, chains[k], r.data());
            for (size_t i = 0; i < chains[k].size(); ++i) fails += !r[i].ok;
            std::string t;
            {
                std::lock_guard<std::mutex> g(mu);
                if (!spare.empty()) {
                    t = std::move(spare.back());
                    spare.pop_back();
                }
            }
            t.clear();
            format(t, chains[k], r.data());
            {
                std::lock_guard<std::mutex> g(mu);
                text[k] = std::move(t);
                ready[k] = 1;
            }
            done += chains[k].size();
            cv.notify_one();
        }
        nfail += fails;
    };
    if (jobs < 1) jobs = 1;
    std::vector<std::thread> th;
    for (int j = 0; j < jobs; ++j) th.emplace_back(work);
    // The writer: the next chain's text as soon as it is there.  When the text cannot
    // be emitted, no chain is begun after those being solved.
    bool writing = true;
    auto shown = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    for (size_t k = 0; k < chains.size() && writing; ++k) {
        std::string t;
        {
            std::unique_lock<std::mutex> g(mu);
            while (!ready[k]) {
                if (progress) {
                    const auto now = std::chrono::steady_clock::now();
                    if (now - shown >= std::chrono::milliseconds(100)) {
                        shown = now;
                        g.unlock();
                        progress(done);
                        g.lock();
                    }
                    cv.wait_for(g, std::chrono::milliseconds(100), [&] { return ready[k] != 0; });
                } else {
                    cv.wait(g, [&] { return ready[k] != 0; });
                }
            }
            t = std::move(text[k]);
            text[k] = std::string();
        }
        writing = emit(t);
        if (!writing) next = chains.size();
        std::lock_guard<std::mutex> g(mu);
        spare.push_back(std::move(t));
    }
    for (auto& t : th) t.join();
    if (progress) progress(n);
    return nfail;
}

}  // namespace batch
