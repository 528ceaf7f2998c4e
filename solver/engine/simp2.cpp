// simp2.cpp: SIMP2, the redistribution of the estimate when species must reach a
// target mol fraction in their phase.
//
// Each target species f (code 2, target x_f in X) is eliminated through its deficit
// s_f = x_f (listed mols of its phase) - m_f >= 0.  With m_t the target mols and m_o
// the mols of the other listed species (the base species, then the code-3 species),
// the mol-fraction relations read AF m_t - B m_o = s, so m_t = Q (s + B m_o) with
// Q = AF^-1.  The variables of the linear programme are s and m_o; its constraints
// are the NB conditioned atom balances with m_t substituted; its objective is to
// make the total target mols as large as possible.  A revised simplex method solves
// it, with one artificial variable per conditioned row for feasibility.  A target
// whose whole phase comes out empty is dropped (code 3) and the programme is solved
// once more.  The basis, MOLS and the conditioning are then rebuilt.
// IERR: 0 done; 1 pass limit, singular system, or the conditioned populations
// cannot be met.
#include <bit>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>

#include "common/fmax.h"
#include "common/format.h"
#include "solver/engine/engine.h"

namespace engine {

namespace {

using common::FLIST;
using common::WRITE;

// A pair of doubles in an SSE2 register; a mask of a comparison of pairs has all
// bits of an element set where it holds, none where not.
using v2d = __m128d;
// |X| of each element: the sign bit cleared, as fabs does.
inline v2d vabs(v2d X) { return _mm_and_pd(X, _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL))); }
// M ? X : Y, element by element, bit for bit.
inline v2d select(v2d M, v2d X, v2d Y) { return _mm_or_pd(_mm_and_pd(M, X), _mm_andnot_pd(M, Y)); }
static_assert(MAXA % 2 == 0 && (MAXS + MAXA) % 2 == 0, "columns of pairs");

// The programme of one SIMP2 call: its listed species, its variables and their
// columns.  Variables 1..NSMF are the deficits of the targets, NSMF+1..NS2 the mols
// of the other listed species, NS2+1..NS2+NB the artificial variables.
struct PROGRAMME {
    // Listed species: targets, base species and dropped targets are distinct
    // species, so NS2 <= NS and NS2 + NB <= NS + NA.
    arr1<int, MAXS> JS2{};                // species of listed position v
    arr1<int, MAXS + MAXA> KB2{};         // -2 deficit, -1 base, -3 code 3, 9 artificial;
                                          // positive while basic
    arr1<int, MAXA> LB2{};                // variable at basis position k
    arr1<double, MAXS + MAXA> Y{};        // value of variable v
    // The three matrices are written in full (1..NSMF, 1..NO) before they are read,
    // so they are not cleared on every call (6.6 KB).
    arr2<double, MAXM, MAXM> AF;          // mol-fraction relations of the targets
    arr2<double, MAXM, MAXM> Q;           // AF^-1
    arr2<double, MAXM, MAXS> B;           // coupling of the targets to the others
    arr1<double, MAXS> F{};               // optimisation cost of variable v
    // The conditioned balance column of variable v: of the listed species from
    // conditioned_columns, of the artificial variables (one atom IB, the column of C)
    // from the first basis; written before read, not cleared.  NS2 + NB <= NS + NA.
    // Its columns start on 16 bytes, so that two rows are read as a pair; behind an
    // odd NB a zero row.  DCT holds the same values transposed, DC(k, v) at (v, k),
    // so that two variables are read as a pair; behind an odd number of variables
    // of the first stage a zero variable.
    alignas(16) arr2<double, MAXA, MAXS + MAXA> DC;
    alignas(16) arr2<double, MAXS + MAXA, MAXA> DCT;
    // The stage's part of each variable's advantage (as DCT, a zero behind an odd
    // number of variables).
    alignas(16) arr1<double, MAXS + MAXA> S0;
    arr1<double, MAXA> EREL{};            // relative residual of row k
    // The elimination of the basis matrix by the last exchange's solve (BE.N = 0:
    // none), which the next ratio test's solve repeats on the same matrix: the
    // basis changes only in an exchange, and the columns not at all.
    LELIM BE;

    int NSMF = 0;                         // targets
    int NS2 = 0;                          // listed species
    int NO = 0;                           // listed species other than the targets
    int ISTAGE = 1;                       // 1 feasibility, 2 optimum
    int NT = 0;                           // variables of the stage
    int KRUN = 1;                         // run 1, or 2 after dropped targets
};

// Conditioned atom number of species J in row K.
[[gnu::always_inline]] inline double nc(const STATE& S, int K, int J)
{
    if (S.KB(J) == kb::BASE) return (S.JB(K) == J) ? 1.0 : 0.0;
    double SUM = S.C(K, 1) * S.N(S.IB(1), J);
    for (int L = 2; L <= S.NB; ++L) SUM = SUM + S.C(K, L) * S.N(S.IB(L), J);
    return SUM;
}

// Column of variable V in conditioned row K.
double col(const STATE&, const PROGRAMME& W, int K, int V)
{
    return W.DC(K, V);
}

// ... and its value written, in both layouts.
void set_col(PROGRAMME& W, int K, int V, double X)
{
    W.DC(K, V) = X;
    W.DCT(V, K) = X;
}

// Cost of a basic variable in the current stage.
double cost(const PROGRAMME& W, int V)
{
    if (W.ISTAGE == 1) {
        if (V > W.NS2) return (W.Y(V) < 0.0) ? -1.0 : 1.0;
        return 0.0;
    }
    return W.F(V);
}

// Steps 2-4: the listed species (targets, base species, dropped targets), no mols
// yet.  IERR 1 for more targets than the work matrix holds.
void list_species(STATE& S, PROGRAMME& W)
{
    W.NSMF = 0;
    for (int J = 1; J <= S.NS; ++J) {
        S.MOLS(J) = 0.0;
        if (S.KB(J) == kb::TARGET) {
            W.NSMF = W.NSMF + 1;
            W.JS2(W.NSMF) = J;
            W.KB2(W.NSMF) = -2;
        }
    }
    // The relation matrix is inverted in the work matrix: at most MAXM targets.
    if (W.NSMF > MAXM) { S.IERR = ierr::SINGULAR; return; }
    W.NS2 = W.NSMF;
    for (int K = 1; K <= S.NB; ++K) {
        W.NS2 = W.NS2 + 1;
        W.JS2(W.NS2) = S.JB(K);
        W.KB2(W.NS2) = -1;
    }
    for (int J = 1; J <= S.NS; ++J) {
        if (S.KB(J) == kb::DROPPED) {
            W.NS2 = W.NS2 + 1;
            W.JS2(W.NS2) = J;
            W.KB2(W.NS2) = -3;
        }
    }
    W.NO = W.NS2 - W.NSMF;
    // 4. Monitor.
    if (S.MONLEV >= 3) {
        WRITE(*S.IO, S.MONOUT, "(/' SIMP2: KRUN ',I2,'    NB,NSMF,NB,NS2 =',4I4)",
              FLIST().i(W.KRUN).i(S.NB).i(W.NSMF).i(S.NB).i(W.NS2));
        WRITE(*S.IO, S.MONOUT, "('  IB:   ',20I3)", FLIST().is(&S.IB(1), S.NB));
        WRITE(*S.IO, S.MONOUT, "(' JS2:   ',20I3)", FLIST().is(&W.JS2(1), W.NS2));
    }
    S.IERR = ierr::OK;
}

// Steps 5-8: the mol-fraction relations AF, their inverse Q, the coupling B and
// the costs F.  IERR 1 when AF is singular.
void relations(STATE& S, PROGRAMME& W)
{
    const int NSMF = W.NSMF;
    // 5. AF(I,I') = x_I for targets of the same phase, minus 1 on the diagonal.
    for (int I = 1; I <= NSMF; ++I) {
        for (int IP = 1; IP <= NSMF; ++IP)
            W.AF(I, IP) = (S.MPH(W.JS2(IP)) == S.MPH(W.JS2(I))) ? S.X(W.JS2(I)) : 0.0;
        W.AF(I, I) = W.AF(I, I) - 1.0;
    }
    if (S.MONLEV >= 4) {
        for (int I = 1; I <= NSMF; ++I) {
            FLIST L;
            for (int IP = 1; IP <= NSMF; ++IP) L.r(W.AF(I, IP));
            WRITE(*S.IO, S.MONOUT, "(' A:   ',6(1PE12.4))", L);
        }
    }
    // 6. Q = AF^-1, one column at a time.
    for (int K = 1; K <= NSMF; ++K) {
        for (int I = 1; I <= NSMF; ++I) {
            for (int IP = 1; IP <= NSMF; ++IP) S.AMAT(I, IP) = W.AF(I, IP);
            S.AMAT(I, MAXM + 1) = (I == K) ? 1.0 : 0.0;
        }
        LSOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, MAXM + 1), NSMF, S.IERR);
        if (S.IERR != ierr::OK) return;
        for (int I = 1; I <= NSMF; ++I) W.Q(I, K) = S.AMAT(I, MAXM + 1);
        if (S.MONLEV >= 4) WRITE(*S.IO, S.MONOUT, "(' Q:   ',6(1PE12.4))", FLIST().rs(&W.Q(1, K), NSMF));
    }
    // 7. B(I,i2) = -x_I for the other listed species of the same phase.
    if (W.NO > 0) {
        for (int I = 1; I <= NSMF; ++I)
            for (int I2 = 1; I2 <= W.NO; ++I2)
                W.B(I, I2) = (S.MPH(W.JS2(NSMF + I2)) == S.MPH(W.JS2(I))) ? -S.X(W.JS2(I)) : 0.0;
        if (S.MONLEV >= 4) {
            for (int I = 1; I <= NSMF; ++I) {
                FLIST L;
                for (int I2 = 1; I2 <= W.NO; ++I2) L.r(W.B(I, I2));
                WRITE(*S.IO, S.MONOUT, "(' B:   ',6(1PE12.4))", L);
            }
        }
    }
    // 8. Costs: sum_v F(v) Y(v) is minus the total mols of the targets.
    for (int V = 1; V <= NSMF; ++V) {
        double SUM = W.Q(1, V);
        for (int I = 2; I <= NSMF; ++I) SUM = SUM + W.Q(I, V);
        W.F(V) = -SUM;
    }
    for (int V = NSMF + 1; V <= W.NS2; ++V) {
        double SUM = 0.0;
        for (int I = 1; I <= NSMF; ++I) {
            for (int IP = 1; IP <= NSMF; ++IP) {
                const double T = W.Q(I, IP) * W.B(IP, V - NSMF);
                SUM = (I == 1 && IP == 1) ? T : SUM + T;
            }
        }
        W.F(V) = -SUM;
    }
    if (S.MONLEV >= 4) WRITE(*S.IO, S.MONOUT, "(' F:   ',6(1PE12.4))", FLIST().rs(&W.F(1), W.NS2));
}

// Step 9: conditioned columns with the targets substituted:
// r(k,I') = sum_I'' NC(k, JS2(I'')) Q(I'',I').
void conditioned_columns(STATE& S, PROGRAMME& W)
{
    const int NSMF = W.NSMF;
    arr2<double, MAXA, MAXM> R;  // written before it is read
    for (int K = 1; K <= S.NB; ++K) {
        for (int IP = 1; IP <= NSMF; ++IP) {
            double SUM = nc(S, K, W.JS2(1)) * W.Q(1, IP);
            for (int I2 = 2; I2 <= NSMF; ++I2) SUM = SUM + nc(S, K, W.JS2(I2)) * W.Q(I2, IP);
            R(K, IP) = SUM;
        }
    }
    for (int K = 1; K <= S.NB; ++K) {
        for (int V = 1; V <= W.NS2; ++V) {
            if (V <= NSMF) {
                set_col(W, K, V, R(K, V));
            } else {
                double SUM = 0.0;
                if (NSMF >= 1) {
                    SUM = R(K, 1) * W.B(1, V - NSMF);
                    for (int IP = 2; IP <= NSMF; ++IP) SUM = SUM + R(K, IP) * W.B(IP, V - NSMF);
                    SUM = SUM + nc(S, K, W.JS2(V));
                } else {
                    SUM = nc(S, K, W.JS2(V));
                }
                set_col(W, K, V, SUM);
            }
        }
    }
    if (S.MONLEV >= 4) {
        for (int K = 1; K <= S.NB; ++K) {
            FLIST L;
            for (int V = 1; V <= W.NS2; ++V) L.r(W.DC(K, V));
            WRITE(*S.IO, S.MONOUT, "(' DC:  ',6(1PE12.4))", L);
        }
    }
}

// The first pass's system of multipliers (in AMAT and SLAMDA, order NBT as for
// price) replaced by its solution from the memo, when the memo holds the same
// system (compared bit for bit).
template <int NBT>
bool recall_system(STATE& S)
{
    const int NB = NBT > 0 ? NBT : S.NB;
    const RedistMemo& MM = S.KEEP.memo.redist;
    if (NB < 1 || MM.nb != NB) return false;
    std::uint64_t DIFF = 0;
#pragma GCC unroll 8
    for (int M = 1; M <= NB; ++M) {
        DIFF |= std::bit_cast<std::uint64_t>(MM.b(M)) ^ std::bit_cast<std::uint64_t>(S.SLAMDA(M));
#pragma GCC unroll 8
        for (int K = 1; K <= NB; ++K)
            DIFF |= std::bit_cast<std::uint64_t>(MM.a(K, M)) ^ std::bit_cast<std::uint64_t>(S.AMAT(K, M));
    }
    if (DIFF != 0) return false;
#pragma GCC unroll 8
    for (int M = 1; M <= NB; ++M) {
        S.SLAMDA(M) = MM.x(M);
#pragma GCC unroll 8
        for (int K = 1; K <= NB; ++K) S.AMAT(K, M) = MM.amat(K, M);
    }
    return true;
}

// Keep the system of the first pass, its matrix and right-hand side as built
// (the memo's key) and the solver's results.  Called after the solve: the system
// is built again from the columns.
template <int NBT>
void keep_system(STATE& S, const PROGRAMME& W)
{
    const int NB = NBT > 0 ? NBT : S.NB;
    if (NB < 1) return;
    RedistMemo& MM = S.KEEP.memo.redist;
    MM.nb = NB;
    for (int K = 1; K <= NB; ++K) {
        const int V = W.LB2(K);
        MM.b(K) = cost(W, V);
        MM.x(K) = S.SLAMDA(K);
        for (int M = 1; M <= NB; ++M) {
            MM.a(K, M) = W.DCT(V, M);
            MM.amat(K, M) = S.AMAT(K, M);
        }
    }
}

// Steps 14-15 with NB = NBT conditioned rows (NBT 0: any number), so that the loops
// over the rows unroll: the multipliers, and the entering variable (the first with
// the largest positive advantage; 0 = none).  IERR 1 when the basis is singular.
// The advantages of two variables are formed side by side in an SSE2 register, each
// by the same operations in the same order as alone (a multiplication, addition or
// comparison of a pair is the IEEE operation of each element); those of the basic
// variables are formed too and not read.
// FIRST: the first pass of the method, whose system the memo may hold.
template <int NBT>
int price(STATE& S, PROGRAMME& W, bool FIRST)
{
    const int NB = NBT > 0 ? NBT : S.NB;
    // 14. Multipliers.
    for (int K = 1; K <= NB; ++K) {
        const int V = W.LB2(K);
        S.SLAMDA(K) = cost(W, V);
        const double* DV = &W.DCT(V, 1);
#pragma GCC unroll 8
        for (int M = 1; M <= NB; ++M) S.AMAT(K, M) = DV[(M - 1) * (MAXS + MAXA)];
    }
    if (FIRST && recall_system<NBT>(S)) {
        S.IERR = ierr::OK;
    } else {
        LSOLVE(MAXM, S.AMAT.data(), &S.SLAMDA(1), NB, S.IERR);
        if (S.IERR != ierr::OK) return 0;
        if (FIRST) keep_system<NBT>(S, W);
    }
    if (S.MONLEV >= 4) WRITE(*S.IO, S.MONOUT, "(' SLAMDA: ',5(1PE14.5))", FLIST().rs(&S.SLAMDA(1), NB));
    // 15. Pricing.
    v2d SL[MAXA];  // the multipliers, each in both elements
    for (int K = 1; K <= NB; ++K) SL[K - 1] = _mm_set1_pd(S.SLAMDA(K));
    const v2d SM = _mm_set1_pd(SMALL);
    const double* DCT = W.DCT.data();
    alignas(16) double SUMS[MAXS + MAXA];
    for (int V0 = 0; V0 < W.NT; V0 += 2) {  // variables V0+1 and V0+2
        v2d SUM = _mm_load_pd(W.S0.data() + V0);
        // AMAX only decides whether SUM is rounding noise.  A NaN term makes SUM a
        // NaN, which no comparison makes noise; without one, the largest of the
        // magnitudes (none of them NaN or -0) is what fmax gives, and maxpd (the
        // first operand where it is the greater, else the second).
        v2d AMAX = vabs(SUM);
#pragma GCC unroll 8
        for (int K = 0; K < NB; ++K) {
            const v2d T = _mm_mul_pd(_mm_load_pd(DCT + K * (MAXS + MAXA) + V0), SL[K]);
            SUM = _mm_add_pd(SUM, T);
            AMAX = _mm_max_pd(vabs(T), AMAX);
        }
        const v2d NOISE = _mm_cmpgt_pd(_mm_mul_pd(AMAX, SM), vabs(SUM));
        _mm_store_pd(SUMS + V0, _mm_andnot_pd(NOISE, SUM));  // noise: +0
    }
    double SMAX = 0.0;
    int VIN = 0;
    if (S.MONLEV >= 4) {
        for (int V = 1; V <= W.NT; ++V) {
            if (W.KB2(V) >= 0) continue;  // basic
            const double SUM = SUMS[V - 1];
            WRITE(*S.IO, S.MONOUT, "(' L,SL = ',I4,1PE14.5)", FLIST().i(V).r(SUM));
            if (SUM > SMAX) { SMAX = SUM; VIN = V; }
        }
    } else {
        // The same choice, the code looked at only where the advantage leads.
        for (int V = 1; V <= W.NT; ++V) {
            const double SUM = SUMS[V - 1];
            if (SUM > SMAX && W.KB2(V) < 0) { SMAX = SUM; VIN = V; }
        }
    }
    return VIN;
}

// The matrix of the basic variables' columns, col(K, LB2(M)) at (K, M), NBT as for
// price.
template <int NBT>
void basis_matrix(STATE& S, const PROGRAMME& W)
{
    const int NB = NBT > 0 ? NBT : S.NB;
#pragma GCC unroll 8
    for (int M = 1; M <= NB; ++M) {
        const double* DV = &W.DC(1, W.LB2(M));
#pragma GCC unroll 8
        for (int K = 1; K <= NB; ++K) S.AMAT(K, M) = DV[K - 1];
    }
}

// Steps 16-17: the direction of the entering variable VIN and the ratio test, an
// artificial variable preferred among equal ratios.  The leaving variable VOUT at
// basis position KOUT (0 = none) and the step TMIN.  IERR 1 when singular.
template <int NBT>
void ratio_test(STATE& S, const PROGRAMME& W, int VIN, int& VOUT, int& KOUT, double& TMIN)
{
    const int NB = NBT > 0 ? NBT : S.NB;
    // 16. Direction; the basis matrix solved by its kept elimination where the last
    //     exchange left one (the same results as eliminating it again).
#pragma GCC unroll 8
    for (int K = 1; K <= NB; ++K) S.AMAT(K, MAXM + 1) = -col(S, W, K, VIN);
    if (W.BE.N == NB && NB >= 2) {
        LRESOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, MAXM + 1), NB, W.BE, S.IERR);
    } else {
        basis_matrix<NBT>(S, W);
        LSOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, MAXM + 1), NB, S.IERR);
        if (S.IERR != ierr::OK) return;
    }
    const double* VD = &S.AMAT(1, MAXM + 1);
    if (S.MONLEV >= 4) WRITE(*S.IO, S.MONOUT, "(' V:     ',6(1PE12.4))", FLIST().rs(VD, NB));
    // 17. Ratio test.
    for (int K = 1; K <= NB; ++K) {
        const int V = W.LB2(K);
        const double VK = VD[K - 1];
        if (!((VK < 0.0 && W.Y(V) >= 0.0) || (VK > 0.0 && W.Y(V) < 0.0))) continue;
        double T = -W.Y(V) / VK;
        if (std::fabs(T - TMIN) <= TMIN * SMALL) T = TMIN;
        if (T < TMIN || (T == TMIN && W.NS2 < V)) { VOUT = V; KOUT = K; TMIN = T; }
    }
}

// Steps 18-19: the exchange, and fresh values of the basic variables from the
// conditioned balances; a value may reach zero but not cross it.  IERR 1 when
// singular.
template <int NBT>
void exchange(STATE& S, PROGRAMME& W, int VIN, int VOUT, int KOUT, double TMIN)
{
    const int NB = NBT > 0 ? NBT : S.NB;
    // 18. Exchange.
    W.Y(VOUT) = 0.0;
    W.KB2(VOUT) = -W.KB2(VOUT);
    W.Y(VIN) = TMIN;
    W.KB2(VIN) = -W.KB2(VIN);
    W.LB2(KOUT) = VIN;
    // 19. Fresh values.
#pragma GCC unroll 8
    for (int K = 1; K <= NB; ++K) S.AMAT(K, MAXM + 1) = S.PC(K);
    basis_matrix<NBT>(S, W);
    LSOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, MAXM + 1), NB, S.IERR, W.BE);
    if (S.IERR != ierr::OK) return;
    for (int K = 1; K <= NB; ++K) {
        const int V = W.LB2(K);
        double YV = S.AMAT(K, MAXM + 1);
        if ((YV < 0.0 && W.Y(V) >= 0.0) || (YV > 0.0 && W.Y(V) < 0.0)) YV = 0.0;
        W.Y(V) = YV;
    }
    if (S.MONLEV >= 4) WRITE(*S.IO, S.MONOUT, "(' Y:  ',6(1PE12.4))", FLIST().rs(&W.Y(1), W.NT));
}

// Steps 20-21: the relative residual of every conditioned row; where one is above
// 1E-12, one row is dropped (the one with the smallest residual still untried) and
// the others are solved for the basic variables other than the one just entered.
// The residuals of two rows are formed side by side in an SSE2 register, each by
// the same operations in the same order as alone (the rows of a column of DC are
// contiguous, and an odd NB has a zero row behind the last).
template <int NBT>
void correct_errors(STATE& S, PROGRAMME& W, int VIN)
{
    const int NB = NBT > 0 ? NBT : S.NB;
    // 20. Error check.
    alignas(16) double RS[MAXA];
    for (int K0 = 0; K0 < NB; K0 += 2) {  // rows K0+1 and K0+2
        const v2d PC = _mm_loadu_pd(&S.PC(1) + K0);
        v2d R = PC;
        v2d AMAX = vabs(PC);
#pragma GCC unroll 8
        for (int M = 1; M <= NB; ++M) {
            const int V = W.LB2(M);
            const v2d T = _mm_mul_pd(_mm_set1_pd(W.Y(V)), _mm_load_pd(&W.DC(1, V) + K0));
            // fmax(AMAX, |T|): maxpd gives AMAX > |T| ? AMAX : |T|, fmax the same
            // except that a NaN |T| leaves AMAX.
            const v2d AT = vabs(T);
            AMAX = select(_mm_cmpunord_pd(AT, AT), AMAX, _mm_max_pd(AMAX, AT));
            R = _mm_sub_pd(R, T);
        }
        // if (AMAX != 0) R = |R / AMAX|
        R = select(_mm_cmpneq_pd(AMAX, _mm_setzero_pd()), vabs(_mm_div_pd(R, AMAX)), R);
        _mm_store_pd(RS + K0, R);
    }
    bool FAIL = false;
    for (int K = 1; K <= NB; ++K) {
        const double R = RS[K - 1];
        if (S.MONLEV >= 3)
            WRITE(*S.IO, S.MONOUT, "(' Error check; K = ',I3,'  SUM =',E12.4)", FLIST().i(K).r(R));
        W.EREL(K) = R;
        if (R > 1.0E-12) FAIL = true;
    }
    // 21. Error correction.
    while (FAIL) {
        // 21.1 The row with the smallest residual still untried.
        int KE = 0;
        double EMIN = HUGE;
        for (int K = 1; K <= NB; ++K) {
            if (W.EREL(K) < EMIN) { EMIN = W.EREL(K); KE = K; }
        }
        // 21.2 Every row tried.
        if (KE == 0) {
            if (S.MONLEV >= 3) WRITE(*S.IO, S.MONOUT, "(' Error correction failed.')");
            return;
        }
        // 21.3-21.4 The reduced system.
        if (S.MONLEV >= 3)
            WRITE(*S.IO, S.MONOUT, "(' Attempting error correction: KE =',I3)", FLIST().i(KE));
        int NR = 0;
        for (int K = 1; K <= NB; ++K) {
            if (K == KE) continue;
            NR = NR + 1;
            S.AMAT(NR, MAXM + 1) = S.PC(K) - W.Y(VIN) * col(S, W, K, VIN);
            int NC2 = 0;
            for (int M = 1; M <= NB; ++M) {
                if (W.LB2(M) == VIN) continue;
                NC2 = NC2 + 1;
                S.AMAT(NR, NC2) = col(S, W, K, W.LB2(M));
            }
        }
        int IERRS = 0;
        if (NR >= 1) LSOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, MAXM + 1), NR, IERRS);
        if (IERRS != ierr::OK) {
            W.EREL(KE) = HUGE;
            continue;
        }
        int NC2 = 0;
        for (int M = 1; M <= NB; ++M) {
            if (W.LB2(M) == VIN) continue;
            NC2 = NC2 + 1;
            W.Y(W.LB2(M)) = S.AMAT(NC2, MAXM + 1);
        }
        return;
    }
}

// The stage's part of each variable's advantage (S0): -1 for an artificial
// variable and 0 for another in stage 1, -F(v) in stage 2; a zero behind an odd
// number of variables.
void stage_costs(PROGRAMME& W)
{
    for (int V = 1; V <= W.NT; ++V) {
        if (W.ISTAGE == 1) W.S0(V) = (V > W.NS2) ? -1.0 : 0.0;
        else W.S0(V) = -W.F(V);
    }
    if (W.NT % 2 != 0) W.S0(W.NT + 1) = 0.0;
}

// Steps 10-23: the revised simplex method, both stages, to the optimum (IERR 0),
// or IERR 1 (pass limit, singular system, an artificial variable left after the
// feasibility stage).  NBT as for price.
template <int NBT>
void solve_programme_n(STATE& S, PROGRAMME& W)
{
    const int NB = NBT > 0 ? NBT : S.NB;
    // 10. First basis: the artificial variables carry the populations
    //     (sum_k C(.,k) A(IB(k)) = PC).
    for (int V = 1; V <= W.NS2; ++V) W.Y(V) = 0.0;
    // The columns of the artificial variables: the artificial variable of row M
    // holds one atom IB(M), its conditioned column is C(., M).
    for (int M = 1; M <= NB; ++M)
        for (int K = 1; K <= NB; ++K) set_col(W, K, W.NS2 + M, S.C(K, M));
    if (NB % 2 != 0)  // the zero row behind an odd NB, for the pairs of rows
        for (int V = 1; V <= W.NS2 + NB; ++V) W.DC(NB + 1, V) = 0.0;
    if ((W.NS2 + NB) % 2 != 0)  // the zero variable behind the last, for the pairs
        for (int K = 1; K <= NB; ++K) W.DCT(W.NS2 + NB + 1, K) = 0.0;
    for (int K = 1; K <= NB; ++K) {
        W.Y(W.NS2 + K) = S.A(S.IB(K));
        W.LB2(K) = W.NS2 + K;
        W.KB2(W.NS2 + K) = 9;
    }
    W.BE.N = 0;  // no elimination of this basis kept
    // 11. Stages and their common pass limit.
    W.ISTAGE = 1;
    int IPASS = 0;
    W.NT = NB + W.NS2;
    const int LIMPAS = 2 * W.NT;
    stage_costs(W);

    for (;;) {
        // 12. A pass.
        IPASS = IPASS + 1;
        if (S.MONLEV >= 3) {
            WRITE(*S.IO, S.MONOUT, "(/' SIMP2: run ',I2,' round ',I2,'   pass ',I2)",
                  FLIST().i(W.KRUN).i(W.ISTAGE).i(IPASS));
            WRITE(*S.IO, S.MONOUT, "(' LB2:  ',20(I3))", FLIST().is(&W.LB2(1), NB));
            WRITE(*S.IO, S.MONOUT, "(' KB2:  ',20(I3))", FLIST().is(&W.KB2(1), W.NT));
            WRITE(*S.IO, S.MONOUT, "(' y:     ',6(1PE12.4))", FLIST().rs(&W.Y(1), W.NT));
        }
        // 13. Pass limit.
        if (IPASS > LIMPAS) {
            if (S.MONLEV >= 1) WRITE(*S.IO, S.MONOUT, "(/' Too many passes in SIMP2')");
            S.IERR = ierr::SINGULAR;
            return;
        }
        // 14-15.
        const int VIN = price<NBT>(S, W, W.ISTAGE == 1 && IPASS == 1);
        if (S.IERR != ierr::OK) return;
        int VOUT = 0;
        int KOUT = 0;
        double TMIN = HUGE;
        if (VIN != 0) {
            // 16-17.
            ratio_test<NBT>(S, W, VIN, VOUT, KOUT, TMIN);
            if (S.IERR != ierr::OK) return;
        }
        if (VIN == 0 || VOUT == 0) {
            // 23. End of the feasibility stage: no artificial variable may remain.
            if (W.ISTAGE == 1) {
                for (int K = 1; K <= NB; ++K) {
                    if (W.LB2(K) > W.NS2) { S.IERR = ierr::SINGULAR; return; }
                }
                W.ISTAGE = 2;
                IPASS = 0;
                W.NT = W.NS2;
                stage_costs(W);
                continue;
            }
            S.IERR = ierr::OK;
            return;  // 24. the optimum
        }
        // 18-19.
        exchange<NBT>(S, W, VIN, VOUT, KOUT, TMIN);
        if (S.IERR != ierr::OK) return;
        // 20-21.
        correct_errors<NBT>(S, W, VIN);
        // 22. Stage 1 goes on while an artificial variable is basic.
        if (W.ISTAGE == 1) {
            bool ANYART = false;
            for (int K = 1; K <= NB; ++K) if (W.LB2(K) > W.NS2) ANYART = true;
            if (!ANYART) {
                W.ISTAGE = 2;
                W.NT = W.NS2;
                IPASS = 0;
                stage_costs(W);
            }
        }
    }
}

// The method compiled for the number of conditioned rows.
void solve_programme(STATE& S, PROGRAMME& W)
{
    static_assert(MAXA == 8, "one case for each number of rows");
    switch (S.NB) {
    case 1: return solve_programme_n<1>(S, W);
    case 2: return solve_programme_n<2>(S, W);
    case 3: return solve_programme_n<3>(S, W);
    case 4: return solve_programme_n<4>(S, W);
    case 5: return solve_programme_n<5>(S, W);
    case 6: return solve_programme_n<6>(S, W);
    case 7: return solve_programme_n<7>(S, W);
    case 8: return solve_programme_n<8>(S, W);
    default: return solve_programme_n<0>(S, W);
    }
}

// Step 24: the mols of the listed species from the optimum.
void distribute(STATE& S, const PROGRAMME& W)
{
    const int NSMF = W.NSMF;
    // 24.1 Target mols m_t = Q (s + B m_o), over the base-species columns of B.
    for (int I = 1; I <= NSMF; ++I) {
        const int J = W.JS2(I);
        double SUM = 0.0;
        double AMAX = 0.0;
        for (int IP = 1; IP <= NSMF; ++IP) {
            const double T1 = W.Y(IP) * W.Q(I, IP);
            double BY = W.B(IP, 1) * W.Y(NSMF + 1);
            for (int K = 2; K <= S.NB; ++K) BY = BY + W.B(IP, K) * W.Y(NSMF + K);
            const double T2 = W.Q(I, IP) * BY;
            SUM = (IP == 1) ? T1 : SUM + T1;
            SUM = SUM + T2;
            AMAX = common::FMAX(AMAX, common::FMAX(std::fabs(T1), std::fabs(T2)));
        }
        if (AMAX * SMALL > std::fabs(SUM)) SUM = 0.0;
        S.MOLS(J) = SUM;
    }
    // 24.2 The other listed species.
    for (int I2 = 1; I2 <= W.NO; ++I2) S.MOLS(W.JS2(NSMF + I2)) = W.Y(NSMF + I2);
    // 24.3 Monitor.
    if (S.MONLEV >= 3) WRITE(*S.IO, S.MONOUT, "(' MOLS: ',6(1PE12.4))", FLIST().rs(&S.MOLS(1), S.NS));
}

// Step 25: a target whose whole phase is empty is dropped (code 3); then one second
// run, provided something else keeps mols.  Only the first run can ask for it, so
// at most two runs are made.  True for the second run.
bool drop_empty_targets(STATE& S, PROGRAMME& W)
{
    if (W.KRUN != 1) return false;
    int FL = 0;
    for (int I = 1; I <= W.NSMF; ++I) {
        const int J = W.JS2(I);
        if (S.MOLS(J) != 0.0) {
            FL = 1;
        } else {
            bool PHASE = false;  // some listed species of the phase has mols?
            for (int IP = 1; IP <= W.NS2; ++IP) {
                if (S.MPH(W.JS2(IP)) == S.MPH(J) && S.MOLS(W.JS2(IP)) != 0.0) PHASE = true;
            }
            if (PHASE) {
                FL = 1;
            } else {
                S.KB(J) = kb::DROPPED;
                W.KRUN = 2;
            }
        }
    }
    return W.KRUN == 2 && FL == 1;
}

// Steps 26-27: the new basis: the basic variables; a target whose deficit is basic
// becomes a base species, one at its bound keeps its target.  Then its conditioning
// (the code is not examined).
void new_basis(STATE& S, const PROGRAMME& W)
{
    S.NB = 0;
    for (int V = 1; V <= W.NS2; ++V) {
        const int J = W.JS2(V);
        if (W.KB2(V) > 0) {
            S.NB = S.NB + 1;
            S.JB(S.NB) = J;
            S.KB(J) = kb::BASE;
        } else if (W.KB2(V) == -2) {
            S.KB(J) = kb::TARGET;
        } else {
            S.KB(J) = kb::ORDINARY;
        }
    }
    condit_kept(S);
    if (S.MONLEV >= 3) WRITE(*S.IO, S.MONOUT, "(' Exit SIMP2; KB: ',30I2)", FLIST().is(&S.KB(1), S.NS));
}

}  // namespace

void SIMP2(STATE& S)
{
    PROGRAMME W;
    // 1. First run; 2. a second one after dropped targets.
    W.KRUN = 1;
    do {
        list_species(S, W);            // 2.-4.
        if (S.IERR != ierr::OK) return;
        relations(S, W);               // 5.-8.
        if (S.IERR != ierr::OK) return;
        conditioned_columns(S, W);     // 9.
        solve_programme(S, W);         // 10.-23.
        if (S.IERR != ierr::OK) return;
        distribute(S, W);              // 24.
    } while (drop_empty_targets(S, W));  // 25.
    new_basis(S, W);                   // 26.-27.
    S.IERR = ierr::OK;
}

}  // namespace engine
