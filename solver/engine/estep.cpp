// estep.cpp: ESTEP, FJBZ and FRESHB: the element potentials of a distribution and
// the repairs of its basis.
//
// The mol fraction of species j is X(j) = exp(-G(j) + sum_i L(i) N(i,j)).  For the
// base species alone this gives NB linear equations for the element potentials,
//   sum_m N(IB(m), JB(k)) LAMDA(m) = G(JB(k)) + ln X(JB(k)),
// which ESTEP sets up and solves.  Where a base species cannot serve it repairs the
// basis: FJBZ finds, for one basis position, a much more abundant species of the
// same conditioned row (a fresh base, brought in by FRESHB) and the most abundant
// species with a negative conditioned atom number (the partner of a base species
// whose conditioned population is zero, whose equation becomes a ratio with it).
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <limits>
#include <type_traits>
#include <utility>

#include "common/fmax.h"
#include "common/format.h"
#include "solver/engine/engine.h"

namespace engine {

namespace {

using common::FLIST;
using common::WRITE;
using v2d = __m128d;  // a pair of doubles in an SSE2 register

void memo_problem(STATE& S);
void estep(STATE& S, int IREST, int NFIX, int& IFLAG);
void candidates(STATE& S, int L, int& JBZ, double& BZ, int& JBS, bool TABLED = false);

// The equation of a basis position, steps 2.3-2.4.
enum class Row { normal, zero, rare };

// Which equation for the base species J of position K: the normal one by its mol
// fraction, the balance against a partner for a zero conditioned population, or
// none (too rare to carry a conditioned population).  On a restart a species with
// mols is taken first by its mol fraction, even at a zero conditioned population.
Row which_equation(const STATE& S, int K, int J, int IREST)
{
    const double RH = 1.0 / HUGE;
    for (int F = IREST;;) {  // F: working copy of the restart flag
        if (F != 1 && S.PC(K) == 0.0) return Row::zero;  // zero population?
        if (S.X(J) >= RH) return Row::normal;             // mol fraction usable?
        if (F != 1) return Row::rare;
        F = 0;
    }
}

// The coefficients of the equation of each basis position, by their key: the
// species J of the equation and its partner Z, whose atom numbers it subtracts (0
// none).  They are written into the system only where they are not known already.
struct ROWS {
    int J[MAXA];
    int Z[MAXA];
    void set(int K, int JK, int ZK) { J[K - 1] = JK; Z[K - 1] = ZK; }
};

// Row K of the coefficients: N(IB(m), J), or N(IB(m), J) - N(IB(m), Z).
void write_row(const STATE& S, int K, const ROWS& R, arr2<double, MAXA, MAXA>& QE)
{
    const int J = R.J[K - 1];
    const int Z = R.Z[K - 1];
    for (int M = 1; M <= S.NB; ++M)
        QE(K, M) = Z == 0 ? S.N(S.IB(M), J) : S.N(S.IB(M), J) - S.N(S.IB(M), Z);
}

// Step 2.5, the normal equation: sum_m N(IB(m), j) LAMDA(m) = ln X(j) + G(j).  The
// logarithm of the same mol fraction is the same number: it is kept (as log_x reads
// it).
void normal_equation(STATE& S, int K, int J, ROWS& R, arr1<double, MAXA>& VE)
{
    SystemMemo& EM = S.KEEP.memo.system;
    const double X = S.X(J);
    const std::uint32_t BIT = std::uint32_t{1} << (J - 1);
    if (!(EM.logged & BIT) || !(X == EM.lx(J))) {
        EM.lx(J) = X;
        EM.lnx(J) = std::log(X);
        EM.logged |= BIT;
    }
    VE(K) = EM.lnx(J) + S.G(J);
    R.set(K, J, 0);
}

// What the zero-population equation of step 2.6 did.
enum class Zero { written, reordered, replaced, excluded };

// Step 2.6 with 2.7, a zero conditioned population: the base species J cannot carry
// mols of its own; its row balances it against the partner JBZ.  The partner is
// sought first on a restart (NEEDFJ), never a stale one.  Returns reordered when a
// later base species took position K (go back to step 2.1), replaced when the
// partner became the base species J (go back to step 2.3), excluded when no partner
// exists (IFLAG 4, nothing solved).
Zero zero_population(STATE& S, int K, int& J, bool& NEEDFJ, int& IFLAG, ROWS& R,
                     arr1<double, MAXA>& VE)
{
    int& JBZ = S.KEEP.JBZ;
    double& BZ = S.KEEP.BZ;
    if (NEEDFJ) {
        FJBZ(S, K, JBZ, BZ, S.KEEP.JBS);
        NEEDFJ = false;
    }
    if (JBZ == 0) {  // no partner: the populations force the species to zero
        S.KB(J) = kb::EXCLUDED;
        IFLAG = iflag::EXCLUDE;
        S.IERR = ierr::OK;
        return Zero::excluded;
    }
    const int MJ = S.MPH(J);
    const int MZ = S.MPH(JBZ);
    if (MJ == MZ) {
        // Same phase: ln X(j) - ln X(JBZ) = ln(-BZ).
        VE(K) = S.G(J) - S.G(JBZ) + std::log(-BZ);
        R.set(K, J, JBZ);
        S.KB(JBZ) = kb::PARTNER;
        if (S.PMOLS(MJ) == 0.0) IFLAG = iflag::REDISTRIBUTE;
        return Zero::written;
    }
    if (S.PMOLS(MJ) == 0.0) {
        // The base species' phase is empty: a later base species of the same phase
        // with lower g/RT takes this position; failing that the base species is the
        // whole of its phase (X = 1).
        for (int KP = K + 1; KP <= S.NB; ++KP) {
            const int JP = S.JB(KP);
            if (S.MPH(JP) == MJ && S.G(JP) < S.G(J)) {
                if (S.MONLEV >= 3)
                    WRITE(*S.IO, S.MONOUT, "(' Reordering ',I2, ' and',I3)", FLIST().i(J).i(JP));
                S.JB(KP) = J;
                S.JB(K) = JP;
                const int KT = S.KB(J);
                S.KB(J) = S.KB(JP);
                S.KB(JP) = KT;
                condit_kept(S);  // result not examined
                return Zero::reordered;
            }
        }
        VE(K) = S.G(J);
        R.set(K, J, 0);
    } else if (S.PMOLS(MZ) == 0.0) {
        // The partner's phase is empty: the partner becomes the base species.
        if (S.MONLEV >= 3) WRITE(*S.IO, S.MONOUT, "(/' Replacing',I2,' by',I3)", FLIST().i(J).i(JBZ));
        S.JB(K) = JBZ;
        S.KB(JBZ) = kb::BASE;
        S.KB(J) = kb::ORDINARY;
        JBZ = J;
        J = S.JB(K);
        condit_kept(S);  // result not examined
        return Zero::replaced;
    } else {
        // Both phases hold mols: X(j) PMOLS(MJ) = -BZ X(JBZ) PMOLS(MZ).
        const double RB = BZ * S.PMOLS(MZ) / S.PMOLS(MJ);
        VE(K) = S.G(J) - S.G(JBZ) + std::log(-RB);
        R.set(K, J, JBZ);
    }
    // 2.7 A partner without mols asks for a redistribution.
    if (S.MOLS(JBZ) == 0.0) {
        IFLAG = iflag::REDISTRIBUTE;
        S.KB(JBZ) = kb::PARTNER;
    }
    return Zero::written;
}

// Step 2.8, the monitor of the equation of position K (its coefficients written).
void monitor_row(STATE& S, int K, int J, int IFLAG, const ROWS& R, arr2<double, MAXA, MAXA>& QE,
                 const arr1<double, MAXA>& VE)
{
    if (S.MONLEV < 3) return;
    write_row(S, K, R, QE);
    WRITE(*S.IO, S.MONOUT, "(' K,IB(K),J,KB(J),IFLAG=',5I4)",
          FLIST().i(K).i(S.IB(K)).i(J).i(S.KB(J)).i(IFLAG));
    FLIST L;
    for (int M = 1; M <= S.NB; ++M) L.r(QE(K, M));
    L.r(VE(K));
    WRITE(*S.IO, S.MONOUT, "('   Q,V:  ',6(1PE12.4))", L);
}

}  // namespace

double log_x(const STATE& S, int J)
{
    static_assert(MAXS <= 32, "one bit per species");
    const SystemMemo& EM = S.KEEP.memo.system;
    const double X = S.X(J);
    if ((EM.logged >> (J - 1) & 1u) && X == EM.lx(J)) return EM.lnx(J);
    return std::log(X);
}

namespace {

// The elimination of LSOLVE on the coefficients QE of order N (1..MAXA), what it
// does to a right-hand side kept in the memo: at the step of each column K from N
// down to 2, the row scales of rows 1..K, the row exchanged with row K and the factor
// of each row above it that is eliminated; then the triangle of the forward
// substitution.  The same operations in the same order as LSOLVE's on the same
// values.  False, nothing kept, when the system is singular (where LSOLVE stops).
bool eliminate(const arr2<double, MAXA, MAXA>& QE, int N, SystemEntry& EM)
{
    double W[MAXA][MAXA];  // W[j][i]: row i, column j (0-based), as LSOLVE's copy
    for (int J = 0; J < N; ++J)
        for (int I = 0; I < N; ++I) W[J][I] = QE(I + 1, J + 1);
    for (int K = N; K >= 2; --K) {
        // The row scales: 1 / the largest |A(I,J)| of the active columns, a NaN
        // ignored (the maximum instruction); a zero row is singular.
        double RS[MAXA];
        for (int I = 0; I < K; ++I) {
            double SMAX = 0.0;
            for (int J = 0; J < K; ++J) {
                const double X = std::fabs(W[J][I]);
                SMAX = X > SMAX ? X : SMAX;
            }
            if (SMAX == 0.0) return false;
            RS[I] = 1.0 / SMAX;
        }
        for (int J = 0; J < K; ++J)
            for (int I = 0; I < K; ++I) W[J][I] = W[J][I] * RS[I];
        for (int I = 0; I < K; ++I) EM.rs(I + 1, K) = RS[I];
        // The pivot, the first of the largest; the exchange.
        const int C = K - 1;
        int IP = 0;
        double PMAX = std::fabs(W[C][0]);
        for (int I = 1; I < K; ++I)
            if (std::fabs(W[C][I]) > PMAX) { PMAX = std::fabs(W[C][I]); IP = I; }
        if (PMAX == 0.0) return false;
        if (IP != C)
            for (int J = 0; J < K; ++J) std::swap(W[J][C], W[J][IP]);
        EM.ip(K) = IP;
        if (W[C][C] == 0.0) return false;
        // The subtraction of the pivot row from the rows above it with A(I,K) /= 0.
        const double PIV = W[C][C];
        for (int I = 0; I < C; ++I) {
            const double AK = W[C][I];
            EM.sub(I + 1, K) = AK != 0.0;
            if (!(AK != 0.0)) continue;
            const double F = AK / PIV;
            EM.f(I + 1, K) = F;
            for (int J = 0; J < C; ++J) {
                const double X = W[J][I];
                double T = X - F * W[J][C];
                if (std::fabs(T) < 1.0E-15 * std::fabs(X)) T = 0.0;
                W[J][I] = T;
            }
        }
    }
    if (W[0][0] == 0.0) return false;
    for (int J = 0; J < N; ++J)
        for (int I = J; I < N; ++I) EM.w(I + 1, J + 1) = W[J][I];
    return true;
}

// LSOLVE's operations on the right-hand side B of order N by the kept elimination.
void substitute(const SystemEntry& EM, int N, arr1<double, MAXA>& B)
{
    for (int K = N; K >= 2; --K) {
        for (int I = 1; I <= K; ++I) B(I) = B(I) * EM.rs(I, K);
        const int IP = EM.ip(K) + 1;
        if (IP != K) std::swap(B(K), B(IP));
        const double PV = B(K);
        for (int I = 1; I < K; ++I) {
            if (!EM.sub(I, K)) continue;
            const double X = B(I);
            double T = X - EM.f(I, K) * PV;
            if (std::fabs(T) < 1.0E-15 * std::fabs(X)) T = 0.0;
            B(I) = T;
        }
    }
    B(1) = B(1) / EM.w(1, 1);
    for (int I = 2; I <= N; ++I) {
        double SUM = B(I);
        double M = std::fabs(B(I));
        for (int J = 1; J < I; ++J) {
            const double T = EM.w(I, J) * B(J);
            SUM = SUM - T;
            M = common::FMAX(M, std::fabs(T));
        }
        if (std::fabs(SUM) < 1.0E-15 * M) SUM = 0.0;
        B(I) = SUM / EM.w(I, I);
    }
}

// Step 3 by the memo: the right-hand sides VE solved as LSOLVE
// solves them with the coefficients of the rows R, when the elimination of these
// coefficients is kept or can be kept (the coefficients are then written into QE);
// the solution of the last right-hand side again when it is the same, bit for bit.
// False when the system is singular or empty (LSOLVE decides it).
bool solve_kept(STATE& S, const ROWS& R, arr2<double, MAXA, MAXA>& QE, arr1<double, MAXA>& VE)
{
    SystemMemo& MS = S.KEEP.memo.system;
    const int NB = S.NB;
    if (NB < 1) return false;
    auto same = [&](const SystemEntry& E) {
        bool SAME = E.nb == NB;
        for (int K = 1; K <= NB && SAME; ++K)
            SAME = E.ib(K) == S.IB(K) && E.j(K) == R.J[K - 1] && E.z(K) == R.Z[K - 1];
        return SAME;
    };
    MS.clock = MS.clock + 1;
    // The one used last first, then the others; else the least recently used (an
    // empty one first) eliminates these coefficients.
    int I = MS.last;
    if (!same(MS.e[I])) {
        int FOUND = -1;
        for (int E = 0; E < NSYSTEMS && FOUND < 0; ++E)
            if (E != I && same(MS.e[E])) FOUND = E;
        if (FOUND < 0) {
            FOUND = 0;
            for (int E = 1; E < NSYSTEMS; ++E) {
                const SystemEntry& A = MS.e[E];
                const SystemEntry& B = MS.e[FOUND];
                if (B.nb != 0 && (A.nb == 0 || MS.clock - A.used > MS.clock - B.used)) FOUND = E;
            }
            SystemEntry& EM = MS.e[FOUND];
            EM.nb = 0;
            EM.solved = false;
            for (int K = 1; K <= NB; ++K) write_row(S, K, R, QE);
            if (!eliminate(QE, NB, EM)) return false;
            EM.nb = NB;
            for (int K = 1; K <= NB; ++K) {
                EM.ib(K) = S.IB(K);
                EM.j(K) = R.J[K - 1];
                EM.z(K) = R.Z[K - 1];
            }
        }
        I = FOUND;
        MS.last = I;
    }
    SystemEntry& EM = MS.e[I];
    EM.used = MS.clock;
    bool AGAIN = EM.solved;
    for (int K = 1; K <= NB && AGAIN; ++K)
        AGAIN = std::bit_cast<std::uint64_t>(EM.v(K)) == std::bit_cast<std::uint64_t>(VE(K));
    if (AGAIN) {
        for (int K = 1; K <= NB; ++K) VE(K) = EM.x(K);
    } else {
        for (int K = 1; K <= NB; ++K) EM.v(K) = VE(K);
        substitute(EM, NB, VE);
        for (int K = 1; K <= NB; ++K) EM.x(K) = VE(K);
        EM.solved = true;
    }
    S.IERR = ierr::OK;
    return true;
}

}  // namespace

// IREST  0 fresh estimate; 1 restart from a converged solution
// NFIX   basis positions 1..NFIX are not offered for a fresh-base exchange
// IFLAG  0 solved; 1 solved, some LAMDA moved by more than 0.1; 2 solved, a
//        redistribution is needed; 3 a fresh base is wanted (KB = 7), nothing
//        solved; 4 a base species must be excluded (KB = 4), nothing solved
// IERR   0; 4 a base species below 1/HUGE with a conditioned population; 1 singular
void ESTEP(STATE& S, int IREST, int NFIX, int& IFLAG)
{
    memo_problem(S);  // for the FJBZ calls and the kept elimination of step 3
    estep(S, IREST, NFIX, IFLAG);
}

void estep_fresh(STATE& S, int NFIX, int& IFLAG, bool CHECKED)
{
    if (!CHECKED) memo_problem(S);
    estep(S, 0, NFIX, IFLAG);
}

namespace {

// ESTEP with the memo's atom numbers compared (by memo_problem).
void estep(STATE& S, int IREST, int NFIX, int& IFLAG)
{
    // The last FJBZ results survive from call to call, in the engine's memory.
    int& JBZ = S.KEEP.JBZ;
    double& BZ = S.KEEP.BZ;
    int& JBS = S.KEEP.JBS;
    // The element-potential equations and their right-hand sides, then the
    // potentials: row K is written in full (columns 1..NB) before anything reads it,
    // and LSOLVE reads only rows and columns 1..NB (element (1,1) when NB = 0, set
    // below), so they are not cleared.
    arr2<double, MAXA, MAXA> QE;
    arr1<double, MAXA> VE;
    ROWS R;  // the key of each row's coefficients

    // 1. Entry.
    if (S.MONLEV >= 3) WRITE(*S.IO, S.MONOUT, "(/' ESTEP: M=',20I3)", FLIST().is(&S.MPH(1), S.NS));
    IFLAG = iflag::SOLVED;

    // 2. One equation per basis position.
    for (int K = 1; K <= S.NB; ++K) {
        int J = 0;
        bool NEEDFJ = false;  // restart mode: FJBZ still to be called for K
    STEP21:
        // 2.1 The base species of the position.
        J = S.JB(K);
        // 2.2 Fresh estimate: candidates; a much more abundant species of the row
        //     replaces the base species (not at the first NFIX positions).
        if (IREST == 0) {
            candidates(S, K, JBZ, BZ, JBS, K > 1);  // FJBZ (its table made at K = 1)
            if (NFIX < K && JBS != 0 && JBZ != JBS) {
                S.KB(JBS) = kb::FRESH;
                IFLAG = iflag::FRESH;
                S.IERR = ierr::OK;
                return;
            }
        } else {
            NEEDFJ = true;
        }
    STEP23:
        // 2.3-2.4 Which equation.
        switch (which_equation(S, K, J, IREST)) {
        case Row::rare:
            S.IERR = ierr::RARE;
            return;
        case Row::normal:
            normal_equation(S, K, J, R, VE);  // 2.5
            break;
        case Row::zero:
            switch (zero_population(S, K, J, NEEDFJ, IFLAG, R, VE)) {  // 2.6-2.7
            case Zero::excluded: return;
            case Zero::reordered: goto STEP21;  // back to 2.1 with the new base species
            case Zero::replaced: goto STEP23;   // back to 2.3 with the partner as base
            case Zero::written: break;
            }
            break;
        }
        monitor_row(S, K, J, IFLAG, R, QE, VE);  // 2.8
    }
    // 3. Solve for the element potentials: by the elimination kept for these
    //    coefficients (the atom numbers have been compared on entry, in a fresh
    //    estimate and on a restart alike), or by LSOLVE.
    if (!solve_kept(S, R, QE, VE)) {
        for (int K = 1; K <= S.NB; ++K) write_row(S, K, R, QE);
        // With no independent atoms LSOLVE still divides the first "unknown" by
        // QE(1,1): that element is then zero, a singular system, as it always was
        // when the equations were cleared, and not whatever the stack held.
        if (S.NB < 1) {
            QE(1, 1) = 0.0;
            VE(1) = 0.0;
        }
        LSOLVE(MAXA, QE.data(), &VE(1), S.NB, S.IERR);
        if (S.IERR != ierr::OK) return;
    }
    // 4. A move by more than 0.1 asks the caller to repeat.
    for (int K = 1; K <= S.NB; ++K) {
        if (std::fabs(VE(K) - S.LAMDA(K)) > 0.1) IFLAG = iflag::MOVED;
        S.LAMDA(K) = VE(K);
    }
    // 5. Monitor.
    if (S.MONLEV >= 3) {
        WRITE(*S.IO, S.MONOUT, "(' LAMDA: ',6(1PE12.4))", FLIST().rs(&S.LAMDA(1), S.NB));
        WRITE(*S.IO, S.MONOUT, "(/' ESTEP exit with IFLAG =',I2)", FLIST().i(IFLAG));
    }
    // 6. Done.
    S.IERR = ierr::OK;
}

// FJBZ's memo emptied unless its values were computed with the atom numbers of now
// (the engine never changes them: they are compared once for all the calls of an
// estimate step).
void memo_problem(STATE& S)
{
    CandidateMemo& MM = S.KEEP.memo.candidates;
    static_assert(MAXS <= 32, "one bit per species");
    if (MM.ns != S.NS ||
        std::memcmp(MM.n.data(), S.N.data(), sizeof(int) * MAXA * S.NS) != 0) {
        std::memcpy(MM.n.data(), S.N.data(), sizeof(int) * MAXA * S.NS);
        MM.ns = S.NS;
        MM.ngen = MM.ngen + 1;
        MM.tnb = 0;
        for (CandidateRow& E : MM.rows) E.nb = 0;
        for (SystemEntry& E : S.KEEP.memo.system.e) E.nb = 0;
    }
}

// The table of the atom numbers N(IB(k), j) as reals in FJBZ's memo, made again
// unless it was made for the independent atoms of now.  NBT as in candidates_n: the
// key compared without a branch per atom.
template <int NBT>
void memo_table(STATE& S)
{
    CandidateMemo& MM = S.KEEP.memo.candidates;
    if (MM.tnb != S.NB) goto MAKE;
    {
        const int NB = NBT > 0 ? NBT : S.NB;
        bool SAME = true;
        for (int K = 1; K <= NB; ++K) SAME &= MM.tib(K) == S.IB(K);
        if (SAME) return;
    }
MAKE:
    MM.tnb = S.NB;
    for (int K = 1; K <= S.NB; ++K) MM.tib(K) = S.IB(K);
    for (int J = 1; J <= S.NS; ++J)
        for (int K = 1; K <= S.NB; ++K) MM.tn(K, J) = S.N(S.IB(K), J);
}

// The hash of the key of a memo row for basis row L: NB, IB(k) and C(L, k).
template <int NBT>
std::uint64_t row_hash(const STATE& S, int L)
{
    const int NB = NBT > 0 ? NBT : S.NB;
    std::uint64_t H = (std::uint64_t)S.NB;
    for (int K = 1; K <= NB; ++K) {
        H = (H ^ std::bit_cast<std::uint64_t>(S.C(L, K))) * 0x9E3779B97F4A7C15ULL;
        H = H + (std::uint64_t)S.IB(K);
    }
    return H ^ (H >> 29);
}

// Whether memo row E was computed with the independent atoms and the conditioning
// row L of now (compared bit for bit).
template <int NBT>
bool row_same(const STATE& S, int L, const CandidateRow& E)
{
    if (E.nb != S.NB) return false;
    const int NB = NBT > 0 ? NBT : S.NB;
    bool SAME = true;
    for (int K = 1; K <= NB; ++K)
        SAME &= (E.ib(K) == S.IB(K)) &
                (std::bit_cast<std::uint64_t>(E.c(K)) == std::bit_cast<std::uint64_t>(S.C(L, K)));
    return SAME;
}

// Memo row E computed for basis row L: step 3.1 of FJBZ for every species.
template <int NBT>
void row_make(STATE& S, int L, CandidateRow& E, std::uint64_t HASH)
{
    const CandidateMemo& MM = S.KEEP.memo.candidates;
    const int NB = NBT > 0 ? NBT : S.NB;
    assert(NB >= 1);  // row L of a basis
    E.nb = NB;
    E.hash = HASH;
    double CL[MAXA];  // the conditioning row
    for (int K = 1; K <= NB; ++K) {
        E.ib(K) = S.IB(K);
        E.c(K) = CL[K - 1] = S.C(L, K);
    }
    // The conditioned atom number of each species in row L, rounding noise made 0;
    // the atom numbers N(IB(k), j) from the table as reals (memo_table made it for
    // the independent atoms of now).
    int NJ = 0;
    for (int J = 1; J <= S.NS; ++J) {
        double SUM = MM.tn(1, J) * CL[0];
        double AMAX = std::fabs(SUM);
        for (int K = 2; K <= NB; ++K) {
            const double T = MM.tn(K, J) * CL[K - 1];
            SUM = SUM + T;
            AMAX = common::FMAX(AMAX, std::fabs(T));
        }
        if (AMAX * SMALL > std::fabs(SUM)) SUM = 0.0;
        if (SUM == 0.0) continue;  // the species does not enter the row
        NJ = NJ + 1;
        E.js(NJ) = J;
        E.sum(NJ) = SUM;
        for (int K = 1; K <= NB; ++K) E.rt[K - 1][NJ - 1] = MM.tn(K, J);
    }
    E.count = NJ;
    if (NJ % 2 != 0) {  // the pair of the last species: a second of its own, all 0
        E.js(NJ + 1) = E.js(NJ);
        E.sum(NJ + 1) = 0.0;
        for (int K = 1; K <= NB; ++K) E.rt[K - 1][NJ] = 0.0;
    }
    // No logarithm kept.
    for (int I = 1; I <= NJ + NJ % 2; ++I) {
        E.arg(I) = std::numeric_limits<double>::quiet_NaN();
        E.lnarg(I) = 0.0;
    }
}

// The memo row of basis row L: the one row L used last when it is still row L's,
// else any other that is (found by its hash), else the one used least recently,
// computed again.  A row of no independent atoms is never kept.  NBT as in
// memo_table, which is made first.
template <int NBT>
CandidateRow& memo_row(STATE& S, int L)
{
    assert(S.NB >= 1);  // row L of a basis
    CandidateMemo& MM = S.KEEP.memo.candidates;
    MM.clock = MM.clock + 1;
    int I = MM.last(L);
    if (!row_same<NBT>(S, L, MM.rows[I])) {
        const std::uint64_t HASH = row_hash<NBT>(S, L);
        int FOUND = -1;
        for (int R = 0; R < NCROWS && FOUND < 0; ++R)
            if (MM.rows[R].hash == HASH && row_same<NBT>(S, L, MM.rows[R]))
                FOUND = R;
        if (FOUND < 0) {  // the least recently used, an empty one first
            FOUND = 0;
            for (int R = 1; R < NCROWS; ++R) {
                const CandidateRow& E = MM.rows[R];
                const CandidateRow& B = MM.rows[FOUND];
                if (B.nb != 0 && (E.nb == 0 || MM.clock - E.used > MM.clock - B.used)) FOUND = R;
            }
            row_make<NBT>(S, L, MM.rows[FOUND], HASH);
        }
        I = FOUND;
        MM.last(L) = I;
    }
    CandidateRow& E = MM.rows[I];
    E.used = MM.clock;
    return E;
}

}  // namespace

// Candidates for basis position L.  With the current element potentials, TEST is
// the logarithm of the amount of species j in the conditioned row of L, TESTB that
// of the base species.  JBS: the species exceeding the base by the largest factor
// above e^0.2 (0 = none); JBZ, BZ: the most abundant species with a negative
// conditioned atom number BZ in row L (0 = none).  Strict comparisons: the first of
// equal values wins.  The conditioned atom numbers and the logarithms come from the
// memo when they were computed from the same values before.
void FJBZ(STATE& S, int L, int& JBZ, double& BZ, int& JBS)
{
    memo_problem(S);
    candidates(S, L, JBZ, BZ, JBS);
}

namespace {

// FJBZ with its memo's atom numbers already compared, for NB = NBT independent atoms
// (NBT 0: any number), so that the sums over the atoms are unrolled with the
// potentials in registers.
template <int NBT>
void candidates_n(STATE& S, int L, int& JBZO, double& BZO, int& JBSO, bool TABLED)
{
    // The results are formed in locals and stored at the end, so that the loop does
    // not read the state again after each store through a reference.
    double BS = S.KEEP.BS;  // conditioned atom number of the last JBS chosen, in any call
    CandidateMemo& MM = S.KEEP.memo.candidates;
    const int NB = NBT > 0 ? NBT : S.NB;
    double LAM[MAXA];  // the potentials
    for (int K = 1; K <= NB; ++K) LAM[K - 1] = S.LAMDA(K);

    // 1. The base species.
    const int JL = S.JB(L);
    const int ML = S.MPH(JL);
    if (S.MONLEV >= 3)
        common::WRITE(*S.IO, S.MONOUT, "(/' FJBZ: L,JL,ML = ',3I3)", common::FLIST().i(L).i(JL).i(ML));
    // 2. Its implied log mol fraction, and the single-precision margin.
    if (!TABLED) memo_table<NBT>(S);
    double TESTB = -S.G(JL);
    for (int K = 1; K <= NB; ++K) TESTB = TESTB + MM.tn(K, JL) * LAM[K - 1];
    double TMAX = TESTB + (double)0.2f;
    int JBS = 0;
    int JBZ = 0;
    double BZ = 0.0;
    double ZMAX = -HUGE;
    const double PML = S.PMOLS(ML);  // the base species' phase mols
    // 3.1 The species with a conditioned atom number in row L (rounding noise is 0,
    //     and a species without it does not enter the row), in order.
    CandidateRow& E = memo_row<NBT>(S, L);
    const int NJ = E.count;
    // 3.2 The log amount in the row of every species of the row, two species at a
    //     time (element by element the operations of one), base and excluded ones
    //     included (their values are not read): phase mols counted when both are
    //     present, then the sum of the potentials in the order of the atoms.
    // 3.  Then each of the pair that is outside the basis and not excluded, in
    //     order.  Without the monitor of level 4 a species is looked at only where
    //     it passes one of the two tests with the maxima of now: one that passes
    //     neither changes nothing (the maxima only grow, and only by a species
    //     looked at).  The loop is made once with that monitor and once without.
    auto pairs = [&](auto MON4) {
        const v2d ZERO = _mm_setzero_pd();
        const v2d SIGN = _mm_set1_pd(-0.0);
        const v2d ABS = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
        const v2d PMLV = _mm_set1_pd(PML);
        const v2d BOTH = PML != 0.0 ? _mm_cmpeq_pd(ZERO, ZERO) : ZERO;
        v2d LV[MAXA];
        for (int K = 1; K <= NB; ++K) LV[K - 1] = _mm_set1_pd(LAM[K - 1]);
        v2d TMAXV = _mm_set1_pd(TMAX);
        v2d ZMAXV = _mm_set1_pd(ZMAX);
        // 3.3-3.5 for the species at I with its TEST.
        auto choose = [&](int I, double TEST) {
            const int J = E.js(I);
            if (S.KB(J) == kb::BASE || S.KB(J) == kb::EXCLUDED) return;
            const double SUM = E.sum(I);
            // 3.3 Monitor.
            if constexpr (MON4)
                common::WRITE(*S.IO, S.MONOUT, "(' L,J,TESTB,TEST,SUM =',2I3,3E12.4)",
                              common::FLIST().i(L).i(J).r(TESTB).r(TEST).r(SUM));
            // 3.4 A fresh base: present phase, or the base species' own.
            if (TEST > TMAX) {
                const int MJ = S.MPH(J);
                if (S.PMOLS(MJ) != 0.0 || MJ == ML) {
                    TMAX = TEST;
                    TMAXV = _mm_set1_pd(TMAX);
                    JBS = J;
                    BS = SUM;
                }
            }
            // 3.5 A partner.
            if (SUM < 0.0 && TEST > ZMAX) {
                ZMAX = TEST;
                ZMAXV = _mm_set1_pd(ZMAX);
                JBZ = J;
                BZ = SUM;
            }
        };
        for (int I = 1; I <= NJ; I += 2) {
            const int J0 = E.js(I);
            const int J1 = E.js(I + 1);  // J0 again for the pad of an odd count
            const v2d G = _mm_set_pd(S.G(J1), S.G(J0));
            const v2d PMJ = _mm_set_pd(S.PMOLS(S.MPH(J1)), S.PMOLS(S.MPH(J0)));
            const v2d SUM = _mm_load_pd(&E.sum(I));
            // X = |SUM PMJ / PML| where PMJ /= 0 and PML /= 0 (not the pad).
            const v2d X = _mm_and_pd(_mm_div_pd(_mm_mul_pd(SUM, PMJ), PMLV), ABS);
            v2d LOG = _mm_and_pd(_mm_cmpneq_pd(PMJ, ZERO), BOTH);
            if (I == NJ) LOG = _mm_move_sd(ZERO, LOG);
            const int MISS = _mm_movemask_pd(
                _mm_andnot_pd(_mm_cmpeq_pd(X, _mm_load_pd(&E.arg(I))), LOG));
            if (MISS != 0) {  // the logarithm of another argument
                alignas(16) double XS[2];
                _mm_store_pd(XS, X);
                if (MISS & 1) { E.arg(I) = XS[0]; E.lnarg(I) = std::log(XS[0]); }
                if (MISS & 2) { E.arg(I + 1) = XS[1]; E.lnarg(I + 1) = std::log(XS[1]); }
            }
            const v2d NG = _mm_xor_pd(G, SIGN);  // -G
            const v2d WITH = _mm_add_pd(NG, _mm_load_pd(&E.lnarg(I)));
            v2d T = _mm_or_pd(_mm_and_pd(LOG, WITH), _mm_andnot_pd(LOG, NG));
            for (int K = 1; K <= NB; ++K)
                T = _mm_add_pd(T, _mm_mul_pd(_mm_load_pd(&E.rt[K - 1][I - 1]), LV[K - 1]));
            int PICK = 3;
            if constexpr (!MON4)
                PICK = _mm_movemask_pd(_mm_or_pd(
                    _mm_cmpgt_pd(T, TMAXV), _mm_and_pd(_mm_cmplt_pd(SUM, ZERO), _mm_cmpgt_pd(T, ZMAXV))));
            if (I == NJ) PICK &= 1;
            if (PICK != 0) {
                alignas(16) double TS[2];
                _mm_store_pd(TS, T);
                if (PICK & 1) choose(I, TS[0]);
                if (PICK & 2) choose(I + 1, TS[1]);
            }
        }
    };
    if (S.MONLEV >= 4)
        pairs(std::true_type{});
    else
        pairs(std::false_type{});
    JBZO = JBZ;
    BZO = BZ;
    JBSO = JBS;
    S.KEEP.BS = BS;
    // 4. Monitor.
    if (S.MONLEV >= 3)
        common::WRITE(*S.IO, S.MONOUT, "(' BZ,JBZ,BS,JBS:  ',2(E12.4,I4))",
                      common::FLIST().r(BZ).i(JBZ).r(BS).i(JBS));
}

// FJBZ with its memo's atom numbers already compared; TABLED: and its table made for
// the independent atoms of now (by an earlier call of the same estimate step: they
// do not change while it runs).
void candidates(STATE& S, int L, int& JBZ, double& BZ, int& JBS, bool TABLED)
{
    static_assert(MAXA == 8, "one case for each number of independent atoms");
    switch (S.NB) {
    case 1: candidates_n<1>(S, L, JBZ, BZ, JBS, TABLED); break;
    case 2: candidates_n<2>(S, L, JBZ, BZ, JBS, TABLED); break;
    case 3: candidates_n<3>(S, L, JBZ, BZ, JBS, TABLED); break;
    case 4: candidates_n<4>(S, L, JBZ, BZ, JBS, TABLED); break;
    case 5: candidates_n<5>(S, L, JBZ, BZ, JBS, TABLED); break;
    case 6: candidates_n<6>(S, L, JBZ, BZ, JBS, TABLED); break;
    case 7: candidates_n<7>(S, L, JBZ, BZ, JBS, TABLED); break;
    case 8: candidates_n<8>(S, L, JBZ, BZ, JBS, TABLED); break;
    default: candidates_n<0>(S, L, JBZ, BZ, JBS, TABLED); break;
    }
}

}  // namespace

// One simplex exchange that brings the species marked 7 into the basis, starting
// from the base-only distribution (MOLS(JB(k)) = PC(k)); the base species that
// reaches zero first leaves, the first of equal ratios.  IERR 0, or 1 when the
// system is singular, nothing can leave, or the new basis cannot be conditioned.
void FRESHB(STATE& S)
{
    // 1. Monitor.
    if (S.MONLEV >= 3)
        common::WRITE(*S.IO, S.MONOUT, "(/' FRESHB:  KB =',30I2)", common::FLIST().is(&S.KB(1), S.NS));
    // 2. The entering species; no mols yet.
    int JIN = 0;
    for (int J = 1; J <= S.NS; ++J) {
        S.MOLS(J) = 0.0;
        if (S.KB(J) == kb::FRESH) {
            S.KB(J) = kb::ORDINARY;
            JIN = J;
        }
    }
    assert(JIN != 0);
    // 3. The base-only distribution.
    for (int K = 1; K <= S.NB; ++K) S.MOLS(S.JB(K)) = S.PC(K);
    // 4. Direction: change of the base species' mols per mol of JIN.
    for (int K = 1; K <= S.NB; ++K) {
        S.AMAT(K, MAXM + 1) = -S.N(S.IB(K), JIN);
        for (int M = 1; M <= S.NB; ++M) S.AMAT(K, M) = S.N(S.IB(K), S.JB(M));
    }
    LSOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, MAXM + 1), S.NB, S.IERR);
    if (S.IERR != ierr::OK) return;
    // 5. Ratio test over the decreasing base species.
    int JOUT = 0;
    int KOUT = 0;
    double TMIN = HUGE;
    for (int K = 1; K <= S.NB; ++K) {
        const double VK = S.AMAT(K, MAXM + 1);
        if (!(VK < 0.0)) continue;
        double T = -S.MOLS(S.JB(K)) / VK;
        if (std::fabs(T - TMIN) <= TMIN * SMALL) T = TMIN;
        if (T < TMIN) {
            TMIN = T;
            JOUT = S.JB(K);
            KOUT = K;
        }
    }
    // 6. Nothing can leave.
    if (JOUT == 0) {
        S.IERR = ierr::SINGULAR;
        return;
    }
    // 7. Exchange; a value that cancels to its own rounding becomes 0.
    for (int K = 1; K <= S.NB; ++K) {
        const int J = S.JB(K);
        const double E = std::fabs(S.MOLS(J)) * SMALL;
        S.MOLS(J) = S.MOLS(J) + TMIN * S.AMAT(K, MAXM + 1);
        if (std::fabs(S.MOLS(J)) <= E) S.MOLS(J) = 0.0;
    }
    S.MOLS(JOUT) = 0.0;
    S.MOLS(JIN) = TMIN;
    S.KB(JIN) = kb::BASE;
    S.JB(KOUT) = JIN;
    S.KB(JOUT) = kb::ORDINARY;
    // 8. Monitor.
    if (S.MONLEV >= 3)
        common::WRITE(*S.IO, S.MONOUT, "('  revised: ',30I2)", common::FLIST().is(&S.KB(1), S.NS));
    // 9. Conditioning of the new basis.
    condit_kept(S);
}

}  // namespace engine
