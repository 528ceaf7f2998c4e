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

const char* const KEYS =
    "Problem file (TOML); docs/eqbatch.md describes every key:\n"
    "  species = \"data/COMB.FRD\"      species file (.DAT or .FRD, told by the content);\n"
    "                                  relative: beside the problem file, else here\n"
    "  phases = [[\"*\"], [\"C(gr)\"]]    species of each phase; \"*\" all gases, \"#\" all condensed\n"
    "  warm = true                     start each case from the last converged one\n"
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

bool ENDSWITH(std::string S, const std::string& E)
{
    std::transform(S.begin(), S.end(), S.begin(), [](unsigned char C) { return (char)std::tolower(C); });
    return S.size() >= E.size() && S.compare(S.size() - E.size(), E.size(), E) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App APP{"EQBATCH: chemical equilibrium cases from a problem file", "eqbatch"};
    std::string PFILE, OFILE;
    int JOBS = 1;
    bool QUIET = false;
    APP.add_option("problem", PFILE, "the problem file (TOML)")->required();
    APP.add_option("-o,--output", OFILE, "write the results to OUT.csv or OUT.json (else a table on standard output)");
    APP.add_option("--jobs", JOBS, "threads to share the sweep's chains among")->check(CLI::Range(1, 256));
    APP.add_flag("--quiet", QUIET, "no progress bar and no notes on standard error");
    APP.footer(KEYS);
    try {
        APP.parse(argc, argv);
    } catch (const CLI::Success& E) {
        return APP.exit(E);
    } catch (const CLI::ParseError& E) {
        APP.exit(E);
        return 2;
    }
    const bool CSV = ENDSWITH(OFILE, ".csv"), JSON = ENDSWITH(OFILE, ".json");
    if (!OFILE.empty() && !CSV && !JSON) {
        std::cerr << "eqbatch: " << OFILE << ": expected an output name ending in .csv or .json\n";
        return 2;
    }

    batch::PROBLEM PB;
    batch::SYSTEM SY;
    try {
        PB = batch::READPB(PFILE);
        SY = batch::BUILD(PB);
    } catch (const batch::PROBERR& E) {
        std::cerr << "eqbatch: " << E.what() << '\n';
        return 2;
    }
    if (!QUIET)
        for (auto& N : SY.NOTES) std::cerr << "eqbatch: note: " << N << '\n';

    const auto CHAINS = batch::EXPAND(PB);
    std::vector<batch::CASEIN> CASES;
    for (auto& C : CHAINS) CASES.insert(CASES.end(), C.begin(), C.end());
    std::sort(CASES.begin(), CASES.end(), [](auto& A, auto& B) { return A.INDEX < B.INDEX; });

    // A progress bar on a terminal, for a sweep long enough to wait for.
    std::function<void(size_t)> PROGRESS;
    if (!QUIET && isatty(2) && CASES.size() >= 200) {
        const size_t N = CASES.size();
        PROGRESS = [N](size_t D) {
            const int W = 40, F = (int)(W * D / N);
            std::fprintf(stderr, "\r[%.*s%*s] %zu/%zu", F, "########################################", W - F, "", D, N);
            if (D == N) std::fprintf(stderr, "\n");
            std::fflush(stderr);
        };
    }
    // The chains come out in the order of their first case.
    const std::vector<batch::RESULT> R = batch::RUNALL(SY, CHAINS, JOBS, PROGRESS);
    std::vector<batch::RESULT> BYCASE(R.size());
    {
        size_t K = 0;
        for (auto& CH : CHAINS)
            for (auto& C : CH) BYCASE[C.INDEX - 1] = R[K++];
    }
    const size_t NFAIL = std::count_if(BYCASE.begin(), BYCASE.end(), [](auto& E) { return !E.OK; });

    if (OFILE.empty()) {
        std::ostringstream O;
        batch::WRITESUMMARY(O, SY, CASES, BYCASE);
        std::cout << O.str() << std::flush;
        if (!std::cout) {
            std::cerr << "eqbatch: the table could not be written\n";
            return 2;
        }
    } else {
        std::ofstream F(OFILE, std::ios::binary | std::ios::trunc);
        if (F) {
            if (CSV)
                batch::WRITECSV(F, SY, CASES, BYCASE);
            else
                batch::WRITEJSON(F, PB, SY, CASES, BYCASE);
            F.close();
        }
        if (!F) {
            std::cerr << "eqbatch: " << OFILE << ": the results could not be written\n";
            return 2;
        }
        if (!QUIET)
            std::cerr << "eqbatch: " << CASES.size() << " cases, " << NFAIL << " failed; written to " << OFILE << '\n';
    }
    return NFAIL == 0 ? 0 : 1;
}
