// bench.cpp: the benchmarks of EQUIMIX (Google Benchmark).  Each measures one
// thing a user waits for: an evaluation at (T,P), a state iteration, the table of
// cases with and without its rows, the loading of a species file, one formatted
// record and one y/n question.  bench/run runs them all and prints one table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "bench/setup.h"
#include "common/channel.h"
#include "common/dialog.h"
#include "common/format.h"

namespace {

using engine::STATE;
using thermo::FILETAB;


const FILETAB& COMB()
{
    static FILETAB F = [] { FILETAB X; bench::LOAD(X, "COMB.FRD"); return X; }();
    return F;
}

void CHECK(const STATE& S, benchmark::State& B)
{
    if (S.IERR != 0) B.SkipWithError("the engine failed");
}

// EPROP at (T,P): mode 1 from a fresh estimate; mode 3 from the state converged
// 100 K lower (the neighbour of a sweep).
void EPROPCASE(benchmark::State& B, int MODE, double T, double PATM)
{
    STATE S0;
    bench::MIX(S0, COMB(), bench::TABLE18);
    double V, U, H, SS, WM;
    const double P = 101325.0 * PATM;
    if (MODE == 3) {
        engine::EPROP(S0, 1, T - 100.0, P, V, U, H, SS, WM);
        CHECK(S0, B);
    }
    STATE S;
    for (auto _ : B) {
        S = S0;
        engine::EPROP(S, MODE, T, P, V, U, H, SS, WM);
        benchmark::ClobberMemory();
    }
    CHECK(S, B);
    B.counters["passes"] = S.NPASS;
}
void BM_EPROP_fresh_2000K_1atm(benchmark::State& B) { EPROPCASE(B, 1, 2000.0, 1.0); }
void BM_EPROP_fresh_3500K_10atm(benchmark::State& B) { EPROPCASE(B, 1, 3500.0, 10.0); }
void BM_EPROP_restart_2000K_1atm(benchmark::State& B) { EPROPCASE(B, 3, 2000.0, 1.0); }
void BM_EPROP_restart_3500K_10atm(benchmark::State& B) { EPROPCASE(B, 3, 3500.0, 10.0); }
BENCHMARK(BM_EPROP_fresh_2000K_1atm);
BENCHMARK(BM_EPROP_fresh_3500K_10atm);
BENCHMARK(BM_EPROP_restart_2000K_1atm);
BENCHMARK(BM_EPROP_restart_3500K_10atm);

// SPROP: the adiabatic flame of stoichiometric methane-air at (P,H) and its
// constant-volume explosion at (V,U) of the reactants at 298.15 K and 1 atm (as
// "same as last run" after a frozen run of the reactants), species of the flame
// example with graphite; the estimates typed: the flame 2000 K, the explosion
// 2500 K and 8 atm.
void SPROPCASE(benchmark::State& B, int MODEI, double TEST, double PEST)
{
    STATE S0;
    bench::MIX(S0, COMB(), bench::FLAME);
    const bench::REACT R = bench::REACTANTS(COMB());
    S0.MODEI = MODEI;
    S0.T = TEST;
    S0.P = 101325.0 * PEST;
    S0.H = R.H;
    S0.V = R.V;
    S0.U = R.U;
    STATE S;
    for (auto _ : B) {
        S = S0;
        engine::SPROP(S, 1);
        benchmark::ClobberMemory();
    }
    CHECK(S, B);
    B.counters["T_K"] = S.T;
    B.counters["TPit"] = S.NTPIT;
}
void BM_SPROP_PH_flame(benchmark::State& B) { SPROPCASE(B, 5, 2000.0, 1.0); }
void BM_SPROP_VU_explosion(benchmark::State& B) { SPROPCASE(B, 7, 2500.0, 8.0); }
BENCHMARK(BM_SPROP_PH_flame);
BENCHMARK(BM_SPROP_VU_explosion);

constexpr common::FMTSPEC ROWFMT = "(F10.2,F10.6,F10.4,1PE10.3,3(E10.2), 0PF10.1,100(1PE10.3))";

const common::FLIST& ROWLIST(common::FLIST&& L, const STATE& S, double PATM)
{
    const double HEAD[8] = {S.T, PATM, S.WM, S.V, S.U, S.H, S.S, S.CSOUND};
    return L.reals(HEAD, 8).reals(&S.XMIX(1), S.NS);
}

void TABROW(const STATE& S, int UNIT, double PATM, common::FMTSPEC FMT)
{
    common::WRITE(bench::IO(), UNIT, FMT, ROWLIST(common::FLIST(), S, PATM));
}

// The 40 x 40 table as TABRUN runs it: every case a (T,P) run from a fresh
// estimate.  ROWS: each row edited once and written on the console (to nowhere),
// after an empty line, and in a file, as the table run does.
void TABLE(benchmark::State& B, const std::vector<std::string>& NAMES, bool ROWS, int NP, int NT)
{
    STATE S;
    bench::MIX(S, COMB(), NAMES);
    const std::vector<float> PT = bench::TABP(), TT = bench::TABT();
    const std::filesystem::path HERE = std::filesystem::current_path();
    const std::filesystem::path DIR = std::filesystem::temp_directory_path() / "equimix-bench";
    std::filesystem::create_directories(DIR);
    std::filesystem::current_path(DIR);
    const int IUF = 12;
    long long CASES = 0;
    std::string ROW;
    S.MODEI = 1;
    for (auto _ : B) {
        if (ROWS) {
            std::filesystem::remove("BENCH.PRN");
            common::FOPEN(bench::IO(), IUF, "BENCH.PRN", 9, true, false, true);
        }
        for (int I = 0; I < NP; ++I) {
            const double PATM = (double)PT[I * 40 / NP];
            S.P = 101325.0 * PATM;
            for (int J = 0; J < NT; ++J) {
                S.T = (double)TT[J * 40 / NT];
                engine::SPROP(S, 1);
                if (S.IERR != 0) { B.SkipWithError("the engine failed"); goto done; }
                engine::GSOUND(S);
                ++CASES;
                if (ROWS) {
                    common::FMTSTR(bench::IO(), ROW, ROWFMT, ROWLIST(common::FLIST(), S, PATM));
                    common::ENDREC(bench::IO(), common::IUCON);
                    common::WRITETEXT(bench::IO(), common::IUCON, ROW);
                    dialogue::WARNEX(bench::IO(), S, common::IUCON);
                    common::WRITETEXT(bench::IO(), IUF, ROW);
                    dialogue::WARNEX(bench::IO(), S, IUF);
                }
            }
        }
        if (ROWS) common::FCLOSE(bench::IO(), IUF);
    }
done:
    if (common::FISOPEN(bench::IO(), IUF)) common::FCLOSE(bench::IO(), IUF);
    std::filesystem::current_path(HERE);
    B.counters["us/case"] = benchmark::Counter((double)CASES, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                               benchmark::Counter::OneK::kIs1000);
}
void BM_TABLE40_engine(benchmark::State& B) { TABLE(B, bench::TABLE18, false, 40, 40); }
void BM_TABLE40_rows(benchmark::State& B) { TABLE(B, bench::TABLE18, true, 40, 40); }
BENCHMARK(BM_TABLE40_engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TABLE40_rows)->Unit(benchmark::kMillisecond);

// The cost per (T,P) case of the first N species of COMB (graphite in a phase of
// its own at 20), over a 10 x 10 grid spread over the table's.
void BM_SPECIES(benchmark::State& B)
{
    TABLE(B, bench::FIRST(COMB(), (int)B.range(0)), false, 10, 10);
}
BENCHMARK(BM_SPECIES)->Arg(5)->Arg(10)->Arg(15)->Arg(20)->Unit(benchmark::kMicrosecond);

// Loading the species file, as GETSPF does at the start of a set-up.
void LOADCASE(benchmark::State& B, const char* NAME)
{
    FILETAB F;
    for (auto _ : B) {
        bench::LOAD(F, NAME);
        benchmark::ClobberMemory();
    }
    if (F.FNS != 20) B.SkipWithError("not loaded");
}
void BM_LOAD_COMB_DAT(benchmark::State& B) { LOADCASE(B, "COMB.DAT"); }
void BM_LOAD_COMB_FRD(benchmark::State& B) { LOADCASE(B, "COMB.FRD"); }
BENCHMARK(BM_LOAD_COMB_DAT)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LOAD_COMB_FRD)->Unit(benchmark::kMicrosecond);

// One WRITE of a file row of the 18-species table, on the console (to nowhere).
void BM_WRITE_table_row(benchmark::State& B)
{
    STATE S;
    bench::MIX(S, COMB(), bench::TABLE18);
    S.MODEI = 1;
    S.T = 2500.0;
    S.P = 101325.0;
    engine::SPROP(S, 1);
    CHECK(S, B);
    for (auto _ : B) TABROW(S, common::IUCON, 1.0, ROWFMT);
}
BENCHMARK(BM_WRITE_table_row);

// One y/n question answered by <return>.
void BM_YESNO(benchmark::State& B)
{
    bench::RETURNS RB;
    std::istream IN(&RB);
    common::CONSOLE(bench::IO(), &IN, &bench::NOWHERE());
    for (auto _ : B) {
        if (common::YESNO(bench::IO(), "Do you want to SAVE the data in a file?")) B.SkipWithError("answered yes");
    }
    common::CONSOLE(bench::IO(), nullptr, &bench::NOWHERE());
}
BENCHMARK(BM_YESNO);

}  // namespace

BENCHMARK_MAIN();
