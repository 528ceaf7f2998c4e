// output.h: the results of a problem as CSV, as JSON, and as a summary table.
#pragma once
#include <ostream>
#include <vector>

#include "batch/problem.h"
#include "batch/run.h"
#include "batch/setup.h"

namespace batch {

// One header line, one row per case; numbers with 10 significant digits; empty
// fields where a value does not apply (a failed case, a sound speed not asked).
void WRITECSV(std::ostream& O, const SYSTEM& SY, const std::vector<CASEIN>& CASES, const std::vector<RESULT>& R);

// The problem echoed, then each case with the CSV's values, its iteration counts,
// its element potentials and each phase's species.
void WRITEJSON(std::ostream& O, const PROBLEM& PB, const SYSTEM& SY, const std::vector<CASEIN>& CASES,
               const std::vector<RESULT>& R);

// A table for reading on a terminal.
void WRITESUMMARY(std::ostream& O, const SYSTEM& SY, const std::vector<CASEIN>& CASES, const std::vector<RESULT>& R);

}  // namespace batch
