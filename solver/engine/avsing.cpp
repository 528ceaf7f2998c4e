// avsing.cpp: AVSING, the guard against an all-zero row of the Newton systems.
//
// Row k of the systems that EQUIL solves is the conditioned population equation of
// independent atom k: its coefficients are sums over species of mols times atom
// numbers.  When base species JB(k) and every species that carries conditioned atom
// k have no mols (their phase is empty), the row is identically zero and the solve
// would fail.  Replacing the row by the atoms of the base species asks instead that
// the element potentials move so that ln X(JB(k)) changes by the row's right-hand
// side, which keeps the system regular without changing the other equations.
#include "common/format.h"
#include "solver/engine/avsing.h"

namespace engine {

namespace {

// The rows of AMAT that are zero replaced, from the first (kept out of line: the
// monitor line's list takes a large frame, which the test before it does not need).
[[gnu::noinline]] void replace_zero_rows(STATE& S, int NN)
{
    for (int K = 1; K <= S.NB; ++K) {
        bool ZERO = true;  // is every coefficient of row K exactly 0?
        for (int C = 1; C <= NN; ++C)
            if (S.AMAT(K, C) != 0.0) { ZERO = false; break; }
        if (!ZERO) continue;
        const int J = S.JB(K);
        for (int L = 1; L <= S.NB; ++L) S.AMAT(K, L) = S.N(S.IB(L), J);
        for (int L = S.NB + 1; L <= NN; ++L) S.AMAT(K, L) = 0.0;
        if (S.MONLEV >= 3)
            common::WRITE(*S.IO, S.MONOUT, "(' Avoiding singularity for base ',A)",
                          common::FLIST().a(S.SNAME(J)));
    }
}

}  // namespace

void AVSING(STATE& S, int NN)
{
    // A row whose diagonal coefficient is not 0 is not zero (the diagonal of row k
    // holds the terms of k's own base species); when that holds for every row, as it
    // nearly always does, there is nothing to replace.
    if (NN >= S.NB) {
        bool DIAG0 = false;
        for (int K = 1; K <= S.NB; ++K) DIAG0 |= S.AMAT(K, K) == 0.0;
        if (!DIAG0) return;
    }
    replace_zero_rows(S, NN);
}

}  // namespace engine
