// run.h: the cases of a problem, their chains, and their solution over threads.
#pragma once
#include <functional>
#include <vector>

#include "batch/problem.h"
#include "batch/setup.h"
#include "batch/solve.h"

namespace batch {

// The cases in their order: each [[case]] table in turn, the product of its lists
// with the pair's second variable outer and the first inner (so that T runs inside
// P, as in the dialogue's table of cases).  A chain is the run of the inner list at
// one outer value, or the whole table when either list has one value.
std::vector<std::vector<CaseIn>> expand_cases(const Problem& pb);

// Solve every chain on jobs threads; the results in case order.  progress, when
// given, is called now and then with the number of cases done.
std::vector<Result> run_all(const System& sy, const std::vector<std::vector<CaseIn>>& chains, int jobs,
                           const std::function<void(size_t)>& progress = nullptr);

}  // namespace batch
