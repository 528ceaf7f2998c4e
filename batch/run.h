// run.h: the cases of a problem, their chains, and their solution over threads.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "batch/problem.h"
#include "batch/setup.h"
#include "batch/solve.h"

namespace batch {

// The cases in their order: each [[case]] table in turn, the product of its lists
// with the pair's second variable outer and the first inner (so that T runs inside
// P, as in the dialogue's table of cases).  A chain is the run of the inner list at
// one outer value, or the whole table when either list has one value, cut into
// pieces of CHAIN_MAX cases (the last one shorter): the threads share out long
// chains evenly, at the cost of one more fresh start per CHAIN_MAX cases.
constexpr size_t CHAIN_MAX = 500;
std::vector<std::vector<CaseIn>> expand_cases(const Problem& pb);

// Solve every chain on jobs threads; the results in case order.  progress, when
// given, is called now and then with the number of cases done.
std::vector<Result> run_all(const System& sy, const std::vector<std::vector<CaseIn>>& chains, int jobs,
                           const std::function<void(size_t)>& progress = nullptr);

// Solve every chain on jobs threads, keeping no result past its chain: each chain's
// results are turned into text by format on the thread that solved them, and the
// texts are handed to emit on the calling thread in chain order, each as soon as it
// and every chain before it are done (so that the output overlaps the solving).
// Returns the number of failed cases.  emit returning false stops the emitting and
// the solving (the chains begun are finished, no other is begun; the count of failed
// cases is then of the chains solved).
size_t run_stream(const System& sy, const std::vector<std::vector<CaseIn>>& chains, int jobs,
                  const std::function<void(std::string&, const std::vector<CaseIn>&, const Result*)>& format,
                  const std::function<bool(const std::string&)>& emit,
                  const std::function<void(size_t)>& progress = nullptr);

}  // namespace batch
