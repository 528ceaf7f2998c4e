// LSOLVEM, one elimination for several right-hand sides, against LSOLVE solving
// each alone: the same bits in every solution, the same destroyed matrix and the
// same IERR, over random systems whose rows span many decades, with exact
// cancellations, repeated rows (singular), zero rows and zero columns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "solver/engine/engine.h"

namespace {

constexpr int ND = 16;

TEST(Lsolvem, EachSolutionIsTheLoneSolve)
{
    std::mt19937_64 G(2026);
    std::uniform_int_distribution<int> SMALLINT(-3, 4), ORDER(1, 8), KIND(0, 9);
    std::uniform_real_distribution<double> U(-1.0, 1.0), DEC(-12.0, 12.0);
    int SINGULAR = 0, SOLVED = 0;
    for (int CASE = 0; CASE < 4000; ++CASE) {
        const int N = ORDER(G), NRHS = 1 + CASE % 8;
        std::vector<double> A(ND * ND, 0.0), B(ND * NRHS, 0.0);
        const int K = KIND(G);
        for (int J = 0; J < N; ++J)
            for (int I = 0; I < N; ++I)
                // Atom counts (small integers, many zeros), or reals over decades.
                A[J * ND + I] = K < 5 ? (double)SMALLINT(G) : U(G) * std::pow(10.0, DEC(G));
        if (K == 5 && N > 1) for (int J = 0; J < N; ++J) A[J * ND + 1] = A[J * ND];  // equal rows
        if (K == 6) for (int J = 0; J < N; ++J) A[J * ND + N - 1] = 0.0;             // a zero row
        if (K == 7) for (int I = 0; I < N; ++I) A[(N - 1) * ND + I] = 0.0;           // a zero column
        for (int R = 0; R < NRHS; ++R)
            for (int I = 0; I < N; ++I)
                B[R * ND + I] = (R + I) % 3 == 0 ? (double)(R == I) : U(G) * std::pow(10.0, DEC(G));
        // Each alone.
        std::vector<double> AL, BL = B;
        int IERRL = 0;
        for (int R = 0; R < NRHS; ++R) {
            AL = A;
            engine::LSOLVE(ND, AL.data(), &BL[R * ND], N, IERRL);
        }
        // All at once.
        std::vector<double> AM = A, BM = B;
        int IERRM = -1;
        engine::LSOLVEM(ND, AM.data(), BM.data(), ND, NRHS, N, IERRM);
        ASSERT_EQ(IERRM, IERRL) << "case " << CASE;
        (IERRM == 0 ? SOLVED : SINGULAR) += 1;
        EXPECT_EQ(std::memcmp(AM.data(), AL.data(), sizeof(double) * A.size()), 0) << "case " << CASE;
        EXPECT_EQ(std::memcmp(BM.data(), BL.data(), sizeof(double) * B.size()), 0) << "case " << CASE;
    }
    EXPECT_GT(SOLVED, 1000);
    EXPECT_GT(SINGULAR, 300);
}

}  // namespace
