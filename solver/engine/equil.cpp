// equil.cpp: EQUIL, the element-potential iteration at fixed T and P.
//
// The mol fractions are never iterated.  For element potentials LAMDA they follow
// from X(j) = exp(-G(j) + sum_k N(IB(k),j) LAMDA(k)), and only the NB element
// potentials and the NP phase mols PMOLS are adjusted, until every present phase
// has mol fractions summing to 1 and the species mols M(j) = X(j) PMOLS(m) meet
// the atom populations.  Two objective functions steer the steps:
//   W  = sum_m PMOLS(m) Z(m) - sum_k A(IB(k)) LAMDA(k), Z(m) the mol-fraction sum
//        of phase m, convex in LAMDA, minimised at fixed phase mols; its gradient
//        is the population error PERR;
//   W* = the function of the phase mols maximised by the phase-mol steps, whose
//        slope with respect to PMOLS(m) is Z(m) - 1.
// Each pass evaluates X, Z, W and the population errors, tests convergence,
// chooses the kind of step and makes one: steepest descent in W (KMODE 1),
// Newton-Raphson for the element potentials (2), the full Newton-Raphson step for
// element potentials and phase mols together (3), or, when the populations are
// already nearly met, a steepest-ascent step in W* on the phase mols, which is
// where phases appear and vanish (and the basis is rebuilt by REBASE).
//
// The population constraints are used in conditioned form (C, PC of CONDIT): each
// base species carries exactly one conditioned atom of its own and none of the
// others, so the Newton systems are well scaled whatever the populations.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

#include "common/format.h"
#include "solver/engine/avsing.h"
#include "solver/engine/engine.h"

namespace engine {

namespace {

using common::FLIST;
using common::WRITE;

constexpr int RHS = MAXM + 1;  // column of AMAT that holds the right-hand side

// Two doubles in an SSE2 register: the values of two independent atoms k, k+1 (the
// arrays indexed by atoms start on 16 bytes).  Every sum over species of the pass
// evaluation is a sum for one atom k, or one pair k, l; the sums of two atoms are
// formed side by side, each term by term in the order of the species as before (an
// addition, multiplication or comparison of a pair is the IEEE operation of each of
// its two elements).
using v2d = __m128d;
inline v2d load(const double* X) { return _mm_load_pd(X); }
inline void store(double* X, v2d V) { _mm_store_pd(X, V); }
inline v2d splat(double X) { return _mm_set1_pd(X); }
inline v2d vabs(v2d X) { return _mm_and_pd(X, _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL))); }
// The masks of the elements of a pair, by bits: bit 0 the first element, bit 1 the
// second.
alignas(16) const std::uint64_t LANEBITS[4][2] = {{0, 0}, {~0ULL, 0}, {0, ~0ULL}, {~0ULL, ~0ULL}};
inline v2d lanes(int BITS) { return _mm_load_pd(reinterpret_cast<const double*>(LANEBITS[BITS])); }


// What a step leaves the pass loop to do next.
enum class Next { pass, dispatch, converged, exit };

// Species groups of six for the monitor: names on one line, values on the next.
void name_row(STATE& S, int J1, int J2)
{
    FLIST L;
    for (int J = J1; J <= J2; ++J) L.a(S.SNAME(J));
    WRITE(*S.IO, S.MONOUT, "(6X,6(4X,A8))", L);
}

// The conditioned atom numbers CN(k,j) = sum over l of N(IB(l),j) C(k,l) depend on
// the basis alone (its atoms IB and conditioning matrix C) and the atom numbers,
// which most passes and most calls leave as they are; they are formed again, in the
// same order, only when the basis differs from the one they were formed for, or
// (tested once a call, since a call changes no atom number) an atom number differs.
// With them the atom numbers of the basis atoms as reals, NI(k,j) = N(IB(k),j), the
// values every product with N(IB(k),j) uses.  Kept in the state's memo (EquilMemo).
// Within a call only REBASE changes the basis, so it is compared with the memo's at
// the first pass and after a pass whose phase-mol step rebased (STALE).
struct CONDNUM {
    EquilMemo& MM;
    const CandidateMemo& FM;  // FJBZ's memo: its atom numbers ...
    const bool FCHECKED;      // ... compared with S's by the estimate step before this call
    bool NCHECKED = false;  // the atom numbers compared in this call
    bool STALE = true;      // the basis may differ from the one of the memo
    // With the basis (from KB and JB): BB(j) -1 for a species that is not a base
    // species, else the bits k-1 of the atoms k of which it is the base species; the
    // species that take part in the order of the sums (JS), phase m's ending before
    // JEND(m).
    int BB[MAXS + 1];
    int NJ = 0;
    int JS[MAXS];
    int JEND[MAXP + 1];
    // The pass: the terms CN(k,j) X(j) PMOLS(m) of QC, species JS(i) at row i; QC
    // formed from them in this pass.
    alignas(16) double TPM[MAXS][MAXA];
    bool QCDONE = false;

    CONDNUM(STATE& S, bool CHECKED) : MM(S.KEEP.memo.equil), FM(S.KEEP.memo.candidates), FCHECKED(CHECKED) {}

    void bases(const STATE& S)
    {
        NJ = 0;
        for (int M = 1; M <= S.NP; ++M) {
            for (int J = FIRSTJ(S, M), JL = LASTJ(S, M); J <= JL; ++J)
                if (S.KB(J) != kb::EXCLUDED) JS[NJ++] = J;  // excluded species take no part
            JEND[M] = NJ;
        }
        for (int J = 1; J <= S.NS; ++J) BB[J] = S.KB(J) == kb::BASE ? 0 : -1;
        for (int K = 1; K <= S.NB; ++K) {
            const int J = S.JB(K);
            if (J >= 1 && J <= S.NS && BB[J] >= 0) BB[J] |= 1 << (K - 1);
        }
    }

    // Are the atom numbers of the memo those of S (all atoms of species 1..NS, one
    // comparison of the columns)?  When the estimate step of this evaluation found
    // S's in FJBZ's memo (FCHECKED), and the memo's are known to be the same as
    // FJBZ's memo's (the same count of its changes), they are, without comparing;
    // and a comparison that finds them so records the count.
    bool same_numbers(const STATE& S)
    {
        if (FCHECKED && MM.ngen != 0 && MM.ngen == FM.ngen) return true;
        const bool SAME = MM.ns == S.NS && std::memcmp(&MM.n(1, 1), &S.N(1, 1), S.NS * MAXA * sizeof(int)) == 0;
        if (SAME && FCHECKED) MM.ngen = FM.ngen;
        return SAME;
    }

    void update(const STATE& S)
    {
        const int NBS = S.NB;
        bool SAME = MM.nb == NBS;
        if (SAME) {  // the same IB and C, bit for bit: no difference found in any bit
            int DI = 0;
            std::uint64_t DC = 0;
            for (int K = 1; K <= NBS; ++K) DI |= MM.ib(K) ^ S.IB(K);
            for (int L = 1; L <= NBS; ++L)
                for (int K = 1; K <= NBS; ++K)
                    DC |= std::bit_cast<std::uint64_t>(MM.c(K, L)) ^ std::bit_cast<std::uint64_t>(S.C(K, L));
            SAME = DI == 0 && DC == 0;
        }
        if (SAME && !NCHECKED) SAME = same_numbers(S);
        NCHECKED = true;
        if (SAME) return;
        MM.ns = S.NS;
        std::memcpy(&MM.n(1, 1), &S.N(1, 1), S.NS * MAXA * sizeof(int));
        MM.ngen = FCHECKED ? FM.ngen : 0;  // FJBZ's memo's, when S's are known to be those
        MM.nb = NBS;
        const int NK = NBS + NBS % 2;  // rows in pairs
        for (int L = 1; L <= NBS; ++L) {
            MM.ib(L) = S.IB(L);
            for (int K = 1; K <= NBS; ++K) MM.c(K, L) = S.C(K, L);
            if (NK != NBS) MM.c(NK, L) = 0.0;
        }
        for (int J = 1; J <= S.NS; ++J) {
            for (int K = 1; K <= NBS; ++K) MM.ni(K, J) = (double)S.N(S.IB(K), J);
            if (NK != NBS) MM.ni(NK, J) = 0.0;
        }
        for (int K = 1; K <= NBS; ++K) {
            for (int J = 1; J <= S.NS; ++J) MM.nit(J, K) = MM.ni(K, J);
            if (S.NS % 2 != 0) MM.nit(S.NS + 1, K) = 0.0;
        }
        // CN(k,j) = sum over l of N(IB(l),j) C(k,l), from 0, for two k at once.
        for (int J = 1; J <= S.NS; ++J)
            for (int K = 1; K <= NK; K += 2) {
                v2d X = _mm_setzero_pd();
                for (int L = 1; L <= NBS; ++L)
                    X = _mm_add_pd(X, _mm_mul_pd(splat(MM.ni(L, J)), load(&MM.c(K, L))));
                store(&MM.cn(K, J), X);
            }
        if (NK != NBS)
            for (int J = 1; J <= S.NS; ++J) MM.cn(NK, J) = 0.0;
    }
};

// Step 3 of the pass evaluation for NC pairs of atoms from pair P0 (NC 1 or 2): the
// sums over all the species, phase by phase, of the atoms of these pairs (see
// evaluate_nb).  A base species adds nothing to the sums of the other atoms: its
// term there is +0 for DCPH and DM, -0 for HC.  That is exact: x + -0 is x for every
// x, and a sum that starts at +0 (DCPH, QC) is never -0, so that adding +0 (or 0 times
// an atom number) leaves it as it is; a maximum of magnitudes is never below 0.
// SC, the largest |CN(k,j) X(j) PMOLS(m)|, is taken phase by phase from DM, the
// largest |CN(k,j) X(j)| of the phase: a rounded product is monotone in each factor,
// so the largest |t PMOLS(m)| over the terms t of a phase is |PMOLS(m)| times the
// largest |t|, rounded, the same value.  The maximum instruction ignores a NaN on
// the side of the new value, as the comparison of the terms did: a NaN term t (which
// DM ignores) or a NaN product 0 * inf (where DM times |PMOLS(m)| is one too, or is
// another term's) leaves SC as the terms leave it.
template <int NC>
[[gnu::always_inline]] inline void population_sums(STATE& S, CONDNUM& CC, int NB, int P0, double* PERR,
                                                   double* HC, v2d& RMAX, v2d& CMAX)
{
    EQVARS& Q = S.KEEP.EQ;
    const v2d ONE = splat(1.0), NEG0 = splat(-0.0);
    const double* const NI = &CC.MM.ni(1, 1);  // column J at NI + (J-1)*MAXA
    const double* const CN = &CC.MM.cn(1, 1);
    const int* const BB = CC.BB;
    const int* const JS = CC.JS;
    double* const TPM = &CC.TPM[0][0];
    const double* const X = &S.X(1);
    v2d VPERR[NC], VSP[NC], VHC[NC], VSC[NC];
#pragma GCC unroll 2
    for (int C = 0; C < NC; ++C) {
        const int K1 = 2 * (P0 + C) + 1, K2 = K1 + 1;  // the atoms of the pair
        const double A1 = S.A(S.IB(K1)), A2 = K2 <= NB ? S.A(S.IB(K2)) : 0.0;
        const double P1 = S.PC(K1), P2 = K2 <= NB ? S.PC(K2) : 0.0;
        VPERR[C] = _mm_set_pd(-A2, -A1);
        VSP[C] = _mm_set_pd(std::fabs(A2), std::fabs(A1));
        VHC[C] = _mm_set_pd(-P2, -P1);
        VSC[C] = _mm_set_pd(std::fabs(P2), std::fabs(P1));
    }
    const int O = 2 * P0;  // offset of the first atom in a column
    int I = 0;
    for (int M = 1; M <= S.NP; ++M) {
        v2d VDPH[NC], VDCPH[NC], VDM[NC];
#pragma GCC unroll 2
        for (int C = 0; C < NC; ++C) VDPH[C] = VDCPH[C] = VDM[C] = _mm_setzero_pd();
        const v2d PM = splat(S.PMOLS(M));
        for (const int IE = CC.JEND[M]; I < IE; ++I) {
            const int J = JS[I];
            const v2d X2 = splat(X[J - 1]);
            const double* const NIJ = NI + (J - 1) * MAXA + O;
            const double* const CNJ = CN + (J - 1) * MAXA + O;
            double* const TI = TPM + I * MAXA + O;
            const int BITS = BB[J];
#pragma GCC unroll 2
            for (int C = 0; C < NC; ++C) {
                v2d T = _mm_mul_pd(load(NIJ + 2 * C), X2);
                VDPH[C] = _mm_add_pd(VDPH[C], T);
                T = _mm_mul_pd(T, PM);
                VSP[C] = _mm_max_pd(vabs(T), VSP[C]);
                VPERR[C] = _mm_add_pd(VPERR[C], T);
            }
            if (BITS < 0) {  // not a base species
#pragma GCC unroll 2
                for (int C = 0; C < NC; ++C) {
                    v2d T = _mm_mul_pd(load(CNJ + 2 * C), X2);
                    VDM[C] = _mm_max_pd(vabs(T), VDM[C]);
                    VDCPH[C] = _mm_add_pd(VDCPH[C], T);
                    T = _mm_mul_pd(T, PM);
                    VHC[C] = _mm_add_pd(VHC[C], T);
                    store(TI + 2 * C, T);
                }
            } else {  // the base species of the atoms of BITS: CN = 1 for these
#pragma GCC unroll 2
                for (int C = 0; C < NC; ++C) {
                    const v2d MK = lanes((BITS >> (O + 2 * C)) & 3);
                    v2d T = _mm_and_pd(_mm_mul_pd(ONE, X2), MK);
                    VDM[C] = _mm_max_pd(vabs(T), VDM[C]);
                    VDCPH[C] = _mm_add_pd(VDCPH[C], T);
                    T = _mm_or_pd(_mm_and_pd(_mm_mul_pd(T, PM), MK), _mm_andnot_pd(MK, NEG0));
                    VHC[C] = _mm_add_pd(VHC[C], T);
                    store(TI + 2 * C, T);
                }
            }
        }
        // SC from the phase's DM; a sum lost in rounding is exactly zero.
        const v2d APM = vabs(PM);
#pragma GCC unroll 2
        for (int C = 0; C < NC; ++C) {
            VSC[C] = _mm_max_pd(_mm_mul_pd(VDM[C], APM), VSC[C]);
            const int K1 = O + 2 * C + 1, K2 = K1 + 1;
            alignas(16) double DPH[2], DCPH[2];
            store(DPH, VDPH[C]);
            store(DCPH, _mm_andnot_pd(_mm_cmplt_pd(vabs(VDCPH[C]), _mm_mul_pd(VDM[C], splat(SMALL))), VDCPH[C]));
            Q.DPH(K1, M) = DPH[0];
            Q.DCPH(K1, M) = DCPH[0];
            if (K2 <= NB) {
                Q.DPH(K2, M) = DPH[1];
                Q.DCPH(K2, M) = DCPH[1];
            }
        }
    }
    // The relative errors of these atoms, RR(k) = |PERR(k)| / SP(k), 0 where SP(k) =
    // 0, and |HC(k)| / SC(k) likewise (a pair's second atom beyond NB has SP = SC = 0,
    // so 0), into the largest of each kind so far (see evaluate_nb).
    const v2d ZERO = _mm_setzero_pd();
#pragma GCC unroll 2
    for (int C = 0; C < NC; ++C) {
        store(PERR + O + 2 * C, VPERR[C]);
        store(HC + O + 2 * C, VHC[C]);
        const v2d RR = _mm_andnot_pd(_mm_cmpeq_pd(VSP[C], ZERO), _mm_div_pd(vabs(VPERR[C]), VSP[C]));
        const v2d CR = _mm_andnot_pd(_mm_cmpeq_pd(VSC[C], ZERO), _mm_div_pd(vabs(VHC[C]), VSC[C]));
        RMAX = _mm_max_pd(RR, RMAX);
        CMAX = _mm_max_pd(CR, CMAX);
    }
}

// Pass evaluation, step 2 after the exponents TX: the mol fractions of the species
// that take part (JS), their sums Z, phase by phase, W's first part and ZERR.  GUARD:
// an exponent may lie beyond the bounds of EXPG; without, EXPG is the exponential.
template <bool GUARD>
[[gnu::always_inline]] inline void mol_fractions(STATE& S, const CONDNUM& CC, const double* TX)
{
    EQVARS& Q = S.KEEP.EQ;
    int I = 0;
    for (int M = 1; M <= S.NP; ++M) {
        Q.Z(M) = 0.0;
        for (const int IE = CC.JEND[M]; I < IE; ++I) {
            const int J = CC.JS[I];
            S.X(J) = GUARD ? EXPG(TX[J - 1]) : std::exp(TX[J - 1]);
            Q.Z(M) += S.X(J);
        }
        Q.W += Q.Z(M) * S.PMOLS(M);
        const double ERR = Q.Z(M) - 1.0;
        if (Q.ACTIVE(M) == 1) {
            if (std::fabs(ERR) > Q.ZERR) Q.ZERR = std::fabs(ERR);
        } else if (ERR >= 0.0) {
            Q.ZERR = ERR;  // an absent phase that wants to appear: assigned
        }
    }
}

// Pass evaluation, steps 2 and 3: mol fractions, mol-fraction sums, the dual
// function, the population errors and the sums the steps are built from (QC apart,
// formed by form_qc when a step or the monitor reads it).
// NBF > 0: the number of independent atoms known when compiling (NB = NBF), so that
// the loops over the atoms unroll; NBF = 0 any number.
template <int NBF>
void evaluate_nb(STATE& S, CONDNUM& CC)
{
    EQVARS& Q = S.KEEP.EQ;
    const int NB = NBF > 0 ? NBF : S.NB;
    if (NB < 0 || NB > MAXA) __builtin_unreachable();  // at most MAXA independent atoms
    // 2. Mol fractions from the element potentials, phase by phase; absent phases
    //    too, since their Z tells whether they should appear.
    //    The exponents T(j) = -G(j) + sum over k of N(IB(k),j) LAMDA(k), term by term
    //    from the first atom, for two species side by side (those of excluded species
    //    are not used; an odd NS a species NS+1 of no atoms, G(NS+1) within the array).
    static_assert(MAXS % 2 == 0);
    //    Whether any exponent is beyond the bounds of EXPG is noted on the way (a
    //    NaN is not): if none is, the exponentials are taken without the tests.
    alignas(16) double TX[MAXS];
    int OUT = 0;
    {
        const v2d SIGN = _mm_castsi128_pd(_mm_set1_epi64x((long long)0x8000000000000000ULL));
        const v2d XMAX = splat(EXPG_XMAX), XMIN = splat(EXPG_XMIN);
        v2d LAM[MAXA];
        // (The code of any number of atoms clears the others, which it never reads,
        // since the optimiser cannot always tell.)
        if constexpr (NBF == 0)
            for (int K = 0; K < MAXA; ++K) LAM[K] = _mm_setzero_pd();
#pragma GCC unroll 8
        for (int K = 0; K < NB; ++K) LAM[K] = splat(S.LAMDA(K + 1));
        const double* G = &S.G(1);
        for (int P = 0; 2 * P < S.NS; ++P) {
            v2d T = _mm_xor_pd(_mm_loadu_pd(G + 2 * P), SIGN);  // -G(j), the sign flipped
#pragma GCC unroll 8
            for (int K = 0; K < NB; ++K)
                T = _mm_add_pd(T, _mm_mul_pd(load(&CC.MM.nit(2 * P + 1, K + 1)), LAM[K]));
            store(TX + 2 * P, T);
            OUT |= _mm_movemask_pd(_mm_or_pd(_mm_cmpgt_pd(T, XMAX), _mm_cmplt_pd(T, XMIN)));
        }
    }
    Q.ZERR = 0.0;
    Q.W = 0.0;
    if (OUT != 0)
        mol_fractions<true>(S, CC, TX);
    else
        mol_fractions<false>(S, CC, TX);
    CC.QCDONE = false;

    // 3. Population errors, plain and conditioned, with their scales: for each atom
    //    k (its sums over the phases and their species in their order)
    //      PERR(k) = -A(IB(k)) + sum N(IB(k),j) X(j) PMOLS(m),    DPH(k,m) its sum in m
    //      HC(k)   = -PC(k)    + sum CN(k,j) X(j) PMOLS(m),       DCPH(k,m) its sum in m
    //    with SP, SC the largest magnitudes of their terms, DM of those of DCPH;
    //    CN(k,j) = 1 for the base species of k, and the base species of another atom
    //    carries no conditioned atom k.  Atoms in pairs (a pair's second one, beyond
    //    NB, a zero row that is not stored), each pair's sums in registers over all
    //    the species (population_sums).  The terms CN(k,j) X(j) PMOLS(m) are kept for
    //      QC(k,l) =             sum N(IB(l),j) CN(k,j) X(j) PMOLS(m),
    //    which only the steps of the Newton kind read (form_qc).
    const int NPK = (NB + 1) / 2;  // pairs of atoms
    for (int K = 1; K <= NB; ++K) Q.W -= S.A(S.IB(K)) * S.LAMDA(K);
    //    The relative errors RERR and CERR, from 0, are the largest over the atoms of
    //      RR(k) = |PERR(k)| / SP(k) (0 where SP(k) = 0),  and of |HC(k)| / SC(k),
    //    a NaN ratio passed over (RR > RERR does not hold for it): the ratios of two
    //    atoms side by side, their largest in each element of a pair, then of the
    //    two.  A ratio is never -0, so the largest of them is the same value in any
    //    order, and the maximum instruction keeps its second operand, the largest so
    //    far, when the first is a NaN.
    alignas(16) double PERR[MAXA], HC[MAXA];
    v2d RMAX = _mm_setzero_pd(), CMAX = _mm_setzero_pd();
    // Two pairs at a time (the sums of four atoms in registers).
    for (int P = 0; P < NPK; P += 2) {
        if (P + 1 < NPK)
            population_sums<2>(S, CC, NB, P, PERR, HC, RMAX, CMAX);
        else
            population_sums<1>(S, CC, NB, P, PERR, HC, RMAX, CMAX);
    }
    for (int K = 1; K <= NB; ++K) {
        Q.PERR(K) = PERR[K - 1];
        Q.HC(K) = HC[K - 1];
    }
    Q.RERR = _mm_cvtsd_f64(_mm_max_sd(_mm_unpackhi_pd(RMAX, RMAX), RMAX));
    Q.CERR = _mm_cvtsd_f64(_mm_max_sd(_mm_unpackhi_pd(CMAX, CMAX), CMAX));
}

// QC(k,l) = sum over the species of the pass of N(IB(l),j) CN(k,j) X(j) PMOLS(m), from
// 0, with the terms CN(k,j) X(j) PMOLS(m) the evaluation kept (TPM), for the NC pairs
// of atoms k from pair P0: the matrix of the Newton steps, formed once in a pass that
// reads it.
template <int NC>
[[gnu::always_inline]] inline void qc_sums(STATE& S, const CONDNUM& CC, int NB, int P0)
{
    EQVARS& Q = S.KEEP.EQ;
    const double* const NI = &CC.MM.ni(1, 1);
    const int O = 2 * P0;
    v2d QC[MAXA][NC] = {};  // the sums from +0
    for (int I = 0; I < CC.NJ; ++I) {
        const double* const NIJ = NI + (CC.JS[I] - 1) * MAXA;
        const double* const TI = &CC.TPM[I][O];
        v2d T[NC];
#pragma GCC unroll 2
        for (int C = 0; C < NC; ++C) T[C] = load(TI + 2 * C);
#pragma GCC unroll 8
        for (int L = 0; L < NB; ++L) {
            const v2d N2 = splat(NIJ[L]);
#pragma GCC unroll 2
            for (int C = 0; C < NC; ++C) QC[L][C] = _mm_add_pd(QC[L][C], _mm_mul_pd(N2, T[C]));
        }
    }
#pragma GCC unroll 8
    for (int L = 0; L < NB; ++L)
#pragma GCC unroll 2
        for (int C = 0; C < NC; ++C) {
            const int K1 = O + 2 * C + 1, K2 = K1 + 1;
            alignas(16) double V[2];
            store(V, QC[L][C]);
            Q.QC(K1, L + 1) = V[0];
            if (K2 <= NB) Q.QC(K2, L + 1) = V[1];
        }
}

template <int NBF>
void form_qc_nb(STATE& S, const CONDNUM& CC)
{
    const int NB = NBF > 0 ? NBF : S.NB;
    if (NB < 0 || NB > MAXA) __builtin_unreachable();
    const int NPK = (NB + 1) / 2;
    for (int P = 0; P < NPK; P += 2) {
        if (P + 1 < NPK)
            qc_sums<2>(S, CC, NB, P);
        else
            qc_sums<1>(S, CC, NB, P);
    }
}

void evaluate(STATE& S, CONDNUM& CC)
{
    if (CC.STALE) {
        CC.update(S);
        CC.bases(S);
        CC.STALE = false;
    }
    switch (S.NB) {
    case 1: return evaluate_nb<1>(S, CC);
    case 2: return evaluate_nb<2>(S, CC);
    case 3: return evaluate_nb<3>(S, CC);
    case 4: return evaluate_nb<4>(S, CC);
    case 5: return evaluate_nb<5>(S, CC);
    case 6: return evaluate_nb<6>(S, CC);
    case 7: return evaluate_nb<7>(S, CC);
    case 8: return evaluate_nb<8>(S, CC);
    default: return evaluate_nb<0>(S, CC);
    }
}

// QC of this pass, formed when first read.
void form_qc(STATE& S, CONDNUM& CC)
{
    if (CC.QCDONE) return;
    CC.QCDONE = true;
    switch (S.NB) {
    case 1: return form_qc_nb<1>(S, CC);
    case 2: return form_qc_nb<2>(S, CC);
    case 3: return form_qc_nb<3>(S, CC);
    case 4: return form_qc_nb<4>(S, CC);
    case 5: return form_qc_nb<5>(S, CC);
    case 6: return form_qc_nb<6>(S, CC);
    case 7: return form_qc_nb<7>(S, CC);
    case 8: return form_qc_nb<8>(S, CC);
    default: return form_qc_nb<0>(S, CC);
    }
}

// Pass evaluation, step 4: the monitor of the pass.
void pass_monitor(STATE& S, CONDNUM& CC)
{
    EQVARS& Q = S.KEEP.EQ;
    if (S.MONLEV >= 2) {
        WRITE(*S.IO, S.MONOUT, "(/' EQUIL pass ',I3, ';   dual function W =',1PE20.12)",
              FLIST().i(S.NPASS).r(Q.W));
        for (int M = 1; M <= S.NP; ++M)
            WRITE(*S.IO, S.MONOUT,
                  "('   phase ',I2,' mols =',1PE15.8, ';  mol fraction sum Z =',E20.12)",
                  FLIST().i(M).r(S.PMOLS(M)).r(Q.Z(M)));
        for (int K = 1; K <= S.NB; ++K)
            WRITE(*S.IO, S.MONOUT,
                  "('   element potential for ',A2,' =',1PE20.12, '; population error =',E11.3)",
                  FLIST().a(S.ANAME(S.IB(K))).r(S.LAMDA(K)).r(Q.PERR(K)));
        WRITE(*S.IO, S.MONOUT, "('   maximum conditioned population relative error =', 1PE12.4)",
              FLIST().r(Q.CERR));
        for (int J1 = 1; J1 <= S.NS; J1 += 6) {
            const int J2 = J1 + 5 < S.NS ? J1 + 5 : S.NS;
            name_row(S, J1, J2);
            WRITE(*S.IO, S.MONOUT, "('    X:',6E12.5)", FLIST().rs(&S.X(J1), J2 - J1 + 1));
        }
    }
    if (S.MONLEV >= 3)
        WRITE(*S.IO, S.MONOUT, "(' HC:    ',4(1PE18.10))", FLIST().rs(&Q.HC(1), S.NB));
    if (S.MONLEV >= 4) {
        form_qc(S, CC);
        for (int M = 1; M <= S.NP; ++M)
            WRITE(*S.IO, S.MONOUT, "(' DC:    ',6(1PE12.4))", FLIST().rs(&Q.DCPH(1, M), S.NB));
        for (int M = 1; M <= S.NP; ++M)
            WRITE(*S.IO, S.MONOUT, "(' D:     ',6(1PE12.4))", FLIST().rs(&Q.DPH(1, M), S.NB));
        for (int K = 1; K <= S.NB; ++K) {
            FLIST L;
            for (int L2 = 1; L2 <= S.NB; ++L2) L.r(Q.QC(K, L2));
            WRITE(*S.IO, S.MONOUT, "(' QC:    ',6(1PE12.4))", L);
        }
    }
}

// The rules of KMODE = 2 (also applied at once after a switch from 3).
// Returns true for a new pass.
bool control_newton(STATE& S)
{
    EQVARS& Q = S.KEEP.EQ;
    // 1. W went up after a Newton step: undo it and descend instead.
    if (Q.NMODE > 1 && Q.W > Q.WLAST && Q.RERR > 1.0E-8) {
        for (int K = 1; K <= S.NB; ++K) S.LAMDA(K) -= Q.DLAM(K);
        Q.KMODE = 1;
        Q.NMODE = 0;
        Q.NMIN = 2;
        if (S.MONLEV >= 2) WRITE(*S.IO, S.MONOUT, "(' W increased: going back to last good point.')");
        return true;
    }
    // 2. Errors moderate, or the populations nearly met: full Newton.
    if (Q.NMODE > Q.NMIN && ((Q.RERR < 0.3 && Q.ZERR < 0.2) || Q.RERR < Q.TOLR)) {
        Q.KMODE = 3;
        Q.NMODE = 1;
        Q.NMIN = 0;
    } else if (Q.RERR > 0.4) {  // 3. errors large: descend
        Q.KMODE = 1;
        Q.NMODE = 1;
        Q.NMIN = 1;
    }
    return false;
}

// Step-kind control: go on to the step, make a new pass (without updating WLAST),
// or give up (IERR set).
enum class Verdict { step, pass, exit };
Verdict control(STATE& S)
{
    EQVARS& Q = S.KEEP.EQ;
    if (Q.KMODE == 1) {
        // 1. W overshoot: halve the last change (take back half of it).
        if (Q.NMODE > 1 && Q.W > Q.WLAST) {
            if (Q.NHALF > 10) {
                S.IERR = ierr::NOCONV;
                return Verdict::exit;
            }
            for (int K = 1; K <= S.NB; ++K) {
                Q.DLAM(K) = 0.5 * Q.DLAM(K);
                S.LAMDA(K) -= Q.DLAM(K);
            }
            Q.NHALF += 1;
            Q.NMIN = 2;
            if (S.MONLEV >= 2) WRITE(*S.IO, S.MONOUT, "(' W overshoot; halving LAMDA changes.')");
            return Verdict::pass;
        }
        // 2. Populations nearly met: a Newton kind of step.
        Q.NHALF = 0;
        if (Q.NMODE > Q.NMIN && Q.RERR < 0.3) {
            Q.KMODE = Q.ZERR < 0.2 ? 3 : 2;
            Q.NMODE = 1;
            Q.NMIN = 0;
        }
        return Verdict::step;
    }
    if (Q.KMODE == 2) return control_newton(S) ? Verdict::pass : Verdict::step;
    // KMODE = 3: large errors that are not tiny go to the element potentials alone.
    if ((Q.ZERR > 0.3 || Q.RERR > 0.4) && Q.RERR >= 1.0E-8) {
        Q.KMODE = 2;
        Q.NMODE = 0;
        Q.NPHSTP = 0;
        Q.NMIN = 2;
        return control_newton(S) ? Verdict::pass : Verdict::step;
    }
    return Verdict::step;
}

// Solve the system of order NN in AMAT, guarded by AVSING; solution in column RHS.
void solve(STATE& S, int NN)
{
    AVSING(S, NN);
    LSOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, RHS), NN, S.IERR);
}

// Steepest descent in W (KMODE = 1).
Next descent_step(STATE& S, CONDNUM& CC);
// Newton-Raphson for the element potentials (KMODE = 2).
Next newton_step(STATE& S, CONDNUM& CC);
// Steepest ascent in W* on the phase mols.
Next phase_step(STATE& S, CONDNUM& CC);
// Full Newton-Raphson for element potentials and phase mols (KMODE = 3).
Next full_newton_step(STATE& S, CONDNUM& CC);

// Descent step 4, the curvature QHSOB2 = sum over the species of the pass of
// X(j) PMOLS(m) F(j)^2, F(j) = RR sum over k of N(IB(k),j) PERR(k), each sum from 0 in
// the order of its terms (NBF > 0 the number of independent atoms known when
// compiling, as for evaluate_nb).
template <int NBF>
double curvature(const STATE& S, const CONDNUM& CC, double RR)
{
    const EQVARS& Q = S.KEEP.EQ;
    const int NB = NBF > 0 ? NBF : S.NB;
    if (NB < 0 || NB > MAXA) __builtin_unreachable();
    double PE[MAXA];
#pragma GCC unroll 8
    for (int K = 0; K < NB; ++K) PE[K] = Q.PERR(K + 1);
    double QH = 0.0;
    int I = 0;
    for (int M = 1; M <= S.NP; ++M) {
        const double PM = S.PMOLS(M);
        for (const int IE = CC.JEND[M]; I < IE; ++I) {
            const int J = CC.JS[I];
            const double* const NIJ = &CC.MM.ni(1, J);
            double SN = 0.0;
#pragma GCC unroll 8
            for (int K = 0; K < NB; ++K) SN += NIJ[K] * PE[K];
            const double F = RR * SN;
            QH += S.X(J) * PM * (F * F);
        }
    }
    return QH;
}

Next descent_step(STATE& S, CONDNUM& CC)
{
    EQVARS& Q = S.KEEP.EQ;
    // 1. Valley test: has the slope along the last direction changed its sign?
    if (Q.NMODE > 1) {
        double SL = 0.0;
        for (int K = 1; K <= S.NB; ++K) SL += Q.PERR(K) * Q.FDIR(K);
        if (SL * Q.DWDS < 0.0) {
            // The minimum along FDIR was passed: interpolate back to it.
            const double T = -std::fabs(SL / (SL - Q.DWDS));
            for (int K = 1; K <= S.NB; ++K) S.LAMDA(K) += Q.DLAM(K) * T;
            if (S.MONLEV >= 2) WRITE(*S.IO, S.MONOUT, "(' W valley interpolation')");
            Q.NMODE = 0;
            return Next::pass;
        }
    }
    // 2. No gradient: the populations are met; move the phase mols.
    double G2 = 0.0;
    for (int K = 1; K <= S.NB; ++K) G2 += Q.PERR(K) * Q.PERR(K);
    if (G2 == 0.0) return phase_step(S, CC);
    // 3. Slope along the unit direction -PERR/|PERR|.
    Q.DWDS = -std::sqrt(G2);
    const double RR = 1.0 / Q.DWDS;
    // 4. Curvature: the second derivative of W along the direction (the atom
    //    numbers N(IB(k),j) as the reals of the memo, which the pass evaluation left
    //    formed for this basis; the species that take part as it listed them).
    switch (S.NB) {
    case 1: Q.QHSOB2 = curvature<1>(S, CC, RR); break;
    case 2: Q.QHSOB2 = curvature<2>(S, CC, RR); break;
    case 3: Q.QHSOB2 = curvature<3>(S, CC, RR); break;
    case 4: Q.QHSOB2 = curvature<4>(S, CC, RR); break;
    case 5: Q.QHSOB2 = curvature<5>(S, CC, RR); break;
    case 6: Q.QHSOB2 = curvature<6>(S, CC, RR); break;
    case 7: Q.QHSOB2 = curvature<7>(S, CC, RR); break;
    case 8: Q.QHSOB2 = curvature<8>(S, CC, RR); break;
    default: Q.QHSOB2 = curvature<0>(S, CC, RR); break;
    }
    // 5. No curvature: no minimum along the direction.
    if (Q.QHSOB2 <= 0.0) {
        if (S.MONLEV >= 3) WRITE(*S.IO, S.MONOUT, "(' QHSOB2 = 0')");
        S.IERR = ierr::SINGULAR;
        return Next::exit;
    }
    // 6. A Newton step along the direction, damped by the factor of the last step.
    Q.DS = -Q.FDW * Q.DWDS / Q.QHSOB2;
    Q.FDW = 1.0;
    // 7. Components that reversed their sign damp the next step.
    for (int K = 1; K <= S.NB; ++K) {
        const double F = Q.PERR(K) * RR;
        if (Q.NMODE > 1 && Q.FDIR(K) * F < 0.0)
            Q.FDW = std::fmin(Q.FDW, std::fabs(1.0 - (double)0.9f * std::fabs(F)));
        Q.FDIR(K) = F;
        Q.DLAM(K) = F * Q.DS;
        S.LAMDA(K) += Q.DLAM(K);
    }
    // 8. Monitor.
    if (S.MONLEV >= 2)
        WRITE(*S.IO, S.MONOUT, "(' Element potentials adjusted by', ' steepest descent in W')");
    if (S.MONLEV >= 3) {
        WRITE(*S.IO, S.MONOUT,
              "(' DWDS =',1PE12.3,'  DS =',E12.3, '  QHSOB2 =',E12.3, ' FDW =',E10.2)",
              FLIST().r(Q.DWDS).r(Q.DS).r(Q.QHSOB2).r(Q.FDW));
        WRITE(*S.IO, S.MONOUT, "(' F:     ',6(1PE12.4))", FLIST().rs(&Q.FDIR(1), S.NB));
    }
    return Next::pass;
}

Next newton_step(STATE& S, CONDNUM& CC)
{
    EQVARS& Q = S.KEEP.EQ;
    // 1. The conditioned population equations HC + QC delta = 0.
    form_qc(S, CC);
    for (int K = 1; K <= S.NB; ++K) {
        for (int L = 1; L <= S.NB; ++L) S.AMAT(K, L) = Q.QC(K, L);
        S.AMAT(K, RHS) = -Q.HC(K);
    }
    // 2. Solve.
    solve(S, S.NB);
    // 3. Singular: descend instead, in this pass.
    if (S.IERR != ierr::OK) {
        if (S.MONLEV >= 2)
            WRITE(*S.IO, S.MONOUT,
                  "(' Singular matrix in Newton-Raphson', ' adjustment of element potentials')");
        Q.KMODE = 1;
        Q.NMIN = 2;
        Q.NMODE = 0;
        return Next::dispatch;
    }
    // 4. A change above 2.0 is beyond the reach of the linearisation: descend.
    for (int K = 1; K <= S.NB; ++K) {
        if (std::fabs(S.AMAT(K, RHS)) > 2.0) {
            Q.KMODE = 1;
            Q.NMODE = 0;
            Q.NMIN = 1;
            if (S.MONLEV >= 2)
                WRITE(*S.IO, S.MONOUT,
                      "(' Attempted Newton-Raphson for', ' element potentials; changes too large.')");
            if (S.MONLEV >= 3)
                WRITE(*S.IO, S.MONOUT, "(' V: ',6(1PE12.4))", FLIST().rs(&S.AMAT(1, RHS), S.NB));
            return Next::dispatch;
        }
    }
    // 5. Apply.
    for (int K = 1; K <= S.NB; ++K) {
        Q.DLAM(K) = S.AMAT(K, RHS);
        S.LAMDA(K) += S.AMAT(K, RHS);
    }
    if (S.MONLEV >= 2) WRITE(*S.IO, S.MONOUT, "(' Element potentials adjusted by Newton-Raphson')");
    return Next::pass;
}

// Is phase M (after the step) not yet converged?  Its change must be within a tolerance
// that grows for phases small against the largest one.
bool not_converged(const STATE& S, int M)
{
    const EQVARS& Q = S.KEEP.EQ;
    return std::fabs(Q.DPM(M))
           > (10.0 * std::log(Q.PMMAX / S.PMOLS(M)) + 1.0) * 1.0E-8 * S.PMOLS(M);
}

// Phase-mol step 2, the ridge test: has the slope along the last direction changed
// its sign?  Then the maximum along R was passed, and the step interpolates back to
// it (true).
bool ridge(STATE& S)
{
    EQVARS& Q = S.KEEP.EQ;
    Q.DYDSN = 0.0;
    for (int M = 1; M <= S.NP; ++M)
        if (Q.ACTIVE(M) == 1) Q.DYDSN += (Q.Z(M) - 1.0) * Q.R(M);
    if (S.MONLEV >= 3)
        WRITE(*S.IO, S.MONOUT, "(' W* Ridge check; DYDS,DYDSN: ',2E14.5)", FLIST().r(Q.DYDS).r(Q.DYDSN));
    if (!(Q.DYDSN * Q.DYDS < 0.0)) return false;
    const double T = -std::fabs(Q.DYDSN / (Q.DYDSN - Q.DYDS));
    for (int M = 1; M <= S.NP; ++M) S.PMOLS(M) += Q.DPM(M) * T;
    for (int K = 1; K <= S.NB; ++K) S.LAMDA(K) += Q.DLAMP(K) * T;
    if (S.MONLEV >= 2) WRITE(*S.IO, S.MONOUT, "(' W* ridge interpolation')");
    Q.NPHSTP = 0;
    Q.NMODE = 0;
    return true;
}

// Phase-mol step 3, E(.,m): the change of the element potentials per mol of phase m
// that keeps the conditioned populations met, QC E = -DCPH.  IERR 1 when QC is
// singular.
void potential_changes(STATE& S, CONDNUM& CC)
{
    EQVARS& Q = S.KEEP.EQ;
    form_qc(S, CC);
    for (int M = 1; M <= S.NP; ++M) {
        for (int K = 1; K <= S.NB; ++K) {
            for (int L = 1; L <= S.NB; ++L) S.AMAT(K, L) = Q.QC(K, L);
            S.AMAT(K, RHS) = -Q.DCPH(K, M);
        }
        solve(S, S.NB);
        if (S.IERR != ierr::OK) {
            for (int K = 1; K <= S.NB; ++K) S.AMAT(K, RHS) = 0.0;
            if (S.MONLEV >= 3)
                WRITE(*S.IO, S.MONOUT, "(' matrix for E is singular for phase',I3)", FLIST().i(M));
            return;
        }
        for (int K = 1; K <= S.NB; ++K) Q.E(K, M) = S.AMAT(K, RHS);
        if (S.MONLEV >= 4) WRITE(*S.IO, S.MONOUT, "(' E:  ',6(1PE12.4))", FLIST().rs(&Q.E(1, M), S.NB));
    }
}

// Phase-mol steps 4-5: the largest phase, and the length DYDS of the slope of W*;
// every phase is a candidate, but an absent phase that does not want to appear
// drops out, and the sum starts again without it.
void slope(STATE& S)
{
    EQVARS& Q = S.KEEP.EQ;
    // 4.
    Q.PMMAX = 0.0;
    for (int M = 1; M <= S.NP; ++M)
        if (S.PMOLS(M) > Q.PMMAX) Q.PMMAX = S.PMOLS(M);
    for (int M = 1; M <= S.NP; ++M) Q.ACTIVE(M) = 1;
    // 5.
    double S2 = 0.0;
    for (int M = 1; M <= S.NP; ++M) {
        if (Q.ACTIVE(M) != 1) continue;
        Q.GRAD(M) = Q.Z(M) - 1.0;
        if (S.PMOLS(M) == 0.0 && Q.GRAD(M) < 0.0) {
            Q.ACTIVE(M) = 0;
            S2 = 0.0;
            M = 0;  // from the first phase again
            continue;
        }
        S2 += Q.GRAD(M) * Q.GRAD(M);
    }
    Q.DYDS = std::sqrt(S2);
}

// Phase-mol steps 7-8: the unit direction R; components that reversed their sign
// damp the step, and the damping recovers by 1.4 per undamped step.
void direction(STATE& S)
{
    EQVARS& Q = S.KEEP.EQ;
    // 7.
    double F = 1.0;
    for (int M = 1; M <= S.NP; ++M) {
        if (Q.ACTIVE(M) == 1) {
            const double RM = Q.GRAD(M) / Q.DYDS;
            if (Q.NPHSTP > 1 && Q.R(M) * RM < 0.0)
                F = std::fmin(F, 1.0 - (double)0.8f * std::fabs(RM));
            Q.R(M) = RM;
        } else {
            Q.R(M) = 0.0;
        }
    }
    // 8.
    if (F == 1.0 && Q.FDY < 1.0) Q.FDY = std::fmin((double)1.4f * Q.FDY, 1.0);
    if (F < 1.0) Q.FDY = Q.FDY * F;
}

// Phase-mol steps 9-11: the curvature of W* along R, the Newton step along R (with
// no negative curvature, the largest phase), and the limits of the change of each
// phase.
void step_length(STATE& S)
{
    EQVARS& Q = S.KEEP.EQ;
    // 9.
    Q.DY2DS2 = 0.0;
    for (int NN = 1; NN <= S.NP; ++NN) {
        if (Q.ACTIVE(NN) != 1) continue;
        for (int M = 1; M <= S.NP; ++M) {
            if (Q.ACTIVE(M) != 1) continue;
            double SE = 0.0;
            for (int K = 1; K <= S.NB; ++K) SE += Q.E(K, M) * Q.DPH(K, NN);
            Q.DY2DS2 += Q.R(NN) * Q.R(M) * SE;
        }
    }
    if (S.MONLEV >= 4) WRITE(*S.IO, S.MONOUT, "(' DY2DS2 = ',E14.5)", FLIST().r(Q.DY2DS2));
    // 10.
    if (Q.DY2DS2 >= 0.0)
        Q.DSP = Q.PMMAX;
    else
        Q.DSP = -Q.FDY * Q.DYDS / Q.DY2DS2;
    Q.DSP0 = Q.DSP;
    // 11.
    for (int M = 1; M <= S.NP; ++M) {
        if (Q.ACTIVE(M) != 1) continue;
        const double DN = Q.R(M) * Q.DSP;
        if (S.PMOLS(M) + DN <= S.PMOLS(M) * SMALL) {
            // The phase would be emptied or reversed: a small one is emptied
            // exactly, a larger one loses 80 % of its mols.
            if (S.PMOLS(M) < 0.02 * Q.PMMAX)
                Q.DSP = -S.PMOLS(M) / Q.R(M);
            else
                Q.DSP = -0.8 * S.PMOLS(M) / Q.R(M);
        } else if (S.PMOLS(M) != 0.0 && std::fabs(DN) > 0.5 * S.PMOLS(M)) {
            Q.DSP = Q.DSP * std::fabs(0.5 * S.PMOLS(M) / DN);
        } else if (S.PMOLS(M) == 0.0 && std::fabs(DN) > 0.3 * Q.PMMAX) {
            Q.DSP = Q.DSP * std::fabs(0.3 * Q.PMMAX / DN);
        }
    }
    if (S.MONLEV >= 4) WRITE(*S.IO, S.MONOUT, "(' DSP =',E14.5)", FLIST().r(Q.DSP));
}

// Phase-mol steps 13-14: the step; phases that appear or vanish are noted, and a new
// set of phases wants a new basis; if there is none, the step is cut.
void move_phases(STATE& S)
{
    EQVARS& Q = S.KEEP.EQ;
    // 13.
    Q.NOCONV = 0;
    Q.NEWBAS = 0;
    for (int M = 1; M <= S.NP; ++M) {
        Q.IPRES(M) = Q.ACTIVE(M);
        if (Q.ACTIVE(M) == 1) {
            Q.DPM(M) = Q.R(M) * Q.DSP;
            if (S.PMOLS(M) == 0.0) {  // the phase comes into being
                Q.NOCONV = 1;
                Q.NEWBAS = 1;
            }
            S.PMOLS(M) += Q.DPM(M);
            if (S.PMOLS(M) < std::fabs(Q.DPM(M) * SMALL)) {  // the phase vanishes
                S.PMOLS(M) = 0.0;
                Q.NOCONV = 1;
                Q.NEWBAS = 1;
                Q.IPRES(M) = 0;
            }
            if (S.PMOLS(M) == 0.0)
                Q.NOCONV = 1;
            else if (not_converged(S, M))
                Q.NOCONV = 1;
        } else {
            Q.DPM(M) = 0.0;
        }
    }
    // 14.
    if (Q.NEWBAS == 1) {
        REBASE(S, Q.IPRES);
        if (S.IERR != ierr::OK) {
            for (int M = 1; M <= S.NP; ++M) {
                S.PMOLS(M) -= 0.1 * Q.DPM(M);
                Q.DPM(M) = 0.9 * Q.DPM(M);
            }
            if (S.MONLEV >= 3) WRITE(*S.IO, S.MONOUT, "(' Rebasing impossible; reducing PMOLS changes')");
        }
    }
}

// Phase-mol steps 15-16: the element potentials follow the phase mols, unless the
// changes are excessive; the monitor of the step.
void follow_potentials(STATE& S)
{
    EQVARS& Q = S.KEEP.EQ;
    // 15.
    Q.DLX = 0.0;
    for (int K = 1; K <= S.NB; ++K) {
        Q.DLAMP(K) = 0.0;
        for (int M = 1; M <= S.NP; ++M)
            if (Q.ACTIVE(M) == 1) Q.DLAMP(K) += Q.DPM(M) * Q.E(K, M);
        if (std::fabs(Q.DLAMP(K)) > Q.DLX) Q.DLX = std::fabs(Q.DLAMP(K));
    }
    if (Q.DLX < 2.0) {
        for (int K = 1; K <= S.NB; ++K) S.LAMDA(K) += Q.DLAMP(K);
    } else {
        if (S.MONLEV >= 3)
            WRITE(*S.IO, S.MONOUT, "(' DLX =',1PE12.4, '  excessive LAMDA changes not made')",
                  FLIST().r(Q.DLX));
        for (int K = 1; K <= S.NB; ++K) Q.DLAMP(K) = 0.0;
    }
    // 16.
    if (S.MONLEV >= 2) WRITE(*S.IO, S.MONOUT, "(' Phase mols adjusted by steepest ascent in W*')");
    if (S.MONLEV >= 3) {
        WRITE(*S.IO, S.MONOUT, "(' V:  ',6(1PE12.4))", FLIST().rs(&Q.GRAD(1), S.NP));
        WRITE(*S.IO, S.MONOUT, "(' R:  ',6(1PE12.4))", FLIST().rs(&Q.R(1), S.NP));
        WRITE(*S.IO, S.MONOUT, "(' DYDS,DSP0,DSP,FDY = ',4(1PE12.4))",
              FLIST().r(Q.DYDS).r(Q.DSP0).r(Q.DSP).r(Q.FDY));
    }
}

Next phase_step(STATE& S, CONDNUM& CC)
{
    EQVARS& Q = S.KEEP.EQ;
    // 1.
    Q.NPHSTP += 1;
    // 2. Ridge test.
    if (Q.NPHSTP > 1 && ridge(S)) return Next::pass;
    // 3. Element-potential changes per phase mol.
    potential_changes(S, CC);
    if (S.IERR != ierr::OK) return Next::exit;
    // 4.-5. Slope.
    slope(S);
    // 6. No slope: converged if the populations are met.
    if (Q.DYDS == 0.0) {
        if (S.MONLEV >= 3) WRITE(*S.IO, S.MONOUT, "(' dW*/dS = 0')");
        if (Q.CERR < 1.0E-8) return Next::converged;
        S.IERR = ierr::SINGULAR;
        return Next::exit;
    }
    // A slope beyond the number range (a mol fraction sum Z grown to HUGE, as for a
    // condensed species without atoms, whose mols no population bounds) gives no
    // direction: every R would be 0 and the limits below would divide 0 by 0.  The
    // iteration has broken down.
    if (!std::isfinite(Q.DYDS)) {
        S.IERR = ierr::SINGULAR;
        return Next::exit;
    }
    // 7.-8. Direction and damping.
    direction(S);
    // 9.-11. Step length.
    step_length(S);
    // 12.
    if (Q.DSP == 0.0) return Next::converged;
    // 13.-14. The step, and a new basis for a new set of phases.
    move_phases(S);
    // 15.-16. The element potentials, and the monitor.
    follow_potentials(S);
    // 17. Converged when this pass's errors were tiny and nothing moved.
    if (Q.CERR < 1.0E-8 && Q.ZERR < 1.0E-10 && Q.DLX < 1.0E-8 && Q.NOCONV == 0)
        return Next::converged;
    Q.NMODE = 0;
    Q.NMIN = 0;
    return Next::pass;
}

// Full Newton step 3 after QC: the system in AMAT, column by column (NBF > 0 the
// number of independent atoms known when compiling, as for evaluate_nb).
template <int NBF>
void full_matrix(STATE& S)
{
    EQVARS& Q = S.KEEP.EQ;
    const int NB = NBF > 0 ? NBF : S.NB;
    if (NB < 0 || NB > MAXA) __builtin_unreachable();
    const int NPA = Q.NPA;
#pragma GCC unroll 8
    for (int L = 1; L <= NB; ++L)
#pragma GCC unroll 8
        for (int K = 1; K <= NB; ++K) S.AMAT(K, L) = Q.QC(K, L);
    for (int P = 1; P <= NPA; ++P) {
        const int M = Q.LPH(P);
#pragma GCC unroll 8
        for (int K = 1; K <= NB; ++K) {
            S.AMAT(K, NB + P) = Q.DCPH(K, M);
            S.AMAT(NB + P, K) = Q.DPH(K, M);
        }
        for (int QQ = 1; QQ <= NPA; ++QQ) S.AMAT(NB + P, NB + QQ) = 0.0;
    }
#pragma GCC unroll 8
    for (int K = 1; K <= NB; ++K) S.AMAT(K, RHS) = -Q.HC(K);
    for (int P = 1; P <= NPA; ++P) S.AMAT(NB + P, RHS) = 1.0 - Q.Z(Q.LPH(P));
}

// Full Newton steps 2-3: the phases that take part (present, or wanting to appear),
// and the system of the conditioned population equations and the mol-fraction sums
// together, for the element-potential changes and the phase-mol changes.
void full_system(STATE& S, CONDNUM& CC)
{
    EQVARS& Q = S.KEEP.EQ;
    // 2.
    Q.NPA = 0;
    Q.PMMAX = 0.0;
    for (int M = 1; M <= S.NP; ++M) {
        if (S.PMOLS(M) > 0.0 || Q.Z(M) >= 1.0) {
            Q.ACTIVE(M) = 1;
            Q.NPA += 1;
            Q.LPH(Q.NPA) = M;
            if (S.PMOLS(M) > Q.PMMAX) Q.PMMAX = S.PMOLS(M);
        } else {
            Q.ACTIVE(M) = 0;
        }
    }
    Q.NTOT = S.NB + Q.NPA;
    // 3.
    form_qc(S, CC);
    switch (S.NB) {
    case 1: return full_matrix<1>(S);
    case 2: return full_matrix<2>(S);
    case 3: return full_matrix<3>(S);
    case 4: return full_matrix<4>(S);
    case 5: return full_matrix<5>(S);
    case 6: return full_matrix<6>(S);
    case 7: return full_matrix<7>(S);
    case 8: return full_matrix<8>(S);
    default: return full_matrix<0>(S);
    }
}

// Full Newton step 5, the acceptance of the solution in AMAT's last column: element
// potentials within 2.0; no absent phase made negative; growth within 0.3 of the
// largest phase, loss within 30 % of the phase.  True when the changes are excessive.
bool excessive(STATE& S)
{
    EQVARS& Q = S.KEEP.EQ;
    Q.DLX = 0.0;
    bool EXCESS = false;
    for (int K = 1; K <= S.NB; ++K) {
        const double D = std::fabs(S.AMAT(K, RHS));
        if (D > Q.DLX) Q.DLX = D;
        if (D > 2.0) EXCESS = true;
    }
    for (int P = 1; P <= Q.NPA; ++P) {
        const int M = Q.LPH(P);
        const double CH = S.AMAT(S.NB + P, RHS);
        if (S.PMOLS(M) == 0.0 && CH < 0.0) EXCESS = true;
        const double LIM = (S.PMOLS(M) == 0.0 || CH > 0.0) ? 0.3 * Q.PMMAX : 0.3 * S.PMOLS(M);
        if (std::fabs(CH) >= LIM) EXCESS = true;
    }
    return EXCESS;
}

// Full Newton step 7: the changes applied, to the element potentials and to the
// phase mols that take part.
void apply_full(STATE& S)
{
    EQVARS& Q = S.KEEP.EQ;
    for (int K = 1; K <= S.NB; ++K) {
        Q.DLAMP(K) = S.AMAT(K, RHS);
        S.LAMDA(K) += S.AMAT(K, RHS);
    }
    Q.NOCONV = 0;
    int ROW = S.NB;
    for (int M = 1; M <= S.NP; ++M) {
        if (Q.ACTIVE(M) == 1) {
            ROW += 1;
            Q.DPM(M) = S.AMAT(ROW, RHS);
            if (S.PMOLS(M) == 0.0) Q.NOCONV = 1;
            S.PMOLS(M) += Q.DPM(M);
            if (S.PMOLS(M) == 0.0)
                Q.NOCONV = 1;
            else if (not_converged(S, M))
                Q.NOCONV = 1;
        } else {
            Q.DPM(M) = 0.0;
        }
    }
}

Next full_newton_step(STATE& S, CONDNUM& CC)
{
    EQVARS& Q = S.KEEP.EQ;
    // 1. Populations met already: only the phase mols are left to move.
    if (Q.CERR < SMALL) {
        Q.KMODE = 2;
        Q.NMIN = 0;
        Q.NPHSTP = 0;
        return phase_step(S, CC);
    }
    // 2.-3. The system.
    full_system(S, CC);
    // 4. Solve; if singular, Newton for the element potentials alone.
    solve(S, Q.NTOT);
    if (S.IERR != ierr::OK) {
        if (S.MONLEV >= 2) WRITE(*S.IO, S.MONOUT, "(' Singular matrix in full Newton-Raphson')");
        Q.KMODE = 2;
        Q.NMIN = 2;
        Q.NMODE = 0;
        return Next::dispatch;
    }
    // 5.-6. Excessive changes: Newton for the element potentials, in this pass.
    if (excessive(S)) {
        Q.KMODE = 2;
        Q.NMODE = 0;
        Q.NPHSTP = 0;
        Q.NMIN = 2;
        if (S.MONLEV >= 2) WRITE(*S.IO, S.MONOUT, "(' Attempted full Newton-Raphson; changes excessive')");
        if (S.MONLEV >= 3)
            WRITE(*S.IO, S.MONOUT, "(' V: ',6(1PE12.4))", FLIST().rs(&S.AMAT(1, RHS), Q.NTOT));
        return Next::dispatch;
    }
    // 7. Apply.
    apply_full(S);
    // 8.
    if (S.MONLEV >= 2)
        WRITE(*S.IO, S.MONOUT, "(' Element potentials and phase mols adjusted by', ' Newton-Raphson')");
    // 9.
    if (Q.CERR < 1.0E-8 && Q.ZERR < 1.0E-10 && Q.DLX < 1.0E-8 && Q.NOCONV == 0)
        return Next::converged;
    Q.NPHSTP = 0;
    return Next::pass;
}

// Dispatch: a phase-mol step when the populations are nearly met, otherwise the
// step of the current kind.
Next dispatch(STATE& S, CONDNUM& CC)
{
    EQVARS& Q = S.KEEP.EQ;
    if (Q.KMODE != 3 && Q.RERR < Q.TOLR) return phase_step(S, CC);
    if (Q.KMODE == 1) return descent_step(S, CC);
    if (Q.KMODE == 2) return newton_step(S, CC);
    return full_newton_step(S, CC);
}

// Final distribution: species mols of the phases that take part; nothing in the
// others.
void final_distribution(STATE& S)
{
    EQVARS& Q = S.KEEP.EQ;
    for (int M = 1; M <= S.NP; ++M) {
        for (int J = FIRSTJ(S, M), JL = LASTJ(S, M); J <= JL; ++J) {
            if (S.KB(J) == kb::EXCLUDED) continue;
            if (Q.ACTIVE(M) == 0) {
                S.X(J) = 0.0;
                S.MOLS(J) = 0.0;
            } else {
                S.MOLS(J) = S.X(J) * S.PMOLS(M);
            }
        }
    }
    if (S.MONLEV >= 2) {
        WRITE(*S.IO, S.MONOUT, "(/' Final distribution:')");
        for (int J1 = 1; J1 <= S.NS; J1 += 6) {
            const int J2 = J1 + 5 < S.NS ? J1 + 5 : S.NS;
            name_row(S, J1, J2);
            WRITE(*S.IO, S.MONOUT, "('   mols:',6(1PE12.5))", FLIST().rs(&S.MOLS(J1), J2 - J1 + 1));
        }
    }
    S.IERR = ierr::OK;
}

}  // namespace

void EQUIL(STATE& S) { equil_checked(S, false); }

void equil_checked(STATE& S, bool CHECKED)
{
    EQVARS& Q = S.KEEP.EQ;
    // Entry.
    S.NPASS = 0;
    Q.KMODE = 3;
    Q.NMODE = 0;
    Q.NHALF = 0;
    Q.NPHSTP = 0;
    Q.NMIN = 0;
    Q.FDW = 1.0;
    Q.FDY = 1.0;
    for (int M = 1; M <= S.NP; ++M) Q.ACTIVE(M) = S.PMOLS(M) != 0.0 ? 1 : 0;
    if (S.MONLEV >= 2) WRITE(*S.IO, S.MONOUT, "(/' Equilibrium solution monitor:')");
    if (S.MONLEV >= 3) {
        WRITE(*S.IO, S.MONOUT, "(' P:   ',6(1PE12.4))", FLIST().rs(&S.A(1), S.NB));
        WRITE(*S.IO, S.MONOUT, "(' PC:  ',6(1PE12.4))", FLIST().rs(&S.PC(1), S.NB));
    }

    CONDNUM CC(S, CHECKED);
    for (;;) {
        // 1. Pass limit: at most 201 passes.
        if (S.NPASS > 200) {
            S.IERR = ierr::NOCONV;
            return;
        }
        S.NPASS += 1;
        Q.NMODE += 1;
        // 2, 3. Evaluation; 4. monitor.
        evaluate(S, CC);
        pass_monitor(S, CC);
        // 5. Convergence.
        if (Q.ZERR < SMALL && Q.CERR < SMALL) {
            final_distribution(S);
            return;
        }
        // 6. Switch tolerance of the phase-mol step.
        Q.TOLR = 0.01 * Q.ZERR + 1.0E-8;
        if (Q.TOLR > 0.001) Q.TOLR = 0.001;
        // 7. Step-kind control, then the step.
        const Verdict CT = control(S);
        if (CT == Verdict::pass) continue;
        if (CT == Verdict::exit) return;  // W still rising after the halvings
        Q.WLAST = Q.W;
        Next NX = Next::dispatch;
        while (NX == Next::dispatch) NX = dispatch(S, CC);
        // A phase that appeared or vanished in this pass's phase-mol step (or in an
        // earlier one) asked REBASE for a new basis.
        if (Q.NEWBAS == 1) CC.STALE = true;
        if (NX == Next::exit) return;
        if (NX == Next::converged) {
            final_distribution(S);
            return;
        }
    }
}

}  // namespace engine
