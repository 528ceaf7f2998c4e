// lsolve.cpp: LSOLVE, the dense linear solver of the engine's small systems.
//
// Elimination runs from the last column towards the first, leaving a lower-
// triangular system that is solved forwards.  Rows are rescaled by their largest
// element at every elimination step, because the engine's systems mix populations
// and atom counts spanning many decades; the pivot is the largest element of the
// current column, the first of equal ones.  A result that is lost in rounding (below
// 1e-15 of the value it came from) is made exactly 0, so that the callers' tests for
// a singular basis can be exact comparisons with zero.
//   ND  rows with which A is stored (column-major)    A  N x N, destroyed
//   B   right-hand side in, solution out              IERR  0 solved; 1 singular
//
// LSOLVEM solves for several right-hand sides with one elimination: what is done to
// the right-hand side depends on the matrix alone (the row scales, the exchanges,
// the factors), so each solution is, bit for bit, the one LSOLVE gives for its
// right-hand side alone.
#include <cmath>

#include "common/fmax.h"
#include "solver/engine/engine.h"

namespace engine {

namespace {

// The solver for NRHS right-hand sides, column R (0-based) of B at B + R*LDB.
// Inlined into LSOLVE with NRHS = 1, where the loops over the right-hand sides go.
[[gnu::always_inline]] inline void solve(int ND, double* A, double* B0, int LDB, int NRHS, int N,
                                         int& IERR)
{
    auto a = [=](int I, int J) -> double& { return A[(J - 1) * ND + (I - 1)]; };
    constexpr double FLUSH = 1.0E-15;  // rounding threshold of this routine

    // 1. Eliminate column K from rows 1..K-1, for K = N down to 2.
    for (int K = N; K >= 2; --K) {
        // 1.1 Scale each active row by its largest element, so that the pivot search
        //     compares rows of any magnitude fairly; a zero row is singular.
        for (int I = 1; I <= K; ++I) {
            // fmax(SMAX, |A(I,J)|): SMAX starts at 0 and so is never NaN, and |A(I,J)|
            // is never -0, so the larger of the two, a NaN ignored, is this one
            // comparison (a single maximum instruction).
            double SMAX = 0.0;
            for (int J = 1; J <= K; ++J) {
                const double X = std::fabs(a(I, J));
                SMAX = X > SMAX ? X : SMAX;
            }
            if (SMAX == 0.0) { IERR = ierr::SINGULAR; return; }
            const double RS = 1.0 / SMAX;
            for (int J = 1; J <= K; ++J) a(I, J) *= RS;
            for (int R = 0; R < NRHS; ++R) B0[R * LDB + I - 1] *= RS;
        }
        // 1.2 Pivot: the largest |A(I,K)|; a later row wins only if strictly larger.
        int IP = 1;
        double PMAX = std::fabs(a(1, K));
        for (int I = 2; I <= K; ++I) {
            if (std::fabs(a(I, K)) > PMAX) { PMAX = std::fabs(a(I, K)); IP = I; }
        }
        if (PMAX == 0.0) { IERR = ierr::SINGULAR; return; }
        // 1.3 Bring the pivot row to row K (columns beyond K are no longer used).
        if (IP != K) {
            double T;
            for (int R = 0; R < NRHS; ++R) {
                double* B = B0 + R * LDB;
                T = B[K - 1]; B[K - 1] = B[IP - 1]; B[IP - 1] = T;
            }
            for (int J = 1; J <= K; ++J) { T = a(K, J); a(K, J) = a(IP, J); a(IP, J) = T; }
        }
        // 1.4 A zero pivot after the exchange: singular.
        if (a(K, K) == 0.0) { IERR = ierr::SINGULAR; return; }
        // 1.5 Subtract the pivot row; what cancels to rounding noise becomes 0.
        for (int I = 1; I <= K - 1; ++I) {
            if (a(I, K) == 0.0) continue;  // nothing to eliminate in this row?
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
    // 2. The first unknown.
    if (a(1, 1) == 0.0) { IERR = ierr::SINGULAR; return; }
    for (int R = 0; R < NRHS; ++R) {
        double* B = B0 + R * LDB;
        auto b = [=](int I) -> double& { return B[I - 1]; };
        b(1) = b(1) / a(1, 1);
        // 3. Forward substitution; a sum lost in rounding becomes 0.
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
    // 4. Solved.
    IERR = ierr::OK;
}

}  // namespace

void LSOLVE(int ND, double* A, double* B, int N, int& IERR)
{
    solve(ND, A, B, 0, 1, N, IERR);
}

void LSOLVEM(int ND, double* A, double* B, int LDB, int NRHS, int N, int& IERR)
{
    solve(ND, A, B, LDB, NRHS, N, IERR);
}

}  // namespace engine
