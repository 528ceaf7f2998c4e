// rebase.cpp: REBASE, a new basis when phases appear or vanish in the iteration.
//
// A base species in a vanished phase has no mols and cannot carry its atom; a
// phase that has come into being may hold better bases.  The simplex method of
// SIMP1, costing each species by G(j) - ln PMOLS of its phase, picks the basis of
// the phases present.  It is taken only when it has as many independent atoms as
// the current one (the iteration's unknowns must not change in number); then the
// conditioning follows the new basis.  Element potentials and phase mols are kept.
#include "common/format.h"
#include "solver/engine/engine.h"

namespace engine {

void REBASE(STATE& S, const arr1<int, MAXP>& IPRES)
{
    // The candidate basis, in the layout of IB, JB, KB and NB.
    arr1<int, MAXA> IBR{};
    arr1<int, MAXA> JBR{};
    arr1<int, MAXS + MAXA> KBR{};
    int NBR = 0;

    // 1.
    if (S.MONLEV >= 3) common::WRITE(*S.IO, S.MONOUT, "(/' Rebasing:')");
    // 2. Species of absent phases, and excluded ones, may not enter the basis.
    for (int M = 1; M <= S.NP; ++M) {
        for (int J = FIRSTJ(S, M); J <= LASTJ(S, M); ++J) {
            if (IPRES(M) == 0)
                KBR(J) = kb::EXCLUDED;
            else
                KBR(J) = S.KB(J) == kb::EXCLUDED ? 4 : 0;
        }
    }
    // 3.
    SIMP1(S, IBR, JBR, KBR, NBR, 1);
    // 4. No basis, or one of another size: keep the old one.
    if (S.IERR != ierr::OK || NBR != S.NB) {
        S.IERR = ierr::SINGULAR;
        return;
    }
    // 5. Install the status: excluded species stay excluded; the species of a
    //    vanished phase become ordinary again and go on taking part.
    for (int J = 1; J <= S.NS; ++J) {
        if (KBR(J) != kb::EXCLUDED)
            S.KB(J) = KBR(J);
        else if (S.KB(J) != kb::EXCLUDED)
            S.KB(J) = kb::ORDINARY;
    }
    // 6. Only the independent atoms are copied; the dependent ones keep their order.
    S.NB = NBR;
    for (int K = 1; K <= S.NB; ++K) {
        S.JB(K) = JBR(K);
        S.IB(K) = IBR(K);
    }
    // 7. The conditioning of the new basis; its code is not examined.
    condit_kept(S);
    S.IERR = ierr::OK;
}

}  // namespace engine
