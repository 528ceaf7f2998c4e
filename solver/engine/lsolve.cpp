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
//
// The work is done on a copy of A and B whose columns have an even number of rows
// (the odd order padded with a zero row) and start on 16 bytes, so that every
// operation that is the same for each row of a column (the row maxima, the row
// scaling, the subtraction of the pivot row and its rounding flush) runs on two
// rows at once.  Each row's values are computed by the same operations on the same
// operands in the same order as one row at a time: a multiplication, subtraction,
// division or comparison of a pair is the IEEE operation of each of its two
// elements.  Rows that a step must not change (beyond the active ones, or skipped)
// are selected back bit for bit.  A and B are copied back when the routine returns,
// also when it finds the system singular part of the way, so the caller sees them as
// the elimination in place leaves them.  For one right-hand side of the small orders
// the engine solves most (2 to 5) the copies are values the compiler keeps in
// registers (solve_held), with the same operations in the same order.
#include <cassert>
#include <cmath>
#include <emmintrin.h>

#include "solver/engine/engine.h"

namespace engine {

namespace {

// A pair of doubles, rows 2P+1 and 2P+2 of a column (the copies' columns start on
// 16 bytes), in an SSE2 register; a mask of a comparison of pairs has all bits of
// an element set where it holds, none where not.
using v2d = __m128d;

constexpr double FLUSH = 1.0E-15;  // rounding threshold of this routine

inline v2d load(const double* C, int P) { return _mm_load_pd(C + 2 * P); }
inline void store(double* C, int P, v2d X) { _mm_store_pd(C + 2 * P, X); }
inline v2d splat(double X) { return _mm_set1_pd(X); }
// |X| of each element: the sign bit cleared, as fabs does.
inline v2d vabs(v2d X) { return _mm_and_pd(X, _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL))); }
// M ? X : Y, element by element, bit for bit.
inline v2d select(v2d M, v2d X, v2d Y) { return _mm_or_pd(_mm_and_pd(M, X), _mm_andnot_pd(M, Y)); }
// The mask of the rows below LIM (0-based) of pair P: rows 2P and 2P+1.
inline v2d below(int P, int LIM)
{
    return _mm_castsi128_pd(_mm_set_epi64x(2 * P + 1 < LIM ? -1LL : 0LL, 2 * P < LIM ? -1LL : 0LL));
}
// Does any element of a mask hold?
inline bool any(v2d M) { return _mm_movemask_pd(M) != 0; }
// Pair P of column C multiplied by RS, its elements outside the mask M kept.
inline void scale_pair(double* C, int P, v2d RS) { store(C, P, _mm_mul_pd(load(C, P), RS)); }
inline void scale_pair(double* C, int P, v2d RS, v2d M)
{
    const v2d X = load(C, P);
    store(C, P, select(M, _mm_mul_pd(X, RS), X));
}
// Pair P of column C less F times the element of the pivot row PV, what is lost in
// rounding flushed to 0, its elements outside the mask KEEP kept:
//   T = X - F PV;  T = 0 if |T| < FLUSH |X|.
inline void subtract_pair(double* C, int P, v2d F, double PV, v2d KEEP)
{
    const v2d X = load(C, P);
    const v2d T = _mm_sub_pd(X, _mm_mul_pd(F, splat(PV)));
    const v2d LOST = _mm_cmplt_pd(vabs(T), _mm_mul_pd(splat(FLUSH), vabs(X)));
    store(C, P, select(KEEP, _mm_andnot_pd(LOST, T), X));
}

// Rows 1..LIM (0-based 0..LIM-1) of columns 1..K of the copy of A and of the
// right-hand sides multiplied by their scales RS.
[[gnu::always_inline]] inline void scale_rows(double* W, int LD, double* BW, int NRHS, int K, int LIM,
                                              const v2d* RS)
{
    const int NFULL = LIM / 2;  // pairs wholly scaled
    const bool HALF = LIM % 2 != 0;  // and the pair of row LIM, its second row not
#pragma GCC unroll 16
    for (int J = 0; J < K; ++J) {
        double* C = W + J * LD;
#pragma GCC unroll 8
        for (int P = 0; P < NFULL; ++P) scale_pair(C, P, RS[P]);
        if (HALF) scale_pair(C, NFULL, RS[NFULL], below(NFULL, LIM));
    }
    for (int R = 0; R < NRHS; ++R) {
        double* C = BW + R * LD;
#pragma GCC unroll 8
        for (int P = 0; P < NFULL; ++P) scale_pair(C, P, RS[P]);
        if (HALF) scale_pair(C, NFULL, RS[NFULL], below(NFULL, LIM));
    }
}

// The first unknown and the forward substitution of orders N, on X, by the triangle
// whose element (I, J) is a(I, J); a sum lost in rounding becomes 0.  M, the largest
// modulus of the terms, only bounds the flush of SUM; it may differ from fmax's (which
// ignores NaNs) only where X(I) or a term is a NaN, and then SUM is a NaN, which the
// test leaves as it is.  So the plain maximum instruction serves.  Shared by the
// solver of any order, the held orders (N known when compiling, once inlined) and the
// solution of another right-hand side from a kept elimination.
template <class ELEM>
[[gnu::always_inline]] inline void substitute(double* X, int N, ELEM a)
{
    X[0] = X[0] / a(0, 0);
#pragma GCC unroll 16
    for (int I = 1; I < N; ++I) {
        double SUM = X[I];
        double M = std::fabs(X[I]);
#pragma GCC unroll 16
        for (int J = 0; J < I; ++J) {
            const double T = a(I, J) * X[J];
            SUM = SUM - T;
            const double AT = std::fabs(T);
            M = M > AT ? M : AT;
        }
        if (std::fabs(SUM) < FLUSH * M) SUM = 0.0;
        X[I] = SUM / a(I, I);
    }
}

// The solver of order N for NRHS right-hand sides, column R (0-based) of B at
// B + R*LDB.  NF > 0 is the order known when compiling (N = NF), so that the loops
// over rows and columns unroll; NF = 0 any order up to MAXM.  Inlined into LSOLVE
// with NRHS = 1, where the loops over the right-hand sides go.
template <int NF>
[[gnu::always_inline]] inline void solve(int ND, double* A, double* B0, int LDB, int NRHS, int NA,
                                         int& IERR)
{
    const int N = NF > 0 ? NF : NA;
    assert(N <= MAXM && NRHS <= MAXM);
    if (N < 1) {  // no unknowns: the first "unknown" is divided as at order 1
        if (A[0] == 0.0) { IERR = ierr::SINGULAR; return; }
        for (int R = 0; R < NRHS; ++R) B0[R * LDB] = B0[R * LDB] / A[0];
        IERR = ierr::OK;
        return;
    }
    const int LD = (N + 1) & ~1;  // rows of the copies: even
    alignas(16) double W[MAXM * MAXM];
    alignas(16) double BW[MAXM * MAXM];
    // Column J (0-based) of the copy of A, right-hand side R of the copy of B.
    auto col = [&](int J) { return W + J * LD; };
    auto rhs = [&](int R) { return BW + R * LD; };
    // A column in, pairs of rows as they are (an odd last row with a zero below it),
    // and out.
    auto copy_in = [&](double* C, const double* X) {
#pragma GCC unroll 8
        for (int P = 0; P < N / 2; ++P) store(C, P, _mm_loadu_pd(X + 2 * P));
        if (LD != N) store(C, N / 2, _mm_set_sd(X[N - 1]));
    };
    auto copy_out = [&](double* X, const double* C) {
#pragma GCC unroll 8
        for (int P = 0; P < N / 2; ++P) _mm_storeu_pd(X + 2 * P, _mm_load_pd(C + 2 * P));
        if (LD != N) X[N - 1] = C[N - 1];
    };
#pragma GCC unroll 16
    for (int J = 0; J < N; ++J) copy_in(col(J), A + J * ND);
    for (int R = 0; R < NRHS; ++R) copy_in(rhs(R), B0 + R * LDB);
    // What the caller gets back, whenever the routine returns.
    auto finish = [&](int CODE) {
#pragma GCC unroll 16
        for (int J = 0; J < N; ++J) copy_out(A + J * ND, col(J));
        for (int R = 0; R < NRHS; ++R) copy_out(B0 + R * LDB, rhs(R));
        IERR = CODE;
    };

    // 1. Eliminate column K from rows 1..K-1, for K = N down to 2 (here row and
    //    column K are index K-1).
#pragma GCC unroll 16
    for (int K = N; K >= 2; --K) {
        const int NP = (K + 1) / 2;  // pairs holding rows 1..K
        // 1.1 Scale each active row by its largest element, so that the pivot search
        //     compares rows of any magnitude fairly; a zero row is singular.
        //     fmax(SMAX, |A(I,J)|): SMAX starts at 0 and so is never NaN, and |A(I,J)|
        //     is never -0, so the larger of the two, a NaN ignored, is this one
        //     comparison.  The rows are scaled in order: a zero row I stops the
        //     routine with rows 1..I-1 scaled and the others as they were.
        v2d SMAX[MAXM / 2];
#pragma GCC unroll 8
        for (int P = 0; P < NP; ++P) SMAX[P] = _mm_setzero_pd();
#pragma GCC unroll 16
        for (int J = 0; J < K; ++J)
#pragma GCC unroll 8
            for (int P = 0; P < NP; ++P) {
                // X > SMAX ? X : SMAX, a NaN X ignored: the maximum instruction.
                SMAX[P] = _mm_max_pd(vabs(load(col(J), P)), SMAX[P]);
            }
        v2d ZERO = _mm_setzero_pd();
        // Pairs 0..NP-1 of RS are set below, and scale_rows reads no other (its last
        // pair NFULL is below NP whenever it is read); the optimiser cannot see that
        // through the order's templates, so its warning is silenced here alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
        v2d RS[MAXM / 2];
#pragma GCC unroll 8
        for (int P = 0; P < NP; ++P) {
            ZERO = _mm_or_pd(ZERO, _mm_and_pd(_mm_cmpeq_pd(SMAX[P], _mm_setzero_pd()), below(P, K)));
            RS[P] = _mm_div_pd(splat(1.0), SMAX[P]);
        }
        if (any(ZERO)) {  // rows 1..LIM scaled, row LIM+1 zero
            alignas(16) double SM[MAXM];
            for (int P = 0; P < NP; ++P) store(SM, P, SMAX[P]);
            int LIM = 0;
            while (LIM < K && SM[LIM] != 0.0) ++LIM;
            scale_rows(W, LD, BW, NRHS, K, LIM, RS);
            return finish(ierr::SINGULAR);
        }
        // An odd K shares its last pair with row K+1, which must stay as it is: its
        // scale is 1, and X*1 is X bit for bit for every value this copy can hold (a
        // zero padding row, or a row already scaled at K = N: no signalling NaN, which
        // a multiplication would quieten).  So every pair is scaled without masks.
        if (K % 2 != 0) RS[NP - 1] = _mm_move_sd(splat(1.0), RS[NP - 1]);
        scale_rows(W, LD, BW, NRHS, K, 2 * NP, RS);
#pragma GCC diagnostic pop
        // 1.2 Pivot: the largest |A(I,K)|; a later row wins only if strictly larger.
        double* CK = col(K - 1);
        int IP = 0;
        double PMAX = std::fabs(CK[0]);
#pragma GCC unroll 16
        for (int I = 1; I < K; ++I) {
            if (std::fabs(CK[I]) > PMAX) { PMAX = std::fabs(CK[I]); IP = I; }
        }
        if (PMAX == 0.0) return finish(ierr::SINGULAR);
        // 1.3 Bring the pivot row to row K (columns beyond K are no longer used).
        if (IP != K - 1) {
            double T;
            for (int R = 0; R < NRHS; ++R) {
                double* C = rhs(R);
                T = C[K - 1]; C[K - 1] = C[IP]; C[IP] = T;
            }
#pragma GCC unroll 16
            for (int J = 0; J < K; ++J) {
                double* C = col(J);
                T = C[K - 1]; C[K - 1] = C[IP]; C[IP] = T;
            }
        }
        // 1.4 A zero pivot after the exchange would be singular, but it cannot occur
        //     here: the pivot is the element whose modulus PMAX was found not zero (a
        //     NaN, which is no zero either, if PMAX is one).
        assert(CK[K - 1] != 0.0);
        // 1.5 Subtract the pivot row from rows 1..K-1; what cancels to rounding noise
        //     becomes 0.  A row with nothing to eliminate (A(I,K) = 0) is left as it
        //     is, and so is the pivot row itself where it shares a pair.
        const v2d PIV = splat(CK[K - 1]);
#ifdef __OPTIMIZE__  // (unoptimised, with the sanitizers, the annotation is refused)
#pragma GCC unroll 8
#endif
        for (int P = 0; P < K / 2; ++P) {
            const v2d AK = load(CK, P);
            // A(I,K) /= 0 (a NaN too) in a row above the pivot row.
            const v2d KEEP = _mm_and_pd(_mm_cmpneq_pd(AK, _mm_setzero_pd()), below(P, K - 1));
            if (!any(KEEP)) continue;
            const v2d F = _mm_div_pd(AK, PIV);  // F = A(I,K) / A(K,K)
            for (int R = 0; R < NRHS; ++R) subtract_pair(rhs(R), P, F, rhs(R)[K - 1], KEEP);
#pragma GCC unroll 16
            for (int J = 0; J < K - 1; ++J) subtract_pair(col(J), P, F, col(J)[K - 1], KEEP);
        }
    }
    // 2. The first unknown (a zero divisor is singular), then 3. the forward
    //    substitution, for each right-hand side.
    if (W[0] == 0.0) return finish(ierr::SINGULAR);
    for (int R = 0; R < NRHS; ++R) substitute(rhs(R), N, [&](int I, int J) { return col(J)[I]; });
    // 4. Solved.
    finish(ierr::OK);
}

// The solver of the small orders N (at least 2) for one right-hand side, whose
// copies are held as values rather than in memory: every index into them is known
// once the loops are unrolled, so that the compiler keeps them in registers; the
// exchange of the pivot row, whose index is known only when running, is one branch
// for each row it may be.  The operations on each row and their order are those of
// solve() above, step by step.
// REC: the elimination is kept in *E (E->N = N once solved, 0 until then).
template <int N, bool REC = false>
[[gnu::always_inline]] inline void solve_held(int ND, double* A, double* B0, int& IERR,
                                              LELIM* E = nullptr)
{
    static_assert(N >= 2 && N <= MAXM && (!REC || N <= LELIM::MAXN));
    if constexpr (REC) E->N = 0;
    constexpr int NPR = (N + 1) / 2;  // pairs of rows of a column
    v2d C[N][NPR];  // column J (0-based), pair P
    v2d R[NPR];     // the right-hand side
    // Element I (0-based) of a column.
    auto get = [](const v2d* X, int I) -> double { return X[I / 2][I % 2]; };
    auto put = [](v2d* X, int I, double V) { X[I / 2][I % 2] = V; };
    auto copy_in = [&](v2d* X, const double* Y) {
#pragma GCC unroll 8
        for (int P = 0; P < N / 2; ++P) X[P] = _mm_loadu_pd(Y + 2 * P);
        if constexpr (N % 2 != 0) X[N / 2] = _mm_set_sd(Y[N - 1]);
    };
    auto copy_out = [&](double* Y, const v2d* X) {
#pragma GCC unroll 8
        for (int P = 0; P < N / 2; ++P) _mm_storeu_pd(Y + 2 * P, X[P]);
        if constexpr (N % 2 != 0) Y[N - 1] = get(X, N - 1);
    };
#pragma GCC unroll 16
    for (int J = 0; J < N; ++J) copy_in(C[J], A + J * ND);
    copy_in(R, B0);
    auto finish = [&](int CODE) {
#pragma GCC unroll 16
        for (int J = 0; J < N; ++J) copy_out(A + J * ND, C[J]);
        copy_out(B0, R);
        IERR = CODE;
    };

    // 1. Elimination, K = N down to 2.
#pragma GCC unroll 16
    for (int K = N; K >= 2; --K) {
        const int NP = (K + 1) / 2;
        // 1.1 Row maxima and scales (see solve()).
        v2d SMAX[NPR];
#pragma GCC unroll 8
        for (int P = 0; P < NP; ++P) SMAX[P] = _mm_setzero_pd();
#pragma GCC unroll 16
        for (int J = 0; J < K; ++J)
#pragma GCC unroll 8
            for (int P = 0; P < NP; ++P) SMAX[P] = _mm_max_pd(vabs(C[J][P]), SMAX[P]);
        v2d ZERO = _mm_setzero_pd();
        v2d RS[NPR];
#pragma GCC unroll 8
        for (int P = 0; P < NP; ++P) {
            ZERO = _mm_or_pd(ZERO, _mm_and_pd(_mm_cmpeq_pd(SMAX[P], _mm_setzero_pd()), below(P, K)));
            RS[P] = _mm_div_pd(splat(1.0), SMAX[P]);
        }
        if (any(ZERO)) {  // rows 1..LIM scaled, row LIM+1 zero
            int LIM = K;
#pragma GCC unroll 16
            for (int I = K - 1; I >= 0; --I)
                if (get(SMAX, I) == 0.0) LIM = I;
#pragma GCC unroll 8
            for (int P = 0; P < NP; ++P) {
                const v2d M = below(P, LIM);
#pragma GCC unroll 16
                for (int J = 0; J < K; ++J) C[J][P] = select(M, _mm_mul_pd(C[J][P], RS[P]), C[J][P]);
                R[P] = select(M, _mm_mul_pd(R[P], RS[P]), R[P]);
            }
            return finish(ierr::SINGULAR);
        }
        // Row K+1 of an odd K scaled by 1 (see solve()).
        if (K % 2 != 0) RS[NP - 1] = _mm_move_sd(splat(1.0), RS[NP - 1]);
#pragma GCC unroll 8
        for (int P = 0; P < NP; ++P) {
            if constexpr (REC) store(E->RS[K - 1], P, RS[P]);
#pragma GCC unroll 16
            for (int J = 0; J < K; ++J) C[J][P] = _mm_mul_pd(C[J][P], RS[P]);
            R[P] = _mm_mul_pd(R[P], RS[P]);
        }
        // 1.2 Pivot.
        v2d* CK = C[K - 1];
        int IP = 0;
        double PMAX = std::fabs(get(CK, 0));
#pragma GCC unroll 16
        for (int I = 1; I < K; ++I) {
            if (std::fabs(get(CK, I)) > PMAX) { PMAX = std::fabs(get(CK, I)); IP = I; }
        }
        if (PMAX == 0.0) return finish(ierr::SINGULAR);
        if constexpr (REC) E->IP[K - 1] = IP;
        // 1.3 Exchange, a branch for each row the pivot may come from.
#pragma GCC unroll 16
        for (int I = 0; I < K - 1; ++I) {
            if (IP != I) continue;
            double T = get(R, K - 1); put(R, K - 1, get(R, I)); put(R, I, T);
#pragma GCC unroll 16
            for (int J = 0; J < K; ++J) {
                T = get(C[J], K - 1); put(C[J], K - 1, get(C[J], I)); put(C[J], I, T);
            }
        }
        // 1.4 (see solve()).
        assert(get(CK, K - 1) != 0.0);
        // 1.5 Subtraction of the pivot row.
        const v2d PIV = splat(get(CK, K - 1));
#ifdef __OPTIMIZE__  // (as in solve())
#pragma GCC unroll 8
#endif
        for (int P = 0; P < K / 2; ++P) {
            const v2d AK = CK[P];
            const v2d KEEP = _mm_and_pd(_mm_cmpneq_pd(AK, _mm_setzero_pd()), below(P, K - 1));
            if constexpr (REC) store(E->KEEP[K - 1], P, KEEP);
            if (!any(KEEP)) continue;
            const v2d F = _mm_div_pd(AK, PIV);
            if constexpr (REC) store(E->F[K - 1], P, F);
            auto sub = [&](v2d& X, double PV) {
                const v2d T = _mm_sub_pd(X, _mm_mul_pd(F, splat(PV)));
                const v2d LOST = _mm_cmplt_pd(vabs(T), _mm_mul_pd(splat(FLUSH), vabs(X)));
                X = select(KEEP, _mm_andnot_pd(LOST, T), X);
            };
            sub(R[P], get(R, K - 1));
#pragma GCC unroll 16
            for (int J = 0; J < K - 1; ++J) sub(C[J][P], get(C[J], K - 1));
        }
    }
    // 2. A zero first pivot is singular.
    if (get(C[0], 0) == 0.0) return finish(ierr::SINGULAR);
    double X[N];
#pragma GCC unroll 16
    for (int I = 0; I < N; ++I) X[I] = get(R, I);
    // 2-3. The first unknown and the forward substitution.
    substitute(X, N, [&](int I, int J) { return get(C[J], I); });
    // 4. Solved.
#pragma GCC unroll 16
    for (int J = 0; J < N; ++J) copy_out(A + J * ND, C[J]);
#pragma GCC unroll 16
    for (int I = 0; I < N; ++I) B0[I] = X[I];
    IERR = ierr::OK;
    if constexpr (REC) {
#pragma GCC unroll 16
        for (int J = 0; J < N; ++J)
#pragma GCC unroll 8
            for (int P = 0; P < NPR; ++P) store(E->A[J], P, C[J][P]);
        E->N = N;
    }
}

// What solve_held does to the right-hand side, by the elimination kept in E of a
// matrix equal to this one: the same operations on the same operands in the same
// order (the scales, factors, masks and pivot rows are those it would compute
// again), and the matrix written as it leaves it.
template <int N>
[[gnu::always_inline]] inline void resolve_held(int ND, double* A, double* B0, const LELIM& E)
{
    static_assert(N >= 2 && N <= LELIM::MAXN);
    constexpr int NPR = (N + 1) / 2;
    v2d R[NPR];
    auto get = [](const v2d* X, int I) -> double { return X[I / 2][I % 2]; };
    auto put = [](v2d* X, int I, double V) { X[I / 2][I % 2] = V; };
#pragma GCC unroll 8
    for (int P = 0; P < N / 2; ++P) R[P] = _mm_loadu_pd(B0 + 2 * P);
    if constexpr (N % 2 != 0) R[N / 2] = _mm_set_sd(B0[N - 1]);
    // 1. Elimination, K = N down to 2: scaling, exchange, subtraction.
#pragma GCC unroll 16
    for (int K = N; K >= 2; --K) {
        const int NP = (K + 1) / 2;
#pragma GCC unroll 8
        for (int P = 0; P < NP; ++P) R[P] = _mm_mul_pd(R[P], load(E.RS[K - 1], P));
        const int IP = E.IP[K - 1];
#pragma GCC unroll 16
        for (int I = 0; I < K - 1; ++I) {
            if (IP != I) continue;
            const double T = get(R, K - 1); put(R, K - 1, get(R, I)); put(R, I, T);
        }
        const double PV = get(R, K - 1);
#ifdef __OPTIMIZE__  // (as in solve())
#pragma GCC unroll 8
#endif
        for (int P = 0; P < K / 2; ++P) {
            const v2d KEEP = load(E.KEEP[K - 1], P);
            if (!any(KEEP)) continue;
            const v2d F = load(E.F[K - 1], P);
            const v2d X = R[P];
            const v2d T = _mm_sub_pd(X, _mm_mul_pd(F, splat(PV)));
            const v2d LOST = _mm_cmplt_pd(vabs(T), _mm_mul_pd(splat(FLUSH), vabs(X)));
            R[P] = select(KEEP, _mm_andnot_pd(LOST, T), X);
        }
    }
    // 2-3. The first unknown and the forward substitution (see solve()).
    auto a = [&](int I, int J) -> double { return E.A[J][I]; };
    double X[N];
#pragma GCC unroll 16
    for (int I = 0; I < N; ++I) X[I] = get(R, I);
    substitute(X, N, a);
    // 4. The matrix as the elimination leaves it, and the solution.
#pragma GCC unroll 16
    for (int J = 0; J < N; ++J) {
#pragma GCC unroll 8
        for (int P = 0; P < N / 2; ++P) _mm_storeu_pd(A + J * ND + 2 * P, load(E.A[J], P));
        if constexpr (N % 2 != 0) A[J * ND + N - 1] = E.A[J][N - 1];
    }
#pragma GCC unroll 16
    for (int I = 0; I < N; ++I) B0[I] = X[I];
}

// The order dispatched to its own code for the orders of the engine's usual
// systems (up to 8: the atoms of a run, the base species with a phase or two).
[[gnu::always_inline]] inline void dispatch(int ND, double* A, double* B, int LDB, int NRHS, int N,
                                            int& IERR)
{
    switch (N) {
    case 1: return solve<1>(ND, A, B, LDB, NRHS, N, IERR);
    case 2: return solve<2>(ND, A, B, LDB, NRHS, N, IERR);
    case 3: return solve<3>(ND, A, B, LDB, NRHS, N, IERR);
    case 4: return solve<4>(ND, A, B, LDB, NRHS, N, IERR);
    case 5: return solve<5>(ND, A, B, LDB, NRHS, N, IERR);
    case 6: return solve<6>(ND, A, B, LDB, NRHS, N, IERR);
    case 7: return solve<7>(ND, A, B, LDB, NRHS, N, IERR);
    case 8: return solve<8>(ND, A, B, LDB, NRHS, N, IERR);
    default: return solve<0>(ND, A, B, LDB, NRHS, N, IERR);
    }
}

// Each order its own function, entered by a jump from LSOLVE: a function holding
// them all would save and restore, on every call, the registers and the stack frame
// that the largest of them needs.  NDT > 0: A stored with NDT rows (ND = NDT), the
// work matrix's storage, so that the columns are at offsets known when compiling.
template <int N, int NDT>
[[gnu::noinline]] void held(int ND, double* A, double* B, int& IERR)
{
    solve_held<N>(NDT > 0 ? NDT : ND, A, B, IERR);
}
[[gnu::noinline]] void in_memory(int ND, double* A, double* B, int N, int& IERR)
{
    dispatch(ND, A, B, 0, 1, N, IERR);
}
template <int N, int NDT>
[[gnu::noinline]] void held_kept(int ND, double* A, double* B, int& IERR, LELIM& E)
{
    solve_held<N, true>(NDT > 0 ? NDT : ND, A, B, IERR, &E);
}
template <int N, int NDT>
[[gnu::noinline]] void resolve(int ND, double* A, double* B, const LELIM& E)
{
    resolve_held<N>(NDT > 0 ? NDT : ND, A, B, E);
}

template <int NDT>
inline void lsolve_nd(int ND, double* A, double* B, int N, int& IERR)
{
    switch (N) {
    case 2: return held<2, NDT>(ND, A, B, IERR);
    case 3: return held<3, NDT>(ND, A, B, IERR);
    case 4: return held<4, NDT>(ND, A, B, IERR);
    case 5: return held<5, NDT>(ND, A, B, IERR);
    default: return in_memory(ND, A, B, N, IERR);
    }
}

template <int NDT>
inline void lsolve_kept_nd(int ND, double* A, double* B, int N, int& IERR, LELIM& E)
{
    static_assert(LELIM::MAXN == 5, "one case for each order kept");
    switch (N) {
    case 2: return held_kept<2, NDT>(ND, A, B, IERR, E);
    case 3: return held_kept<3, NDT>(ND, A, B, IERR, E);
    case 4: return held_kept<4, NDT>(ND, A, B, IERR, E);
    case 5: return held_kept<5, NDT>(ND, A, B, IERR, E);
    default: E.N = 0; return in_memory(ND, A, B, N, IERR);
    }
}

template <int NDT>
inline void lresolve_nd(int ND, double* A, double* B, int N, const LELIM& E)
{
    switch (N) {
    case 2: return resolve<2, NDT>(ND, A, B, E);
    case 3: return resolve<3, NDT>(ND, A, B, E);
    case 4: return resolve<4, NDT>(ND, A, B, E);
    case 5: return resolve<5, NDT>(ND, A, B, E);
    }
}

}  // namespace

// The work matrix AMAT (MAXM rows), where most systems are, and any other storage.
void LSOLVE(int ND, double* A, double* B, int N, int& IERR)
{
    if (ND == MAXM) return lsolve_nd<MAXM>(ND, A, B, N, IERR);
    lsolve_nd<0>(ND, A, B, N, IERR);
}

void LSOLVE(int ND, double* A, double* B, int N, int& IERR, LELIM& E)
{
    if (ND == MAXM) return lsolve_kept_nd<MAXM>(ND, A, B, N, IERR, E);
    lsolve_kept_nd<0>(ND, A, B, N, IERR, E);
}

void LRESOLVE(int ND, double* A, double* B, int N, const LELIM& E, int& IERR)
{
    assert(N == E.N);
    if (ND == MAXM) lresolve_nd<MAXM>(ND, A, B, N, E);
    else lresolve_nd<0>(ND, A, B, N, E);
    IERR = ierr::OK;
}

void LSOLVEM(int ND, double* A, double* B, int LDB, int NRHS, int N, int& IERR)
{
    dispatch(ND, A, B, LDB, NRHS, N, IERR);
}

}  // namespace engine
