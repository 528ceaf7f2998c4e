// condit.cpp: CONDIT, the conditioning of the population constraints for the
// current basis.
//
// C is the inverse of the base-species atom matrix Bm(l,k) = N(IB(l), JB(k)), so
// that in the conditioned constraints every base species carries exactly one
// conditioned atom of its own kind and none of the others.  PC = C A(IB) are then
// the mols the base species would hold if they carried the populations alone.
#include <cmath>

#include "common/fmax.h"
#include "common/format.h"
#include "solver/engine/engine.h"

namespace engine {

void CONDIT(STATE& S)
{
    const int NB = S.NB;
    // 1. Row i of C solves Bm^T c = e_i: row k of the system is base species JB(k).
    //    One elimination serves the NB right-hand sides (column i of E is e_i), each
    //    solution the same as that of its own solve.  The work matrix is left as
    //    the solve of e_NB leaves it, or that of e_1 when the basis is singular
    //    (which then the first solve finds: C and PC stay untouched).
    for (int K = 1; K <= NB; ++K)
        for (int L = 1; L <= NB; ++L) S.AMAT(K, L) = S.N(S.IB(L), S.JB(K));
    double E[MAXA * MAXA];
    for (int I = 1; I <= NB; ++I)
        for (int K = 1; K <= NB; ++K) E[(I - 1) * MAXA + (K - 1)] = (K == I) ? 1.0 : 0.0;
    if (NB >= 1) {  // no basis: nothing to solve
        LSOLVEM(MAXM, S.AMAT.data(), E, MAXA, NB, NB, S.IERR);
        const int LAST = S.IERR != ierr::OK ? 1 : NB;
        for (int K = 1; K <= NB; ++K) S.AMAT(K, MAXM + 1) = E[(LAST - 1) * MAXA + (K - 1)];
        if (S.IERR != ierr::OK) return;
    }
    for (int I = 1; I <= NB; ++I)
        for (int L = 1; L <= NB; ++L) S.C(I, L) = E[(I - 1) * MAXA + (L - 1)];
    // 2. Conditioned populations; a sum that cancels to rounding noise is exactly 0,
    //    which tells ESTEP that the base species cannot carry mols of its own.
    for (int K = 1; K <= NB; ++K) {
        double SUM = S.C(K, 1) * S.A(S.IB(1));
        double AMAX = std::fabs(SUM);
        for (int L = 2; L <= NB; ++L) {
            const double T = S.C(K, L) * S.A(S.IB(L));
            SUM = SUM + T;
            AMAX = common::FMAX(AMAX, std::fabs(T));
        }
        if (AMAX * SMALL > std::fabs(SUM)) SUM = 0.0;
        S.PC(K) = SUM;
    }
    // 3. Monitor.
    if (S.MONLEV >= 3) {
        common::WRITE(*S.IO, S.MONOUT, "(/' Conditioning matrix and', ' conditioned populations:')");
        for (int I = 1; I <= NB; ++I) {
            common::FLIST L;
            for (int K = 1; K <= NB; ++K) L.r(S.C(I, K));
            common::WRITE(*S.IO, S.MONOUT, "(' C:  ',6(1PE12.4))", L);
        }
        common::WRITE(*S.IO, S.MONOUT, "(' PC: ',6(1PE12.4))", common::FLIST().rs(&S.PC(1), NB));
    }
    // 4. Done.
    S.IERR = ierr::OK;
}

}  // namespace engine
