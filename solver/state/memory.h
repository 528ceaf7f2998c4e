// memory.h: the engine's memory, the values its routines keep from one call to the
// next.  It is a part of the problem state (STATE::KEEP), so that it lives exactly as
// long as the state: from the start of the program across all the runs of a session,
// never reset between runs.  A fresh state has a fresh memory, with the values the
// routines start from; two states solve two problems side by side without meeting.
#pragma once
#include <cstdint>

#include "common/arr.h"
#include "solver/state/limits.h"

namespace engine {

using common::arr1;
using common::arr2;

// The variables of the element-potential iteration EQUIL, kept from one pass to the
// next and from one call to the next (the directions and the last changes).
struct EQVARS {
    arr1<double, MAXP> Z{};           // mol-fraction sum of each phase
    arr1<int, MAXP> ACTIVE{};         // 1 the phase takes part (present or appearing)
    double W = 0.0;                   // dual function
    double WLAST = 0.0;               // W of the last pass that passed the control
    arr1<double, MAXA> PERR{};        // population errors, dW/dLAMDA
    arr1<double, MAXA> HC{};          // conditioned population errors
    arr2<double, MAXA, MAXP> DPH{};   // sum over phase m of N(IB(k),j) X(j)
    arr2<double, MAXA, MAXP> DCPH{};  // sum over phase m of NC(k,j) X(j)
    arr2<double, MAXA, MAXA> QC{};    // sum of NC(k,j) N(IB(l),j) M(j)
    double ZERR = 0.0;                // largest mol-fraction-sum error
    double RERR = 0.0;                // largest relative population error
    double CERR = 0.0;                // largest relative conditioned error
    double TOLR = 0.0;                // switch tolerance of the phase-mol step
    int KMODE = 3;                    // 1 descent in W, 2 Newton in LAMDA, 3 full Newton
    int NMODE = 0;                    // passes since the last change of step kind
    int NMIN = 0;                     // passes due before a switch by the error tests
    int NHALF = 0;                    // consecutive halvings after a W overshoot
    int NPHSTP = 0;                   // consecutive phase-mol steps
    double FDW = 1.0;                 // damping of the descent step
    double FDY = 1.0;                 // damping of the phase-mol step
    arr1<double, MAXA> FDIR{};        // unit descent direction of the last descent step
    double DWDS = 0.0;                // slope of W along FDIR at its start (negative)
    double QHSOB2 = 0.0;              // curvature of W along FDIR
    double DS = 0.0;                  // length of the last descent step
    arr1<double, MAXA> DLAM{};        // LAMDA change of the last mode-1 or mode-2 step
    // Phase-mol steps.
    arr2<double, MAXA, MAXP> E{};     // LAMDA change per unit mols of phase m
    arr1<double, MAXP> GRAD{};        // slope Z(m) - 1 of W*
    arr1<double, MAXP> R{};           // unit ascent direction in phase-mol space
    double DYDS = 0.0;                // length of the W* slope vector
    double DYDSN = 0.0;               // slope along the previous R at the new point
    double DY2DS2 = 0.0;              // curvature of W* along R
    double DSP = 0.0;                 // step length along R after the limits
    double DSP0 = 0.0;                // ... and before them
    double PMMAX = 0.0;               // largest phase mols
    arr1<double, MAXP> DPM{};         // phase-mol change of the last step
    arr1<double, MAXA> DLAMP{};       // LAMDA change that went with it
    double DLX = 0.0;                 // largest |DLAMP| of the step
    arr1<int, MAXP> IPRES{};          // presence of each phase after the step
    int NOCONV = 0;                   // 1 some phase mols not yet converged
    int NEWBAS = 0;                   // 1 a phase appeared or vanished
    arr1<int, MAXP> LPH{};            // phases of the full Newton step
    int NPA = 0;                      // their number
    int NTOT = 0;                     // order NB + NPA of its system
};

// FJBZ's memo of values it would compute again bit for bit.  The conditioned atom
// number of species j in basis row L depends only on the atom numbers N, the
// independent atoms IB(1..NB) and the row C(L,1..NB), which stay the same over the
// repeats of the estimate and, in a sweep, from one case to the next.  A memo row
// keeps the key it was computed with, the species whose number is not 0 and their
// numbers.  The logarithm of the same argument is the same number, so the last
// argument of each species' logarithm is kept with its value.  And the atom numbers
// N(IB(k), j) of its species as reals, in their order, for the sums of the
// potentials.
struct CandidateRow {
    int nb = 0;                         // the key (0: nothing kept): NB, IB(k) ...
    arr1<int, MAXA> ib;
    arr1<double, MAXA> c;               // ... and C(L, k), bit for bit ...
    std::uint64_t hash = 0;             // ... and a hash of them
    std::uint32_t used;                 // when it was used last
    int count;                          // the species with a number not 0: how many ...
    arr1<int, MAXS> js;                 // ... which, in order ...
    alignas(16) arr1<double, MAXS> sum; // ... their conditioned atom numbers ...
    alignas(16) arr1<double, MAXS> arg; // ... the last argument of each one's logarithm
    alignas(16) arr1<double, MAXS> lnarg;  // (NaN: none) and its logarithm ...
    // ... and N(IB(k), j) of the I-th species at [k-1][I-1], pairs of species side by
    // side (an odd count padded with a species of 0 everywhere, the last one again).
    alignas(16) double rt[MAXA][MAXS];
};

// The rows of FJBZ's memo, kept for whichever basis row they were computed for: a
// sweep's estimates go from a first basis to fresh ones and back, and their
// conditioning rows recur (a methane-air table has about 20 of them).
constexpr int NCROWS = 12;
struct CandidateMemo {
    arr2<int, MAXA, MAXS> n;            // the atom numbers of the values kept
    int ns = 0;                         // ... of that many species
    std::uint32_t ngen = 0;             // ... counted up at each change of them
    int tnb = 0;                        // the independent atoms of the table (0: none) ...
    arr1<int, MAXA> tib;
    arr2<double, MAXA, MAXS> tn;        // ... and N(IB(k), j) as reals, at (k, j)
    CandidateRow rows[NCROWS];
    arr1<int, MAXA> last{};             // per basis row L: the memo row it used last
    std::uint32_t clock = 0;            // the uses of the memo rows, counted
};

// ESTEP's memo of its system.  The coefficients of the element-potential equations
// depend only on the atom numbers, the independent atoms and, for each row, the
// species of its equation and its partner, which in a sweep recur from one
// estimate to the next while the right-hand sides change.  What the elimination does
// to a right-hand side depends on the coefficients alone (the row scales, the
// exchanges, the factors, the triangle left for the substitution), so it is kept
// with the key of the coefficients; and the last right-hand side with its solution.
struct SystemEntry {
    int nb = 0;                         // the key (0: nothing kept): NB, IB ...
    arr1<int, MAXA> ib;
    arr1<int, MAXA> j;                  // ... and each row's species and partner (0 none)
    arr1<int, MAXA> z;
    std::uint32_t used;                 // when it was used last
    arr2<double, MAXA, MAXA> rs;        // step of column K: row scales at (i, K) ...
    arr1<int, MAXA> ip;                 // ... the row exchanged with row K ...
    arr2<double, MAXA, MAXA> f;         // ... the factors at (i, K) ...
    arr2<int, MAXA, MAXA> sub;          // ... 1 where row i is eliminated
    arr2<double, MAXA, MAXA> w;         // the triangle of the substitution
    bool solved = false;                // a right-hand side and its solution kept
    arr1<double, MAXA> v;
    arr1<double, MAXA> x;
};

// The systems of several sets of coefficients (an estimate goes from its first basis
// to fresh ones and back, and a partner comes and goes), and the logarithm of each
// species' last mol fraction in a normal equation or the property sums.
constexpr int NSYSTEMS = 4;
struct SystemMemo {
    SystemEntry e[NSYSTEMS];
    int last = 0;                       // the one used last
    std::uint32_t clock = 0;            // the uses, counted
    std::uint32_t logged = 0;           // bit j-1 set when lx(j) is kept ...
    arr1<double, MAXS> lx;              // ... the mol fraction ...
    arr1<double, MAXS> lnx;             // ... and its logarithm
};

// SIMP1's memo of its first stage.  The feasibility stage reads only the atom
// numbers, the populations and the species barred from the basis (its costs are
// the signs of the artificial mols, never the g/RT values), so every estimate of one
// problem repeats it exactly; the stage's end state is kept with the values it was
// computed from.
struct SimplexMemo {
    bool kept = false;                  // a stage is kept
    int na, ns;                         // the key: atom kinds and species ...
    arr2<int, MAXA, MAXS> n;            // ... atom numbers ...
    arr1<double, MAXA> a;               // ... populations ...
    arr1<int, MAXS> kb;                 // ... and basis codes at the start
    int nb;                             // the end state: NBX ...
    arr1<int, MAXA> ib;                 // ... IBX, JBX, KBX and the mols ...
    arr1<int, MAXA> jb;
    arr1<int, MAXS + MAXA> kbx;
    arr1<double, MAXS + MAXA> mols;
    arr1<double, MAXA> slamda;          // ... the multipliers and the work matrix's
    arr2<double, MAXA, MAXA> amat;      // ... first NA rows and columns ...
    bool rhsset;                        // ... and, when the stage wrote it, its
    arr1<double, MAXA> rhs;             // right-hand side column
    // The atom counts N(IBX(m), j) of the second stage's species as reals, at (j, m):
    // they depend only on the end state and the atom numbers.
    alignas(16) arr2<double, MAXS + MAXA, MAXA> nc;
    // The second stage's first basis is the kept end state, so its first direction
    // depends only on the species that enters, which in a sweep is mostly the same
    // from one estimate to the next: it is kept with that species (jin1 0: none), as
    // the solver leaves the work matrix's first nb rows and columns.
    int jin1 = 0;
    arr1<double, MAXA> v1;
    arr2<double, MAXA, MAXA> amat1;
};

// SIMP2's memo of the multipliers of its first pass.  Its first basis is that of the
// artificial variables, whose columns are the conditioning and whose costs the
// signs of the populations, so that its first system repeats from call to call; the
// system is kept with its solution and the work matrix as the solver leaves it.
struct RedistMemo {
    int nb = 0;                         // the key (0: nothing kept): the order ...
    arr2<double, MAXA, MAXA> a;         // ... the matrix, bit for bit ...
    arr1<double, MAXA> b;               // ... and the right-hand side
    arr1<double, MAXA> x;               // the solution
    arr2<double, MAXA, MAXA> amat;      // the work matrix's first NB rows and columns
};

// The memo of the conditioning of the estimate's bases.  C and PC depend only on
// the base species' atom numbers N(IB(l), JB(k)) and the populations A(IB(l)); a
// conditioning is kept with them, and the work matrix as the conditioning leaves it
// (two of them: an estimate often goes from its first basis to a fresh one and back).
struct ConditMemo {
    bool kept = false;                  // a conditioning is kept
    int nb;                             // the key: NB, IB, JB ...
    arr1<int, MAXA> ib;
    arr1<int, MAXA> jb;
    arr2<int, MAXA, MAXA> bm;           // ... N(IB(l), JB(k)) at (k, l) ...
    arr1<double, MAXA> a;               // ... and A(IB(l))
    arr2<double, MAXA, MAXA> c;         // the values: C, PC, ...
    arr1<double, MAXA> pc;
    arr2<double, MAXA, MAXA> amat;      // ... and the work matrix's first NB rows and
    arr1<double, MAXA> rhs;             // columns and right-hand side column
};

// EQUIL's memo of the conditioned atom numbers CN(k,j) = sum over l of N(IB(l),j)
// C(k,l) and of the atom numbers of the basis atoms as reals, NI(k,j) = N(IB(k),j).
// They depend only on the basis (IB and C) and the atom numbers, which most passes
// and, in a sweep or the restarts of a flame, most calls leave as they are; kept
// with the basis and the atom numbers they were formed for.  The columns start on
// 16 bytes, and an odd NB has a row NB+1 of zeros (for pairs of atoms), an odd NS a
// row NS+1 of zeros in the transposed NI (for pairs of species).
struct EquilMemo {
    int nb = -1;                        // the key (-1: nothing kept): NB, NS ...
    int ns;
    arr1<int, MAXA> ib;                 // ... IB ...
    alignas(16) arr2<double, MAXA, MAXA> c;  // ... C, bit for bit ...
    arr2<int, MAXA, MAXS> n;            // ... and the atom numbers N of species 1..NS
    std::uint32_t ngen = 0;             // n is FJBZ's memo's n of this count (0: not known)
    alignas(16) arr2<double, MAXA, MAXS> cn; // the values: CN ...
    alignas(16) arr2<double, MAXA, MAXS> ni; // ... NI ...
    alignas(16) arr2<double, MAXS, MAXA> nit; // ... and NI transposed, NI(k,j) at (j, k)
};

// The species properties' pressure term of a gas entropy, R ln(P/1 atm), with the P
// it was computed for: the evaluations of a sweep at one pressure share it.
struct PressureMemo {
    bool kept = false;                  // a term is kept ...
    std::uint64_t p;                    // ... for the pressure of these bits
    double rlnp;
};

// The memos of the estimate and the iteration.  A memo holds values that the engine would compute
// again bit for bit, each with the values it was computed from, and is read only
// where these are the same: it never changes a result, and it is no part of the
// state's value.  So a copy of a state starts with empty memos and a state assigned
// another keeps its own (the copies of a state that a program makes do not copy
// them); only the flags that say what is kept are set, the values are written before
// they are read.
struct Memos {
    CandidateMemo candidates;           // FJBZ's
    SystemMemo system;                  // ESTEP's elimination
    SimplexMemo simplex;                // SIMP1's first stage
    RedistMemo redist;                  // SIMP2's first multipliers
    ConditMemo condit[2];               // the conditionings of two bases ...
    int conditlast = 0;                 // ... the one used last
    EquilMemo equil;                    // EQUIL's conditioned atom numbers
    PressureMemo pressure;              // the species properties' pressure term
    Memos() = default;
    Memos(const Memos&) {}
    Memos& operator=(const Memos&) { return *this; }
};

struct MEMORY {
    EQVARS EQ{};                      // EQUIL's iteration variables
    // EPROP: the state of the last evaluation that reached the property sums (the
    // restart test measures the distance from it; 0 before the first), and the mass
    // of the mixture from the last mass computation (a frozen composition reuses it).
    double TLAST = 0.0;               // K
    double PLAST = 0.0;               // Pa
    double WT = 0.0;                  // g
    // ESTEP: the last results of FJBZ, from call to call.
    int JBZ = 0;                      // partner species (0 = none) ...
    double BZ = 0.0;                  // ... and its conditioned atom number
    int JBS = 0;                      // fresh base species (0 = none)
    // FJBZ: conditioned atom number of the last fresh base it chose, in any call (its
    // monitor line prints it also when this call chose none).
    double BS = 0.0;
    Memos memo;                       // the memos of the estimate
};

}  // namespace engine
