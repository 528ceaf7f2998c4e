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
    for (int I = 1; I <= NB; ++I) {
        for (int K = 1; K <= NB; ++K) {
            S.AMAT(K, MAXM + 1) = (K == I) ? 1.0 : 0.0;
            for (int L = 1; L <= NB; ++L) S.AMAT(K, L) = S.N(S.IB(L), S.JB(K));
        }
        LSOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, MAXM + 1), NB, S.IERR);
        if (S.IERR != ierr::OK) return;  // singular basis: C incomplete, PC untouched
        for (int L = 1; L <= NB; ++L) S.C(I, L) = S.AMAT(L, MAXM + 1);
    }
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
