// simp1.cpp: SIMP1, the first basis and distribution by a revised simplex method.
//
// Dropping the mixing terms ln X, the minimum of the Gibbs function becomes the
// linear programme: minimise sum cost(j) MOLS(j) over MOLS >= 0 subject to the atom
// balances sum_j N(i,j) MOLS(j) = A(i).  Stage 1 finds a feasible distribution with
// one artificial species per atom kind (index NS+k, one atom of kind k, mols of
// either sign, since a population such as that of electrons may be negative) by
// minimising the sum of their absolute mols; stage 2 minimises the cost.  The
// artificial species still basic at zero mols after stage 1 mark the dependent atoms.
//   IBX, JBX, KBX, NBX  the basis arrays to fill (the state's own or a candidate's)
//   IMODE  0: cost G(j);  1: cost G(j) - ln PMOLS(MPH(j)), absent phases at the least
//          PMOLS present
// IERR: 0 done; 1 pass limit or singular system; 3 the populations cannot be met.
// Leaves the multipliers of the last pass in SLAMDA (first element potentials).
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

#include "common/fmax.h"
#include "common/format.h"
#include "solver/engine/engine.h"

namespace engine {

namespace {

using common::FLIST;
using common::WRITE;

// The atom counts of a stage's species as reals, N(IBX(m), j) at (j, m): the
// species of a basis position are contiguous, so that two species are priced side
// by side.  MAXS + MAXA is even and the columns start on 16 bytes; a stage with an
// odd number of species has a zero row behind the last.
using TABLE = arr2<double, MAXS + MAXA, MAXA>;
static_assert((MAXS + MAXA) % 2 == 0, "pairs of species");

// One SIMP1 call: the basis arrays it fills, the costs and the stage.  Variables
// NS+1..NS+NA are the artificial species, one per atom kind.
struct SIMPLEX {
    arr1<int, MAXA>& IBX;
    arr1<int, MAXA>& JBX;
    arr1<int, MAXS + MAXA>& KBX;
    int& NBX;
    // The atom counts ncol(M, J) of the stage's species at (J, M), made at the start
    // of each stage from the independent atoms of the stage (written before read):
    // the call's own for the first stage, the memo's for the second.
    TABLE* NC;
    // The reduced advantage of species j before its sum over the positions: -1 for an
    // artificial species and 0 for a real one in stage 1, -GG(j) in stage 2 (as NC,
    // a zero behind an odd number of species; written at the start of each stage).
    arr1<double, MAXS + MAXA>& S0;
    int NA = 0;
    int NS = 0;
    arr1<double, MAXS> GG{};  // stage-2 cost of each species
    int ISTAGE = 1;           // 1 feasibility, 2 optimum
    int IPASS = 0;            // passes of the stage
    int NT = 0;               // species of the stage
    bool RHSSET = false;      // the work matrix's right-hand side column was written
};

// An artificial species?
bool art(const SIMPLEX& W, int J) { return J > W.NS; }

// Atom count of species J in basis position M: an artificial species holds one atom
// of the kind of its own position.
double ncol(const STATE& S, const SIMPLEX& W, int M, int J)
{
    if (art(W, J)) return (J - W.NS == M) ? 1.0 : 0.0;
    return (double)S.N(W.IBX(M), J);
}

// The table of the atom counts of the stage's species, for the NBX positions of now.
void make_table(const STATE& S, const SIMPLEX& W, TABLE& NC)
{
    for (int M = 1; M <= W.NBX; ++M) {
        const int I = W.IBX(M);
        for (int J = 1; J <= W.NS; ++J) NC(J, M) = (double)S.N(I, J);
        for (int J = W.NS + 1; J <= W.NT; ++J) NC(J, M) = ncol(S, W, M, J);
        if (W.NT % 2 != 0) NC(W.NT + 1, M) = 0.0;
    }
}

// The stage's part of each species' reduced advantage (S0).
void stage_costs(SIMPLEX& W)
{
    for (int J = 1; J <= W.NT; ++J) {
        if (W.ISTAGE == 1) W.S0(J) = art(W, J) ? -1.0 : 0.0;
        else W.S0(J) = -W.GG(J);
    }
    if (W.NT % 2 != 0) W.S0(W.NT + 1) = 0.0;
}

// Cost of a species in the current stage (stage 1: the sign of an artificial
// species' mols, re-read every pass).
double cost(const STATE& S, const SIMPLEX& W, int J)
{
    if (W.ISTAGE == 1) {
        if (!art(W, J)) return 0.0;
        return (S.MOLS(J) < 0.0) ? -1.0 : 1.0;
    }
    return W.GG(J);
}

// Steps 1-4: the artificial species form the first basis and carry the
// populations; the real species have no mols yet, and their stage-2 costs.
void start(STATE& S, SIMPLEX& W, int IMODE)
{
    // 1. Least phase mols present, standing in for the absent phases in IMODE 1.
    double PMIN = HUGE;
    if (IMODE == 1) {
        for (int M = 1; M <= S.NP; ++M) {
            if (S.PMOLS(M) > 0.0 && S.PMOLS(M) < PMIN) PMIN = S.PMOLS(M);
        }
    }
    // 2.-3.
    W.NBX = W.NA;
    for (int K = 1; K <= W.NA; ++K) W.IBX(K) = K;
    for (int K = 1; K <= W.NBX; ++K) {
        const int J = W.NS + K;
        S.MOLS(J) = S.A(W.IBX(K));
        W.JBX(K) = J;
        W.KBX(J) = kb::BASE;
    }
    // 4.
    for (int J = 1; J <= W.NS; ++J) {
        S.MOLS(J) = 0.0;
        W.GG(J) = S.G(J);
        if (IMODE == 1) {
            const int M = S.MPH(J);
            if (S.PMOLS(M) > 0.0) W.GG(J) = W.GG(J) - std::log(S.PMOLS(M));
            else W.GG(J) = W.GG(J) - std::log(PMIN);
        }
    }
}

// Step 10 for NBX = NBT basis positions (NBT 0: any number), so that the sum over
// the positions is unrolled with the multipliers in registers.  The advantages of
// two species are formed side by side in an SSE2 register, each by the same
// operations in the same order as alone (a multiplication, addition or comparison
// of a pair is the IEEE operation of each element); those of the species that
// cannot enter are formed too and not read.
template <int NBT>
int pricing(STATE& S, const SIMPLEX& W)
{
    using v2d = __m128d;
    const int NB = NBT > 0 ? NBT : W.NBX;
    v2d SL[MAXA];  // the multipliers, each in both elements
    for (int K = 1; K <= NB; ++K) SL[K - 1] = _mm_set1_pd(S.SLAMDA(K));
    const v2d ABS = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));  // fabs: sign cleared
    const v2d SM = _mm_set1_pd(SMALL);
    const double* NC = W.NC->data();
    constexpr int LD = MAXS + MAXA;
    alignas(16) double SUMS[MAXS + MAXA];
    for (int J0 = 0; J0 < W.NT; J0 += 2) {  // species J0+1 and J0+2
        v2d SUM = _mm_load_pd(W.S0.data() + J0);
        // AMAX only decides whether SUM is rounding noise.  A NaN term makes SUM a
        // NaN, which no comparison makes noise; without one, the largest of the
        // magnitudes (none of them NaN or -0) is this one comparison (maxpd: the
        // first operand where it is the greater, else the second), the same as fmax
        // gives.
        v2d AMAX = _mm_and_pd(SUM, ABS);
#pragma GCC unroll 8
        for (int K = 0; K < NB; ++K) {
            const v2d T = _mm_mul_pd(_mm_load_pd(NC + K * LD + J0), SL[K]);
            SUM = _mm_add_pd(SUM, T);
            AMAX = _mm_max_pd(_mm_and_pd(T, ABS), AMAX);
        }
        const v2d NOISE = _mm_cmpgt_pd(_mm_mul_pd(AMAX, SM), _mm_and_pd(SUM, ABS));
        _mm_store_pd(SUMS + J0, _mm_andnot_pd(NOISE, SUM));  // noise: +0
    }
    double SMAX = 0.0;
    int JIN = 0;
    if (S.MONLEV >= 4) {
        for (int J = 1; J <= W.NT; ++J) {
            if (W.KBX(J) != kb::ORDINARY) continue;  // basic or barred
            const double SUM = SUMS[J - 1];
            WRITE(*S.IO, S.MONOUT, "(' J = ',I3,'   S = ',1PE14.5)", FLIST().i(J).r(SUM));
            if (SUM > SMAX) { SMAX = SUM; JIN = J; }
        }
    } else {
        // The same choice, the code looked at only where the advantage leads.
        for (int J = 1; J <= W.NT; ++J) {
            const double SUM = SUMS[J - 1];
            if (SUM > SMAX && W.KBX(J) == kb::ORDINARY) { SMAX = SUM; JIN = J; }
        }
    }
    return JIN;
}

// Steps 9-10: the multipliers sum_m N(IB(m), JB(k)) SLAMDA(m) = cost(JB(k)), and the
// pricing by the reduced advantage s = -cost(j) + sum_k n SLAMDA(k): the first
// species with the largest positive value enters (0 = none).  IERR 1 when singular.
// NBT as for the pricing: the loops over the positions unroll.
template <int NBT>
int price(STATE& S, const SIMPLEX& W)
{
    const int NB = NBT > 0 ? NBT : W.NBX;
    // 9.
    for (int K = 1; K <= NB; ++K) {
        const int J = W.JBX(K);
        S.SLAMDA(K) = cost(S, W, J);
        const double* NCJ = &(*W.NC)(J, 1);
#pragma GCC unroll 8
        for (int M = 1; M <= NB; ++M) S.AMAT(K, M) = NCJ[(M - 1) * (MAXS + MAXA)];
    }
    LSOLVE(MAXM, S.AMAT.data(), &S.SLAMDA(1), NB, S.IERR);
    if (S.IERR != ierr::OK) return 0;
    if (S.MONLEV >= 4) WRITE(*S.IO, S.MONOUT, "(' SLAMDA: ',5(1PE14.5))", FLIST().rs(&S.SLAMDA(1), NB));
    // 10.
    return pricing<NBT>(S, W);
}

// Steps 11-12: the direction (change of the base species' mols per mol of JIN) and
// the ratio test: the first base species to reach zero leaves; among (near-)equal
// ratios an artificial species is preferred.  JOUT at position KOUT (0 = none) and
// the step TMIN.  IERR 1 when singular.
template <int NBT>
void ratio_test(STATE& S, const SIMPLEX& W, int JIN, int& JOUT, int& KOUT, double& TMIN)
{
    const int NB = NBT > 0 ? NBT : W.NBX;
    // 11.
#pragma GCC unroll 8
    for (int K = 1; K <= NB; ++K) S.AMAT(K, MAXM + 1) = -(*W.NC)(JIN, K);
    // The first pass of the second stage starts from the kept end state of the first:
    // its basis matrix is the memo's, and with the same entering species the system
    // is the one solved before, whose solution and work matrix the memo holds.
    SimplexMemo& MM = S.KEEP.memo.simplex;
    const bool FIRST2 = W.ISTAGE == 2 && W.IPASS == 1;
    if (FIRST2 && MM.jin1 == JIN) {
#pragma GCC unroll 8
        for (int K = 1; K <= NB; ++K) {
            S.AMAT(K, MAXM + 1) = MM.v1(K);
#pragma GCC unroll 8
            for (int M = 1; M <= NB; ++M) S.AMAT(K, M) = MM.amat1(K, M);
        }
    } else {
#pragma GCC unroll 8
        for (int M = 1; M <= NB; ++M) {
            const double* NCJ = &(*W.NC)(W.JBX(M), 1);
#pragma GCC unroll 8
            for (int K = 1; K <= NB; ++K) S.AMAT(K, M) = NCJ[(K - 1) * (MAXS + MAXA)];
        }
        LSOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, MAXM + 1), NB, S.IERR);
        if (S.IERR != ierr::OK) return;
        if (FIRST2) {
            MM.jin1 = JIN;
#pragma GCC unroll 8
            for (int K = 1; K <= NB; ++K) {
                MM.v1(K) = S.AMAT(K, MAXM + 1);
#pragma GCC unroll 8
                for (int M = 1; M <= NB; ++M) MM.amat1(K, M) = S.AMAT(K, M);
            }
        }
    }
    if (S.MONLEV >= 4)
        WRITE(*S.IO, S.MONOUT, "(' V:    ',5(1PE14.5))", FLIST().rs(&S.AMAT(1, MAXM + 1), W.NBX));
    // 12.
    JOUT = 0;
    KOUT = 0;
    TMIN = HUGE;
    for (int K = 1; K <= W.NBX; ++K) {
        const int J = W.JBX(K);
        const double VK = S.AMAT(K, MAXM + 1);
        if (!((VK < 0.0 && S.MOLS(J) >= 0.0) || (VK > 0.0 && S.MOLS(J) < 0.0)))
            continue;  // does not move towards zero
        double T = -S.MOLS(J) / VK;
        if (std::fabs(T - TMIN) <= TMIN * SMALL) T = TMIN;
        if (T < TMIN || (T == TMIN && art(W, J))) { JOUT = J; KOUT = K; TMIN = T; }
    }
}

// Step 13: the exchange along the direction in AMAT's last column; a value that
// cancels to its own rounding becomes 0.
void exchange(STATE& S, SIMPLEX& W, int JIN, int JOUT, int KOUT, double TMIN)
{
    for (int K = 1; K <= W.NBX; ++K) {
        const int J = W.JBX(K);
        const double E = std::fabs(S.MOLS(J)) * SMALL;
        S.MOLS(J) = S.MOLS(J) + TMIN * S.AMAT(K, MAXM + 1);
        if (std::fabs(S.MOLS(J)) <= E) S.MOLS(J) = 0.0;
    }
    S.MOLS(JOUT) = 0.0;
    S.MOLS(JIN) = TMIN;
    W.KBX(JIN) = kb::BASE;
    W.JBX(KOUT) = JIN;
    W.KBX(JOUT) = kb::ORDINARY;
}

// What a pass leaves to do: another pass, the end of the stage, or a failure (IERR).
enum class Pass { again, stage_end, fail };

// Steps 7-14: one pass of the stage, NBT as for the pricing.
template <int NBT>
Pass one_pass(STATE& S, SIMPLEX& W, int LIMPAS)
{
    // 7.
    W.IPASS = W.IPASS + 1;
    if (S.MONLEV >= 3) {
        WRITE(*S.IO, S.MONOUT, "(/' SIMP1: round ',I2,'   pass ',I2)", FLIST().i(W.ISTAGE).i(W.IPASS));
        WRITE(*S.IO, S.MONOUT, "(' JB:  ',20(I3))", FLIST().is(&W.JBX(1), W.NBX));
        WRITE(*S.IO, S.MONOUT, "(' KB:  ',20(I3))", FLIST().is(&W.KBX(1), W.NT));
        WRITE(*S.IO, S.MONOUT, "(' MOLS:  ',5(1PE14.5))", FLIST().rs(&S.MOLS(1), W.NT));
    }
    // 8. Pass limit.
    if (W.IPASS > LIMPAS) {
        if (S.MONLEV >= 1) WRITE(*S.IO, S.MONOUT, "(/' Too many passes in SIMP1')");
        S.IERR = ierr::SINGULAR;
        return Pass::fail;
    }
    // 9.-10.
    const int JIN = price<NBT>(S, W);
    if (S.IERR != ierr::OK) return Pass::fail;
    if (JIN == 0) return Pass::stage_end;  // nothing improves
    // 11.-12.
    int JOUT = 0, KOUT = 0;
    double TMIN = HUGE;
    ratio_test<NBT>(S, W, JIN, JOUT, KOUT, TMIN);
    W.RHSSET = true;
    if (S.IERR != ierr::OK) return Pass::fail;
    if (JOUT == 0) return Pass::stage_end;  // nothing leaves
    // 13.
    exchange(S, W, JIN, JOUT, KOUT, TMIN);
    // 14. Stage 1 ends as soon as no artificial species is basic.
    if (W.ISTAGE == 1) {
        bool ANYART = false;
        for (int K = 1; K <= W.NBX; ++K) if (art(W, W.JBX(K))) ANYART = true;
        if (!ANYART) return Pass::stage_end;
    }
    return Pass::again;
}

// Steps 7-14: the passes of a stage, to its end or a failure.
template <int NBT>
Pass passes(STATE& S, SIMPLEX& W, int LIMPAS)
{
    Pass P = Pass::again;
    while (P == Pass::again) P = one_pass<NBT>(S, W, LIMPAS);
    return P;
}

// The passes for the number of basis positions of the stage (fixed over it).
Pass stage_passes(STATE& S, SIMPLEX& W, int LIMPAS)
{
    static_assert(MAXA == 8, "one case for each number of basis positions");
    switch (W.NBX) {
    case 1: return passes<1>(S, W, LIMPAS);
    case 2: return passes<2>(S, W, LIMPAS);
    case 3: return passes<3>(S, W, LIMPAS);
    case 4: return passes<4>(S, W, LIMPAS);
    case 5: return passes<5>(S, W, LIMPAS);
    case 6: return passes<6>(S, W, LIMPAS);
    case 7: return passes<7>(S, W, LIMPAS);
    case 8: return passes<8>(S, W, LIMPAS);
    default: return passes<0>(S, W, LIMPAS);
    }
}

// Step 16.0: an artificial species left basic at zero mols marks a dependent atom
// only if no species can take its place.  After a tie in the ratio test it may stay
// basic although real species still span its atom (AC entering at A = C leaves A's
// artificial at zero, with C still free): such an atom is not dependent, and
// treating it as one would let the later steps lose its population.  A species whose
// direction has a non-zero component at that position is exchanged in at zero mols
// (a degenerate exchange: no mols change).  IERR 1 when singular.
void exchange_zero_artificials(STATE& S, SIMPLEX& W)
{
    bool HELD = false;  // some artificial species still holds mols?
    for (int K = 1; K <= W.NBX; ++K)
        if (art(W, W.JBX(K)) && S.MOLS(W.JBX(K)) != 0.0) HELD = true;
    for (int K = 1; K <= W.NBX && !HELD; ++K) {
        if (!art(W, W.JBX(K))) continue;
        for (int J = 1; J <= W.NS; ++J) {
            if (W.KBX(J) != kb::ORDINARY) continue;  // basic or barred
            W.RHSSET = true;
            for (int KK = 1; KK <= W.NBX; ++KK) {
                S.AMAT(KK, MAXM + 1) = -ncol(S, W, KK, J);
                for (int M = 1; M <= W.NBX; ++M) S.AMAT(KK, M) = ncol(S, W, KK, W.JBX(M));
            }
            LSOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, MAXM + 1), W.NBX, S.IERR);
            if (S.IERR != ierr::OK) return;
            double VMAX = 0.0;
            for (int KK = 1; KK <= W.NBX; ++KK)
                VMAX = common::FMAX(VMAX, std::fabs(S.AMAT(KK, MAXM + 1)));
            if (std::fabs(S.AMAT(K, MAXM + 1)) > VMAX * SMALL) {
                W.KBX(W.JBX(K)) = kb::ORDINARY;
                S.MOLS(J) = 0.0;
                W.KBX(J) = kb::BASE;
                W.JBX(K) = J;
                break;
            }
        }
    }
}

// Steps 16.1-16.3: the end of stage 1.  The real base species are kept; an
// artificial one that still holds mols means the populations cannot be met (IERR
// 3).  The independent atoms (their artificial species left the basis) come first,
// the dependent atoms behind them; stage 2 runs on the real species only.
void end_stage1(STATE& S, SIMPLEX& W)
{
    // 16.1
    int KP = 0;
    for (int M = 1; M <= W.NBX; ++M) {
        const int J = W.JBX(M);
        if (!art(W, J)) {
            KP = KP + 1;
            W.JBX(KP) = J;
        } else if (S.MOLS(J) != 0.0) {
            S.IERR = ierr::POPULATIONS;
            return;
        }
    }
    // 16.2
    arr1<int, MAXA> IBSAV{};  // the atom order of stage 1
    KP = 0;
    for (int I = 1; I <= W.NA; ++I) {
        IBSAV(I) = W.IBX(I);
        if (W.KBX(W.NS + I) == kb::ORDINARY) {
            KP = KP + 1;
            W.IBX(KP) = W.IBX(I);
        }
    }
    W.NBX = KP;
    if (W.NBX < W.NA) {
        for (int I = 1; I <= W.NA; ++I) {
            if (W.KBX(W.NS + I) != kb::ORDINARY) {
                KP = KP + 1;
                W.IBX(KP) = IBSAV(I);
            }
        }
    }
    // 16.3
    W.ISTAGE = 2;
    W.NT = W.NS;
    W.IPASS = 0;
}

// The first stage from SIMP1's memo, when it was computed from the same atom numbers,
// populations and starting codes (compared bit for bit): its end state is put in
// place as the stage would leave it, and the second stage follows.  KB0 holds the
// starting codes of the real species.
bool recall_stage1(STATE& S, SIMPLEX& W, const arr1<int, MAXS>& KB0)
{
    const SimplexMemo& MM = S.KEEP.memo.simplex;
    if (!MM.kept || MM.na != W.NA || MM.ns != W.NS) return false;
    if (std::memcmp(MM.n.data(), S.N.data(), sizeof(int) * MAXA * W.NS) != 0) return false;
    if (std::memcmp(MM.kb.data(), KB0.data(), sizeof(int) * W.NS) != 0) return false;
    for (int I = 1; I <= W.NA; ++I)
        if (std::bit_cast<std::uint64_t>(MM.a(I)) != std::bit_cast<std::uint64_t>(S.A(I))) return false;
    W.NBX = MM.nb;
    for (int K = 1; K <= W.NA; ++K) {
        W.IBX(K) = MM.ib(K);
        W.JBX(K) = MM.jb(K);
        S.SLAMDA(K) = MM.slamda(K);
        for (int M = 1; M <= W.NA; ++M) S.AMAT(K, M) = MM.amat(K, M);
        if (MM.rhsset) S.AMAT(K, MAXM + 1) = MM.rhs(K);
    }
    for (int J = 1; J <= W.NS + W.NA; ++J) {
        W.KBX(J) = MM.kbx(J);
        S.MOLS(J) = MM.mols(J);
    }
    S.IERR = ierr::OK;
    W.ISTAGE = 2;
    W.NT = W.NS;
    W.IPASS = 0;
    return true;
}

// Keep the end state of a first stage, computed from the starting codes KB0, in
// SIMP1's memo.
void keep_stage1(STATE& S, const SIMPLEX& W, const arr1<int, MAXS>& KB0)
{
    SimplexMemo& MM = S.KEEP.memo.simplex;
    MM.kept = true;
    MM.jin1 = 0;  // another first basis of the second stage
    MM.na = W.NA;
    MM.ns = W.NS;
    std::memcpy(MM.n.data(), S.N.data(), sizeof(int) * MAXA * W.NS);
    std::memcpy(MM.kb.data(), KB0.data(), sizeof(int) * W.NS);
    for (int I = 1; I <= W.NA; ++I) MM.a(I) = S.A(I);
    MM.nb = W.NBX;
    MM.rhsset = W.RHSSET;
    for (int K = 1; K <= W.NA; ++K) {
        MM.ib(K) = W.IBX(K);
        MM.jb(K) = W.JBX(K);
        MM.slamda(K) = S.SLAMDA(K);
        for (int M = 1; M <= W.NA; ++M) MM.amat(K, M) = S.AMAT(K, M);
        MM.rhs(K) = S.AMAT(K, MAXM + 1);
    }
    for (int J = 1; J <= W.NS + W.NA; ++J) {
        MM.kbx(J) = W.KBX(J);
        MM.mols(J) = S.MOLS(J);
    }
    make_table(S, W, MM.nc);  // the second stage's
}

}  // namespace

void SIMP1(STATE& S, arr1<int, MAXA>& IBX, arr1<int, MAXA>& JBX,
           arr1<int, MAXS + MAXA>& KBX, int& NBX, int IMODE)
{
    alignas(16) TABLE NC;  // the first stage's table; not cleared: written before it is read
    alignas(16) arr1<double, MAXS + MAXA> S0;  // written before it is read
    SIMPLEX W{IBX, JBX, KBX, NBX, &NC, S0};
    W.NA = S.NA;
    W.NS = S.NS;
    arr1<int, MAXS> KB0;  // the starting codes of the real species
    for (int J = 1; J <= W.NS; ++J) KB0(J) = KBX(J);
    // 1.-4.
    start(S, W, IMODE);
    // 5. One pass limit for both stages.
    W.ISTAGE = 1;
    W.IPASS = 0;
    W.NT = W.NBX + W.NS;
    const int LIMPAS = 2 * W.NT;

    for (;;) {
        // The first stage as computed before from the same values, unless its
        // monitor lines are asked for.
        if (W.ISTAGE == 1 && S.MONLEV < 3 && recall_stage1(S, W, KB0)) continue;
        // 6. Start of a stage.
        if (S.MONLEV >= 3) WRITE(*S.IO, S.MONOUT, "(/' SIMP1: IB =',20I3)", FLIST().is(&W.IBX(1), W.NBX));
        // 7.-14. The passes of the stage.  The second stage always follows a first
        // stage kept in the memo (or recalled from it), with its table.
        if (W.ISTAGE == 1) {
            make_table(S, W, NC);
            W.NC = &NC;
        } else {
            W.NC = &S.KEEP.memo.simplex.nc;
        }
        stage_costs(W);
        const Pass P = stage_passes(S, W, LIMPAS);
        if (P == Pass::fail) return;
        // 15. End of stage 2: the optimum.
        if (W.ISTAGE == 2) {
            S.IERR = ierr::OK;
            return;
        }
        // 16.
        exchange_zero_artificials(S, W);
        if (S.IERR != ierr::OK) return;
        end_stage1(S, W);
        if (S.IERR != ierr::OK) return;
        keep_stage1(S, W, KB0);
    }
}

}  // namespace engine
