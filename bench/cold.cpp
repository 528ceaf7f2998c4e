// cold.cpp: the engine time of the first (P,H) flame or (V,U) explosion of a process,
// before its code and data are in the caches, and of the two runs after it; the
// cases of BM_SPROP_PH_flame and BM_SPROP_VU_explosion.  bench/cold runs it in fresh
// processes.  Never a test.
//     equimix_cold 5|7      (5: the flame at (P,H), 7: the explosion at (V,U))
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/setup.h"

int main(int argc, char** argv)
{
    const int MODEI = argc > 1 ? std::atoi(argv[1]) : 5;
    if (MODEI != 5 && MODEI != 7) {
        std::fprintf(stderr, "usage: equimix_cold 5|7\n");
        return 2;
    }
    static thermo::FILETAB F;
    bench::LOAD(F, "COMB.FRD");
    const auto S0 = std::make_unique<engine::STATE>();
    bench::MIX(*S0, F, bench::FLAME);
    const bench::REACT R = bench::REACTANTS(F);
    // The estimates typed in the benchmarks: the flame 2000 K, the explosion 2500 K
    // and 8 atm.
    S0->MODEI = MODEI;
    S0->T = MODEI == 5 ? 2000.0 : 2500.0;
    S0->P = 101325.0 * (MODEI == 5 ? 1.0 : 8.0);
    S0->H = R.H;
    S0->V = R.V;
    S0->U = R.U;
    const auto S = std::make_unique<engine::STATE>();
    double US[3];
    for (double& U : US) {
        *S = *S0;
        const auto A = std::chrono::steady_clock::now();
        engine::SPROP(*S, 1);
        const auto B = std::chrono::steady_clock::now();
        U = std::chrono::duration<double, std::micro>(B - A).count();
        if (S->IERR != 0) {
            std::fprintf(stderr, "the engine failed (IERR %d)\n", S->IERR);
            return 1;
        }
    }
    std::printf("%.1f %.1f %.1f\n", US[0], US[1], US[2]);
    return 0;
}
