// engine.h: the routines of the equilibrium engine.  All report through S.IERR
// (0 success) and write their monitor lines on S.MONOUT at the levels S.MONLEV asks.
#pragma once
#include "solver/engine/expg.h"
#include "solver/state/state.h"

namespace engine {

// Numerical utilities.
// EXPG(X) (expg.h): exp(X), HUGE or 0 beyond +-ln(HUGE).
// Solve A x = B of order N (at most MAXM); A stored column-major with ND rows,
// destroyed; B in, solution out.  IERR 0 solved, 1 singular.
void LSOLVE(int ND, double* A, double* B, int N, int& IERR);
// The same for NRHS (at most MAXM) right-hand sides, column r of B at B + (r-1)*LDB,
// with one elimination of A; each solution is the one LSOLVE gives for its column
// alone.
void LSOLVEM(int ND, double* A, double* B, int LDB, int NRHS, int N, int& IERR);
// An elimination of LSOLVE kept, so that the same matrix is solved for another
// right-hand side without eliminating it again: each step's row scales, pivot row,
// factors and rows changed, and the matrix as the elimination leaves it (column J,
// 0-based, at A[J], its rows padded to an even number).  Orders 2 to LELIM::MAXN.
struct LELIM {
    static constexpr int MAXN = 5;
    int N = 0;                                  // order kept; 0 none
    int IP[MAXN];                               // step K's pivot row, at K-1 (0-based)
    alignas(16) double A[MAXN][MAXN + 1];
    alignas(16) double RS[MAXN][MAXN + 1];      // step K's row scales, at K-1
    alignas(16) double F[MAXN][MAXN + 1];       // and factors of the rows above the pivot
    alignas(16) double KEEP[MAXN][MAXN + 1];    // and masks of the rows changed (all bits
                                                // of a row set, or none)
};
// LSOLVE, its elimination kept in E (E.N = N) when it solves a system of order 2 to
// LELIM::MAXN; else E.N = 0.
void LSOLVE(int ND, double* A, double* B, int N, int& IERR, LELIM& E);
// LSOLVE of a matrix equal, bit for bit, to the one whose elimination E keeps (E.N =
// N >= 2), by that elimination: B solved and A left as LSOLVE leaves them; IERR 0.
void LRESOLVE(int ND, double* A, double* B, int N, const LELIM& E, int& IERR);

// Conditioning of the population constraints for the current basis.
void CONDIT(STATE& S);
// CONDIT, its results taken from the memo when they were computed for the same base
// atom numbers and populations (below monitor level 3, which shows its lines).
void condit_kept(STATE& S);

// The initial estimate and its parts.
void INITEQ(STATE& S);
// First basis by the simplex method into the given basis arrays (the problem
// state's own, or a candidate's); IMODE 0 costs by G, 1 by G - ln PMOLS.
void SIMP1(STATE& S, arr1<int, MAXA>& IBX, arr1<int, MAXA>& JBX,
           arr1<int, MAXS + MAXA>& KBX, int& NBX, int IMODE);
void SIMP2(STATE& S);
void ESTEP(STATE& S, int IREST, int NFIX, int& IFLAG);
// ESTEP of a fresh estimate (IREST 0); CHECKED: an earlier call of the same estimate
// has compared the atom numbers with its memo's (they do not change in between).
void estep_fresh(STATE& S, int NFIX, int& IFLAG, bool CHECKED);
// ESTEP's IFLAG, the outcome its monitor prints.
namespace iflag {
constexpr int SOLVED = 0;        // solved
constexpr int MOVED = 1;         // solved, some LAMDA moved by more than 0.1
constexpr int REDISTRIBUTE = 2;  // solved, a redistribution is needed
constexpr int FRESH = 3;         // a fresh base is wanted (KB = 7), nothing solved
constexpr int EXCLUDE = 4;       // a base species must be excluded (KB = 4), nothing solved
}  // namespace iflag
void FJBZ(STATE& S, int L, int& JBZ, double& BZ, int& JBS);
// ln X(J) of a species with X(J) > 0, as std::log gives it: from the memo of the
// logarithms of mol fractions (of the last normal equations of ESTEP and the last
// property sums of EPROP) when it holds the logarithm of this X(J).
double log_x(const STATE& S, int J);
void FRESHB(STATE& S);
void ESTDIS(STATE& S);

// The element-potential iteration and its rebasing.
void EQUIL(STATE& S);
// EQUIL; CHECKED: the estimate step of this evaluation (ESTEP, or INITEQ's) has
// compared the atom numbers with FJBZ's memo's, and they have not changed since.
void equil_checked(STATE& S, bool CHECKED);
// A new basis for the phases present (IPRES(m) != 0); IERR 1 leaves the old one.
void REBASE(STATE& S, const arr1<int, MAXP>& IPRES);

// Properties at given T and P: MODE 1 fresh estimate, 2 restart if near, 3 iterate
// from the current state.
namespace emode {
constexpr int FRESH = 1;    // a fresh initial estimate
constexpr int NEAR = 2;     // restart from the last solution if it is near, else fresh
constexpr int ITERATE = 3;  // iterate from the current state
}  // namespace emode
void EPROP(STATE& S, int MODE, double T, double P, double& V, double& U, double& H,
           double& SS, double& WM);

// State iteration for the pair MODEI; MODE1 is the EPROP mode of the first evaluation.
void SPROP(STATE& S, int MODE1);

// Isentropic sound speed into S.CSOUND, and its line on a channel.
void GSOUND(STATE& S);
void PSOUND(common::Channels& io, const STATE& S, int UNIT);

}  // namespace engine
