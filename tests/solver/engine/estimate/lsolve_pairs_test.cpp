// LSOLVE and LSOLVEM, which eliminate on a copy two rows at a time, against the
// plain elimination in place one element at a time (REFERENCE below, the routine as
// it was written first): the same bits in the solution and in the destroyed matrix,
// the same IERR, also where the system is found singular part of the way.  Orders
// 1 to 16 with the storages the engine uses (ND = 16 and 8) and the tightest one
// (ND = N); atom counts with many zeros, reals over many decades, values whose
// scaling overflows or underflows, signed zeros, NaN (any NaN for any NaN) and
// infinities, zero rows at every place, equal rows, zero columns and exact
// cancellations.  LSOLVE of orders 2 to 5 runs on copies held in registers, LSOLVEM
// and the other orders on copies in memory: both are checked.  So is LSOLVE keeping
// its elimination and LRESOLVE solving the same matrix by it for another right-hand
// side: both as the elimination in place of that right-hand side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "common/fmax.h"
#include "solver/engine/engine.h"

namespace {

void REFERENCE(int ND, double* A, double* B0, int LDB, int NRHS, int N, int& IERR)
{
    auto a = [=](int I, int J) -> double& { return A[(J - 1) * ND + (I - 1)]; };
    constexpr double FLUSH = 1.0E-15;
    for (int K = N; K >= 2; --K) {
        for (int I = 1; I <= K; ++I) {
            double SMAX = 0.0;
            for (int J = 1; J <= K; ++J) {
                const double X = std::fabs(a(I, J));
                SMAX = X > SMAX ? X : SMAX;
            }
            if (SMAX == 0.0) { IERR = 1; return; }
            const double RS = 1.0 / SMAX;
            for (int J = 1; J <= K; ++J) a(I, J) *= RS;
            for (int R = 0; R < NRHS; ++R) B0[R * LDB + I - 1] *= RS;
        }
        int IP = 1;
        double PMAX = std::fabs(a(1, K));
        for (int I = 2; I <= K; ++I) {
            if (std::fabs(a(I, K)) > PMAX) { PMAX = std::fabs(a(I, K)); IP = I; }
        }
        if (PMAX == 0.0) { IERR = 1; return; }
        if (IP != K) {
            double T;
            for (int R = 0; R < NRHS; ++R) {
                double* B = B0 + R * LDB;
                T = B[K - 1]; B[K - 1] = B[IP - 1]; B[IP - 1] = T;
            }
            for (int J = 1; J <= K; ++J) { T = a(K, J); a(K, J) = a(IP, J); a(IP, J) = T; }
        }
        if (a(K, K) == 0.0) { IERR = 1; return; }
        for (int I = 1; I <= K - 1; ++I) {
            if (a(I, K) == 0.0) continue;
            const double F = a(I, K) / a(K, K);
            double T;
            for (int R = 0; R < NRHS; ++R) {
                double* B = B0 + R * LDB;
                T = B[I - 1] - F * B[K - 1];
                if (std::fabs(T) < FLUSH * std::fabs(B[I - 1])) T = 0.0;
                B[I - 1] = T;
            }
            for (int J = 1; J <= K - 1; ++J) {
                T = a(I, J) - F * a(K, J);
                if (std::fabs(T) < FLUSH * std::fabs(a(I, J))) T = 0.0;
                a(I, J) = T;
            }
        }
    }
    if (a(1, 1) == 0.0) { IERR = 1; return; }
    for (int R = 0; R < NRHS; ++R) {
        double* B = B0 + R * LDB;
        auto b = [=](int I) -> double& { return B[I - 1]; };
        b(1) = b(1) / a(1, 1);
        for (int I = 2; I <= N; ++I) {
            double SUM = b(I);
            double M = std::fabs(b(I));
            for (int J = 1; J <= I - 1; ++J) {
                const double T = a(I, J) * b(J);
                SUM = SUM - T;
                M = common::FMAX(M, std::fabs(T));
            }
            if (std::fabs(SUM) < FLUSH * M) SUM = 0.0;
            b(I) = SUM / a(I, I);
        }
    }
    IERR = 0;
}

// The same bits, element by element, or both NaN: which operand's NaN an operation
// passes on (its sign and payload) is the compiler's choice of operand order for a
// commutative operation, in either routine, so a NaN matches any NaN.
bool SAMEBITS(const std::vector<double>& X, const std::vector<double>& Y)
{
    for (size_t I = 0; I < X.size(); ++I) {
        if (std::isnan(X[I]) && std::isnan(Y[I])) continue;
        if (std::memcmp(&X[I], &Y[I], sizeof(double)) != 0) return false;
    }
    return X.size() == Y.size();
}

// One random system of order N stored with ND rows, and NRHS right-hand sides.
struct SYSTEM {
    int N, ND, NRHS;
    std::vector<double> A, B;
};

SYSTEM MAKE(std::mt19937_64& G, int CASE)
{
    std::uniform_int_distribution<int> ORDER(1, 16), SMALLINT(-3, 4), KIND(0, 13), PICK(0, 99);
    std::uniform_real_distribution<double> U(-1.0, 1.0), DEC(-12.0, 12.0), WIDE(-320.0, 308.0);
    SYSTEM S;
    S.N = CASE < 1600 ? 1 + CASE % 8 : ORDER(G);  // the usual orders most often
    const int STORE = CASE % 3;
    S.ND = STORE == 0 ? 16 : STORE == 1 && S.N <= 8 ? 8 : S.N;
    S.NRHS = CASE % 5 == 0 ? 1 + CASE % 8 : 1;
    const int N = S.N, ND = S.ND;
    S.A.assign(ND * N, 0.0);
    S.B.assign(ND * S.NRHS, 0.0);
    const int K = KIND(G);
    auto value = [&]() -> double {
        switch (K) {
        case 0: case 1: case 2: case 3: return (double)SMALLINT(G);  // atom counts
        case 8: return U(G) * std::pow(10.0, WIDE(G));                // scaling over- and underflows
        case 9: {                                                     // specials among counts
            const int P = PICK(G);
            if (P < 4) return std::numeric_limits<double>::quiet_NaN();
            if (P < 7) return P % 2 ? HUGE_VAL : -HUGE_VAL;
            if (P < 30) return -0.0;
            return (double)SMALLINT(G);
        }
        case 10: return PICK(G) < 70 ? 0.0 : U(G) * std::pow(10.0, DEC(G));  // sparse reals
        default: return U(G) * std::pow(10.0, DEC(G));
        }
    };
    for (int J = 0; J < N; ++J)
        for (int I = 0; I < N; ++I) S.A[J * ND + I] = value();
    std::uniform_int_distribution<int> ROW(0, N - 1);
    if (K == 4 && N > 1) {  // two equal rows
        const int R1 = ROW(G), R2 = ROW(G);
        for (int J = 0; J < N; ++J) S.A[J * ND + R2] = S.A[J * ND + R1];
    }
    if (K == 5 || K == 11) {  // a zero row (of -0 too) anywhere
        const int R = ROW(G);
        for (int J = 0; J < N; ++J) S.A[J * ND + R] = K == 5 ? 0.0 : -0.0;
    }
    if (K == 6) {  // a zero column anywhere
        const int C = ROW(G);
        for (int I = 0; I < N; ++I) S.A[C * ND + I] = 0.0;
    }
    if (K == 7 && N > 1) {  // a row the sum of two others: cancels exactly or nearly
        const int R1 = ROW(G), R2 = ROW(G), R3 = ROW(G);
        if (R3 != R1 && R3 != R2)
            for (int J = 0; J < N; ++J) S.A[J * ND + R3] = S.A[J * ND + R1] + S.A[J * ND + R2];
    }
    if (K == 12) {  // the storage rows beyond N hold values the solver must not use
        for (int J = 0; J < N; ++J)
            for (int I = N; I < ND; ++I) S.A[J * ND + I] = U(G) * 1e10;
    }
    for (int R = 0; R < S.NRHS; ++R)
        for (int I = 0; I < N; ++I) {
            const int P = PICK(G);
            S.B[R * ND + I] = P < 20 ? (double)(R == I) : P < 25 ? -0.0 : P < 27 ? 1e300 : value();
        }
    return S;
}

// LSOLVE keeping its elimination of A (order N, ND rows) for B, then LRESOLVE of
// the same A by it for B2 (also when the storage of A's copy holds other values, which
// it writes as LSOLVE does), each against the elimination in place.  True when the
// elimination was kept (solved, order 2 to 5); a singular system keeps none.
bool CHECK_KEPT(int ND, int N, const std::vector<double>& A, const std::vector<double>& B,
                const std::vector<double>& B2, const char* WHAT)
{
    std::vector<double> AR = A, BR = B, AT = A, BT = B;
    int IERRR = -1, IERRT = -1;
    engine::LELIM E;
    E.N = -1;
    REFERENCE(ND, AR.data(), BR.data(), ND, 1, N, IERRR);
    engine::LSOLVE(ND, AT.data(), BT.data(), N, IERRT, E);
    EXPECT_EQ(IERRT, IERRR) << WHAT << " order " << N;
    EXPECT_TRUE(SAMEBITS(AT, AR)) << WHAT << " order " << N << " ND " << ND;
    EXPECT_TRUE(SAMEBITS(BT, BR)) << WHAT << " order " << N << " ND " << ND;
    const bool KEPT = IERRR == 0 && N >= 2 && N <= engine::LELIM::MAXN;
    EXPECT_EQ(E.N, KEPT ? N : 0) << WHAT << " order " << N;
    if (!KEPT) return false;
    std::vector<double> AR2 = A, BR2 = B2, AT2 = AT, BT2 = B2;
    for (int J = 0; J < N; ++J)
        for (int I = 0; I < N; ++I) AT2[J * ND + I] = 7.0;  // overwritten as LSOLVE does
    REFERENCE(ND, AR2.data(), BR2.data(), ND, 1, N, IERRR);
    EXPECT_EQ(IERRR, 0) << WHAT << " order " << N;
    engine::LRESOLVE(ND, AT2.data(), BT2.data(), N, E, IERRT);
    EXPECT_EQ(IERRT, 0) << WHAT << " order " << N;
    EXPECT_TRUE(SAMEBITS(AT2, AR2)) << WHAT << " order " << N << " ND " << ND;
    EXPECT_TRUE(SAMEBITS(BT2, BR2)) << WHAT << " order " << N << " ND " << ND;
    return true;
}

TEST(LsolvePairs, SameBitsAsTheEliminationInPlace)
{
    std::mt19937_64 G(13);
    int SOLVED = 0, SINGULAR = 0;
    for (int CASE = 0; CASE < 20000; ++CASE) {
        const SYSTEM S = MAKE(G, CASE);
        std::vector<double> AR = S.A, BR = S.B, AT = S.A, BT = S.B;
        int IERRR = -1, IERRT = -1;
        REFERENCE(S.ND, AR.data(), BR.data(), S.ND, S.NRHS, S.N, IERRR);
        if (S.NRHS == 1)
            engine::LSOLVE(S.ND, AT.data(), BT.data(), S.N, IERRT);
        else
            engine::LSOLVEM(S.ND, AT.data(), BT.data(), S.ND, S.NRHS, S.N, IERRT);
        ASSERT_EQ(IERRT, IERRR) << "case " << CASE << " order " << S.N;
        (IERRT == 0 ? SOLVED : SINGULAR) += 1;
        ASSERT_TRUE(SAMEBITS(AT, AR)) << "case " << CASE << " order " << S.N << " ND " << S.ND;
        ASSERT_TRUE(SAMEBITS(BT, BR)) << "case " << CASE << " order " << S.N << " ND " << S.ND;
    }
    EXPECT_GT(SOLVED, 8000);
    EXPECT_GT(SINGULAR, 3000);
}

// The elimination kept and used again on the same random systems, each with the
// right-hand side of another system of its order for the second solve.
TEST(LsolvePairs, KeptEliminationSolvesAnotherRightHandSide)
{
    std::mt19937_64 G(17);
    int KEPT = 0, NONE = 0;
    std::vector<std::vector<double>> LAST(17);  // the last right-hand side of each order
    for (int CASE = 0; CASE < 20000; ++CASE) {
        const SYSTEM S = MAKE(G, CASE);
        std::vector<double> B(S.B.begin(), S.B.begin() + S.ND);
        std::vector<double> B2 = LAST[S.N].size() == B.size() ? LAST[S.N] : B;
        LAST[S.N] = B;
        (CHECK_KEPT(S.ND, S.N, S.A, B, B2, "random") ? KEPT : NONE) += 1;
        if (::testing::Test::HasFailure()) FAIL() << "case " << CASE;
    }
    EXPECT_GT(KEPT, 3000);
    EXPECT_GT(NONE, 3000);
}

// Signed zeros in the solution: where the flushes and the substitution leave -0,
// the copy leaves it too (the monitor prints -0 and +0 differently).
TEST(LsolvePairs, SignedZerosOfTheSolution)
{
    // x = (-0, 1): b = A x with the first column negative.
    double A[16 * 2] = {}, B[2];
    A[0] = -2.0; A[1] = 3.0; A[16] = 1.0; A[17] = 5.0;
    B[0] = 1.0; B[1] = 5.0;
    double AR[16 * 2], BR[2];
    std::memcpy(AR, A, sizeof A);
    std::memcpy(BR, B, sizeof B);
    int IERR = -1, IERRR = -1;
    engine::LSOLVE(16, A, B, 2, IERR);
    REFERENCE(16, AR, BR, 16, 1, 2, IERRR);
    ASSERT_EQ(IERR, 0);
    ASSERT_EQ(IERRR, 0);
    EXPECT_EQ(std::signbit(B[0]), std::signbit(BR[0]));
    EXPECT_EQ(B[0], 0.0);
    EXPECT_EQ(B[1], 1.0);
    EXPECT_EQ(std::memcmp(A, AR, sizeof A), 0);
}

// The orders held in registers exchange the pivot row by one branch for each row it
// may come from, and stop at a zero row wherever it is: every order of the rows of
// a matrix (so the pivot comes from every row at every step), each also with one
// row zero (+0 or -0) or with a zero pivot column, stored with 16 rows and with N.
TEST(LsolvePairs, EveryPivotRowAndZeroRowOfTheHeldOrders)
{
    std::mt19937_64 G(7);
    std::uniform_real_distribution<double> U(-1.0, 1.0), DEC(-6.0, 6.0);
    int SOLVED = 0, SINGULAR = 0;
    for (int N = 2; N <= 5; ++N) {
        std::vector<double> BASE(N * N), RHS(N);
        for (double& X : BASE) X = U(G) * std::pow(10.0, DEC(G));
        for (double& X : RHS) X = U(G) * std::pow(10.0, DEC(G));
        std::vector<int> ORDER(N);
        for (int I = 0; I < N; ++I) ORDER[I] = I;
        do {
            for (int VARIANT = -1; VARIANT < 2 * N + 1; ++VARIANT) {
                for (const int ND : {16, N}) {
                    std::vector<double> A(ND * N, 0.5), B(ND, 0.25);
                    for (int J = 0; J < N; ++J)
                        for (int I = 0; I < N; ++I) A[J * ND + I] = BASE[J * N + ORDER[I]];
                    for (int I = 0; I < N; ++I) B[I] = RHS[ORDER[I]];
                    if (VARIANT >= 0 && VARIANT < 2 * N)  // row VARIANT/2 zero, of -0 if odd
                        for (int J = 0; J < N; ++J) A[J * ND + VARIANT / 2] = VARIANT % 2 ? -0.0 : 0.0;
                    if (VARIANT == 2 * N)  // the last column zero: no pivot at the first step
                        for (int I = 0; I < N; ++I) A[(N - 1) * ND + I] = 0.0;
                    std::vector<double> AR = A, BR = B;
                    const std::vector<double> AR0 = A;
                    int IERR = -1, IERRR = -1;
                    engine::LSOLVE(ND, A.data(), B.data(), N, IERR);
                    REFERENCE(ND, AR.data(), BR.data(), ND, 1, N, IERRR);
                    ASSERT_EQ(IERR, IERRR) << "order " << N << " variant " << VARIANT;
                    (IERR == 0 ? SOLVED : SINGULAR) += 1;
                    ASSERT_TRUE(SAMEBITS(A, AR)) << "order " << N << " variant " << VARIANT << " ND " << ND;
                    ASSERT_TRUE(SAMEBITS(B, BR)) << "order " << N << " variant " << VARIANT << " ND " << ND;
                    // The same with the elimination kept and used for another
                    // right-hand side (the right-hand side in reverse).
                    std::vector<double> B1(ND, 0.25), B2(ND, 0.25);
                    for (int I = 0; I < N; ++I) B1[I] = RHS[ORDER[I]], B2[I] = RHS[ORDER[N - 1 - I]];
                    CHECK_KEPT(ND, N, AR0, B1, B2, "pivot rows");
                    ASSERT_FALSE(::testing::Test::HasFailure()) << "order " << N << " variant " << VARIANT;
                }
            }
        } while (std::next_permutation(ORDER.begin(), ORDER.end()));
    }
    EXPECT_GT(SOLVED, 250);
    EXPECT_GT(SINGULAR, 2000);
}

}  // namespace
