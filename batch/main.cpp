// main.cpp: EQBATCH, the batch program: a problem file in, the results out.
//
//     eqbatch PROBLEM.toml [-o OUT.csv | -o OUT.json] [--jobs N] [--quiet]
//
// Exit status: 0 every case solved; 1 some case failed (every case is still
// written, with its status and its failure); 2 the problem file, the species file or
// the output file could not be used (nothing is solved from a file half read).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "batch/output.h"
#include "batch/problem.h"
#include "batch/run.h"
#include "batch/setup.h"

namespace {

const char* const keys =
    "Problem file (TOML); docs/eqbatch.md describes every key:\n"
    "  species = \"data/COMB.FRD\"      species file (.DAT or .FRD, told by the content);\n"
    "                                  relative: beside the problem file, else here\n"
    "  phases = [[\"*\"], [\"C(gr)\"]]    species of each phase; \"*\" all gases, \"#\" all condensed\n"
    "  warm = true                     start each case from the converged ones before it\n"
    "  [reactants]  NAME = mols  or  NAME = { mols = .., T = .. (K) | h = .. (J/mol) }\n"
    "  [atoms]      SYMBOL = mols      (instead of [reactants])\n"
    "  [units]      P = \"atm\"          atm, bar, Pa, kPa, MPa, psia\n"
    "  [[case]]     pair = \"TP\"        TP TV TS PV PH PS VU VH VS\n"
    "               T, P, V, U, H, S   the pair's values (K, P unit, m3/kg, J/kg, J/(kg K)):\n"
    "                                  a number, a list, or { from = .., to = .., step = .. };\n"
    "                                  H or U = \"reactants\"; lists make their product\n"
    "               T_estimate, P_estimate   estimates of a free T or P (2000 K, 1 atm)\n"
    "               frozen = false     frozen at the reactants' composition\n"
    "               sound = false      sound speed, cp and gamma (equilibrium and frozen)\n"
    "               warm               overrides the file's warm for this case\n"
    "Exit status: 0 all solved, 1 some case failed, 2 a file could not be used.";

bool ends_with(std::string s, const std::string& e)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"EQBATCH: chemical equilibrium cases from a problem file", "eqbatch"};
    std::string pfile, ofile;
    int jobs = 1;
    bool quiet = false;
    app.add_option("problem", pfile, "the problem file (TOML)")->required();
    app.add_option("-o,--output", ofile, "write the results to OUT.csv or OUT.json (else a table on standard output)");
    app.add_option("--jobs", jobs, "threads to share the sweep's chains among")->check(CLI::Range(1, 256));
    app.add_flag("--quiet", quiet, "no progress bar and no notes on standard error");
    app.footer(keys);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }
    const bool csv = ends_with(ofile, ".csv"), json = ends_with(ofile, ".json");
    if (!ofile.empty() && !csv && !json) {
        std::cerr << "eqbatch: " << ofile << ": expected an output name ending in .csv or .json\n";
        return 2;
    }

    batch::Problem pb;
    batch::System sy;
    try {
        pb = batch::read_problem(pfile);
        sy = batch::build_system(pb);
    } catch (const batch::ProblemError& e) {
        std::cerr << "eqbatch: " << e.what() << '\n';
        return 2;
    }
    if (!quiet)
        for (auto& n : sy.notes) std::cerr << "eqbatch: note: " << n << '\n';

    const auto chains = batch::expand_cases(pb);
    size_t ncases = 0;
    for (auto& c : chains) ncases += c.size();

    // A progress bar on a terminal, for a sweep long enough to wait for.
    std::function<void(size_t)> progress;
    if (!quiet && isatty(2) && ncases >= 200) {
        const size_t n = ncases;
        progress = [n](size_t d) {
            const int w = 40, f = (int)(w * d / n);
            std::fprintf(stderr, "\r[%.*s%*s] %zu/%zu", f, "########################################", w - f, "", d, n);
            if (d == n) std::fprintf(stderr, "\n");
            std::fflush(stderr);
        };
    }
    // The status of a run whose results went to the output file f: 2 if the file could
    // not be written, else 0 or 1 as every case was solved or not.
    auto file_status = [&](const std::ofstream& f, size_t nfail) {
        if (!f) {
            std::cerr << "eqbatch: " << ofile << ": the results could not be written\n";
            return 2;
        }
        if (!quiet)
            std::cerr << "eqbatch: " << ncases << " cases, " << nfail << " failed; written to " << ofile << '\n';
        return nfail == 0 ? 0 : 1;
    };
    bool inorder = true;
    {
        size_t k = 0;
        for (auto& ch : chains)
            for (auto& c : ch) inorder = inorder && (size_t)c.index == ++k;
    }
    // A CSV of chains in case order: each chain's rows formatted on the thread that
    // solved it and written as soon as the chains before it are done, so that no
    // case's full result is kept past its chain and the writing overlaps the solving.
    // The file is opened (and so emptied, which takes a while for a large file of an
    // earlier run) when the first chain's rows are there, while the threads solve
    // the next ones; a file that cannot be opened stops the solving.
    if (csv && inorder) {
        std::ofstream f;
        bool opened = false;
        auto open = [&] {
            if (opened) return;
            opened = true;
            f.open(ofile, std::ios::binary | std::ios::trunc);
            if (f) batch::write_csv_header(f, sy);
        };
        size_t nfail = batch::run_stream(
            sy, chains, jobs,
            [&sy](std::string& t, const std::vector<batch::CaseIn>& ch, const batch::Result* r) {
                batch::csv_rows(t, sy, ch.data(), r, ch.size());
            },
            [&](const std::string& t) {
                open();
                return f && f.write(t.data(), (std::streamsize)t.size());
            },
            progress);
        open();
        if (f) f.close();
        return file_status(f, nfail);
    }
    // The cases in case order (the order of the chains, but where a chain's cases
    // are not), for the writers of the kept results.
    std::vector<batch::CaseIn> cases;
    cases.reserve(ncases);
    for (auto& c : chains) cases.insert(cases.end(), c.begin(), c.end());
    if (!inorder) std::sort(cases.begin(), cases.end(), [](auto& a, auto& b) { return a.index < b.index; });
    // The chains come out in the order of their first case; the cases are numbered in
    // that order, so the results are in case order unless a chain's cases are not
    // (a result is large: it is moved, never copied, when nothing is to be reordered).
    std::vector<batch::Result> r = batch::run_all(sy, chains, jobs, progress);
    std::vector<batch::Result> bycase;
    if (inorder) {
        bycase = std::move(r);
    } else {
        bycase.resize(r.size());
        size_t k = 0;
        for (auto& ch : chains)
            for (auto& c : ch) bycase[c.index - 1] = r[k++];
    }
    const size_t nfail = std::count_if(bycase.begin(), bycase.end(), [](auto& e) { return !e.ok; });

    if (ofile.empty()) {
        std::ostringstream o;
        batch::write_summary(o, sy, cases, bycase);
        std::cout << o.str() << std::flush;
        if (!std::cout) {
            std::cerr << "eqbatch: the table could not be written\n";
            return 2;
        }
    } else {
        std::ofstream f(ofile, std::ios::binary | std::ios::trunc);
        if (f) {
            if (csv)
                batch::write_csv(f, sy, cases, bycase, jobs);
            else
                batch::write_json(f, pb, sy, cases, bycase);
            f.close();
        }
        return file_status(f, nfail);
    }
    return nfail == 0 ? 0 : 1;
}
