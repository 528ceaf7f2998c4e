// output.h: the results of a problem as CSV, as JSON, and as a summary table.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "batch/problem.h"
#include "batch/run.h"
#include "batch/setup.h"

namespace batch {

// One header line, one row per case; numbers with 10 significant digits; empty
// fields where a value does not apply (a failed case, a sound speed not asked).  The
// rows are formatted on JOBS threads, the same bytes as on one.
void write_csv(std::ostream& o, const System& sy, const std::vector<CaseIn>& cases, const std::vector<Result>& r,
               int jobs = 1);

// The CSV's header line alone, and the rows of N cases (with their line ends) added
// to ROWS: the pieces write_csv is made of, for a writer that emits rows as their
// chains are solved.
void write_csv_header(std::ostream& o, const System& sy);
void csv_rows(std::string& rows, const System& sy, const CaseIn* cases, const Result* r, size_t n);

// A number with 10 significant digits at b, as std::to_chars(scientific, precision
// 9) writes it ("2.223969768e+03"), byte for byte; returns the end.  b holds 32
// characters: the text is at most 17, and the bytes after it, up to b + 20, may be
// written too.  x finite.
char* put_sci10(char* b, double x);

// The problem echoed, then each case with the CSV's values, its iteration counts,
// its element potentials and each phase's species.
void write_json(std::ostream& o, const Problem& pb, const System& sy, const std::vector<CaseIn>& cases,
               const std::vector<Result>& r);

// A table for reading on a terminal.
void write_summary(std::ostream& o, const System& sy, const std::vector<CaseIn>& cases, const std::vector<Result>& r);

}  // namespace batch
