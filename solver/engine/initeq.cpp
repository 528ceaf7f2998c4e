// initeq.cpp: INITEQ, the initial estimate of the equilibrium, and ESTDIS, the
// phase mols and mol fractions of an estimated distribution.
//
// The element-potential iteration adjusts only the element potentials and the
// phase mols, and needs a good starting point: the independent atoms and their base
// species (SIMP1), a distribution that meets the populations, element potentials
// consistent with the base species' mol fractions (ESTEP), with the basis repaired
// where the first choice is poor (FRESHB, exclusions) and the mols redistributed
// where species must reach a target mol fraction (SIMP2).
#include <algorithm>
#include <bit>
#include <cstdint>

#include "common/format.h"
#include "solver/engine/engine.h"

namespace engine {

void condit_kept(STATE& S)
{
    const int NB = S.NB;
    if (S.MONLEV >= 3 || NB < 1) {  // its monitor lines, or nothing to solve
        CONDIT(S);
        return;
    }
    Memos& MS = S.KEEP.memo;
    auto same = [&](const ConditMemo& MM) {
        bool SAME = MM.kept && MM.nb == NB;
        for (int K = 1; K <= NB && SAME; ++K) {
            SAME = MM.ib(K) == S.IB(K) && MM.jb(K) == S.JB(K) &&
                   std::bit_cast<std::uint64_t>(MM.a(K)) == std::bit_cast<std::uint64_t>(S.A(S.IB(K)));
            for (int L = 1; L <= NB && SAME; ++L) SAME = MM.bm(K, L) == S.N(S.IB(L), S.JB(K));
        }
        return SAME;
    };
    // The one used last first, then the other.
    for (int E : {MS.conditlast, 1 - MS.conditlast}) {
        const ConditMemo& MM = MS.condit[E];
        if (!same(MM)) continue;
        for (int K = 1; K <= NB; ++K) {
            for (int L = 1; L <= NB; ++L) {
                S.C(K, L) = MM.c(K, L);
                S.AMAT(K, L) = MM.amat(K, L);
            }
            S.PC(K) = MM.pc(K);
            S.AMAT(K, MAXM + 1) = MM.rhs(K);
        }
        MS.conditlast = E;
        S.IERR = ierr::OK;
        return;
    }
    CONDIT(S);
    if (S.IERR != ierr::OK) return;
    // Kept in place of the one used before the last.
    MS.conditlast = 1 - MS.conditlast;
    ConditMemo& MM = MS.condit[MS.conditlast];
    MM.kept = true;
    MM.nb = NB;
    for (int K = 1; K <= NB; ++K) {
        MM.ib(K) = S.IB(K);
        MM.jb(K) = S.JB(K);
        MM.a(K) = S.A(S.IB(K));
        for (int L = 1; L <= NB; ++L) {
            MM.bm(K, L) = S.N(S.IB(L), S.JB(K));
            MM.c(K, L) = S.C(K, L);
            MM.amat(K, L) = S.AMAT(K, L);
        }
        MM.pc(K) = S.PC(K);
        MM.rhs(K) = S.AMAT(K, MAXM + 1);
    }
}

void ESTDIS(STATE& S)
{
    // 1. Phase mols and mol fractions; an empty phase has all fractions 0.
    for (int M = 1; M <= S.NP; ++M) {
        const int J1 = FIRSTJ(S, M);
        const int J2 = LASTJ(S, M);
        double SUM = 0.0;
        for (int J = J1; J <= J2; ++J) SUM = (J == J1) ? S.MOLS(J) : SUM + S.MOLS(J);
        S.PMOLS(M) = SUM;
        if (S.PMOLS(M) != 0.0) {
            const double R = 1.0 / S.PMOLS(M);
            for (int J = J1; J <= J2; ++J) S.X(J) = R * S.MOLS(J);
        } else {
            for (int J = J1; J <= J2; ++J) S.X(J) = 0.0;
        }
    }
    // 2. Monitor.
    if (S.MONLEV >= 2) {
        common::WRITE(*S.IO, S.MONOUT, "(/' Estimated distribution:')");
        common::FLIST L;
        for (int M = 1; M <= S.NP; ++M) L.i(M).r(S.PMOLS(M));
        common::WRITE(*S.IO, S.MONOUT, "('   Phase ',I2,' mols =',1PE12.5)", L);
        for (int J1 = 1; J1 <= S.NS; J1 += 6) {
            const int J2 = std::min(J1 + 5, S.NS);
            const int NJ = J2 - J1 + 1;
            common::WRITE(*S.IO, S.MONOUT, "(6X,6(4X,A8))", common::FLIST().as(&S.SNAME(J1), NJ));
            common::WRITE(*S.IO, S.MONOUT, "('   mols:',6(1PE12.5))", common::FLIST().rs(&S.MOLS(J1), NJ));
            common::WRITE(*S.IO, S.MONOUT, "('      X:',6E12.5)", common::FLIST().rs(&S.X(J1), NJ));
        }
    }
}

namespace {

using common::FLIST;
using common::WRITE;

// Steps 3-8: the basis and first distribution by the plain g/RT values (SIMP1), the
// simplex multipliers as the first element potentials, and the conditioning.
void first_basis(STATE& S, arr1<double, MAXP>& PMOLD)
{
    // 3.
    SIMP1(S, S.IB, S.JB, S.KB, S.NB, 0);
    if (S.IERR != ierr::OK) return;
    // 4. Monitor.
    if (S.MONLEV >= 2) {
        WRITE(*S.IO, S.MONOUT, "(/' Independent atom    population')");
        for (int K = 1; K <= S.NB; ++K)
            WRITE(*S.IO, S.MONOUT, "(14X,A2,4X,1PE12.5)", FLIST().a(S.ANAME(S.IB(K))).r(S.A(S.IB(K))));
    }
    // 5.-6.
    for (int K = 1; K <= S.NB; ++K) S.LAMDA(K) = S.SLAMDA(K);
    for (int M = 1; M <= S.NP; ++M) PMOLD(M) = 0.0;
    // 7.-8.
    condit_kept(S);
}

// What the element potentials of an estimated distribution ask for next.
enum class Next { exclude, fresh, check, done };

// Steps 11 and 14-16: ESTEP on the distribution, repeated while the potentials move
// (at most NB times, step 15).  Its IFLAG says what follows: an exclusion (4), a
// fresh base (3), a redistribution check (2, or settled after repeats), or nothing
// (settled at once).
Next potentials(STATE& S, int NFRESH, bool& CHECKED)
{
    int NLAM = 0;  // repeats of ESTEP because the potentials moved
    for (;;) {
        int IFLAG = iflag::SOLVED;
        estep_fresh(S, NFRESH, IFLAG, CHECKED);  // ESTEP(S, 0, NFRESH, IFLAG)
        CHECKED = true;
        if (S.IERR != ierr::OK) return Next::done;
        if (IFLAG == iflag::EXCLUDE) return Next::exclude;
        if (IFLAG == iflag::FRESH) return Next::fresh;
        if (IFLAG == iflag::REDISTRIBUTE) return Next::check;  // 14. a redistribution is needed
        if (IFLAG == iflag::MOVED && S.NB > NLAM) {
            // 15. The potentials moved: repeat.
            NLAM = NLAM + 1;
            for (int J = 1; J <= S.NS; ++J) if (S.KB(J) == kb::PARTNER) S.KB(J) = kb::ORDINARY;
            continue;
        }
        // 16. Settled at once: done; after repeats, check the targets.
        return NLAM == 0 ? Next::done : Next::check;
    }
}

// Step 12: a base species the populations force to zero is excluded; the others
// are freed for the basis to be chosen again.
void exclude(STATE& S)
{
    if (S.MONLEV >= 2) WRITE(*S.IO, S.MONOUT, "(/' Populations require exclusion of:')");
    for (int J = 1; J <= S.NS; ++J) {
        if (S.KB(J) == kb::EXCLUDED) {
            if (S.MONLEV >= 2) WRITE(*S.IO, S.MONOUT, "(5X,A)", FLIST().a(S.SNAME(J)));
        } else {
            S.KB(J) = kb::ORDINARY;
        }
    }
}

// Step 17, the redistribution check: targets from the current potentials.  True when
// there are targets and they or the phase mols changed since the last check (a
// repeat with the same targets and the same phase mols changes nothing).
bool targets_changed(STATE& S, arr1<double, MAXS>& XOLD, arr1<double, MAXP>& PMOLD)
{
    int CHG = 0;
    int ANY = 0;
    for (int J = 1; J <= S.NS; ++J) {
        if (S.KB(J) == kb::PARTNER) S.KB(J) = kb::TARGET;
        if (S.KB(J) == kb::TARGET) {
            ANY = 1;
            double T = -S.G(J);
            for (int K = 1; K <= S.NB; ++K) T = T + S.N(S.IB(K), J) * S.LAMDA(K);
            S.X(J) = EXPG(T);
            if (S.X(J) >= 1.0) S.X(J) = 1.0;
            if (S.X(J) != XOLD(J)) CHG = 1;
            XOLD(J) = S.X(J);
        }
    }
    for (int M = 1; M <= S.NP; ++M) {
        if (S.PMOLS(M) != PMOLD(M)) CHG = 1;
        PMOLD(M) = S.PMOLS(M);
    }
    return ANY != 0 && CHG != 0;
}

// Step 18: redistribute towards the targets.
void redistribute(STATE& S)
{
    if (S.MONLEV >= 2) {
        WRITE(*S.IO, S.MONOUT, "(/' Redistribution:')");
        for (int J = 1; J <= S.NS; ++J) {
            if (S.KB(J) == kb::TARGET)
                WRITE(*S.IO, S.MONOUT, "('   Target mol fraction =',E12.5, ' for ',A8)",
                      FLIST().r(S.X(J)).a(S.SNAME(J)));
        }
    }
    SIMP2(S);
}

// Step 19: after a redistribution the working codes go; without one, partners stay.
void settle(STATE& S, int NRED)
{
    if (NRED != 0) {
        for (int J = 1; J <= S.NS; ++J)
            if (S.KB(J) == kb::TARGET || S.KB(J) == kb::PARTNER) S.KB(J) = kb::ORDINARY;
    }
    S.IERR = ierr::OK;
}

// Steps 9-19 on the basis of steps 3-8.  True when a base species was excluded and
// the basis must be chosen again (step 12, back to step 3); false when done or
// failed (IERR).
bool refine(STATE& S, arr1<double, MAXS>& XOLD, arr1<double, MAXP>& PMOLD, bool& CHECKED)
{
    int NRED = 0;  // redistributions since the last SIMP1
    for (;;) {
        // 9. No fresh-base exchanges yet.
        int NFRESH = 0;
        Next N = Next::done;
        for (;;) {
            // 10. The distribution, its potentials; 13. a better base species is
            //     exchanged in, and again from step 10.
            ESTDIS(S);
            N = potentials(S, NFRESH, CHECKED);
            if (S.IERR != ierr::OK) return false;
            if (N != Next::fresh) break;
            NFRESH = NFRESH + 1;
            FRESHB(S);
            if (S.IERR != ierr::OK) return false;
        }
        if (N == Next::exclude) {
            exclude(S);
            return true;
        }
        // 17. At most NB redistributions; 18. then from step 9 again.
        if (N == Next::check && S.NB > NRED) {
            NRED = NRED + 1;
            if (targets_changed(S, XOLD, PMOLD)) {
                redistribute(S);
                if (S.IERR != ierr::OK) return false;
                continue;
            }
        }
        settle(S, NRED);
        return false;
    }
}

}  // namespace

// IERR: 0 done; otherwise the code of the failing step (SIMP1 1 or 3; CONDIT 1;
// ESTEP 4 or 1; FRESHB 1; SIMP2 1).
void INITEQ(STATE& S)
{
    arr1<double, MAXS> XOLD{};   // targets at the previous redistribution check
    arr1<double, MAXP> PMOLD{};  // phase mols at the previous redistribution check
    bool CHECKED = false;        // ESTEP's memo has compared the atom numbers

    // 1. Entry.
    if (S.MONLEV >= 2) WRITE(*S.IO, S.MONOUT, "(/' Initialization:')");
    // 2. No fractions, no targets, every species free to enter.
    for (int J = 1; J <= S.NS; ++J) {
        S.X(J) = 0.0;
        XOLD(J) = 0.0;
        S.KB(J) = kb::ORDINARY;
    }
    // 3.-19.
    for (;;) {
        first_basis(S, PMOLD);
        if (S.IERR != ierr::OK) return;
        if (!refine(S, XOLD, PMOLD, CHECKED)) return;
    }
}

}  // namespace engine
