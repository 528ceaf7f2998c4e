// state.h: the problem state, the one record that the engine routines share and the
// set-up dialogue, the species properties and the report read and write.
//
// Arrays are fixed-size and indexed from 1.  Species are numbered consecutively
// phase by phase: the species of phase m are first(m)..last(m), built by summing
// NSP over the phases in order.  Every routine takes the record first, as STATE& S.
#pragma once
#include "common/arr.h"
#include "common/channel.h"
#include "common/text.h"
#include "solver/state/filetab.h"
#include "solver/state/codes.h"
#include "solver/state/limits.h"
#include "solver/state/memory.h"

namespace engine {

using common::arr1;
using common::arr2;
using common::NAME8;
using common::SYM2;

// The composition that an evaluation leaves: the mols and fractions of every
// species and phase, the basis with its element potentials and conditioning, and the
// molal mass of the mixture.  A base of the problem state, so that a run's
// composition is kept and put back as one unit (the frozen composition of the last
// run), whatever fields it gains.
struct COMPOSITION {
    arr1<double, MAXP> PMOLS{};          // mol in phase m; exactly 0 when absent
    arr1<double, MAXP> PWM{};            // molal mass of phase m, g/mol; 0 when absent
    arr1<double, MAXS> X{};              // mol fraction of j within its phase
    arr1<double, MAXS + MAXA> MOLS{};    // mol of j; NS+1..NS+NA: simplex artificials
    arr1<int, MAXS + MAXA> KB{};         // basis status: 0 ordinary, 1 base, 4 excluded;
                                         // 2, 3, 5, 7 working codes of the estimate
    arr1<double, MAXS> XMIX{};           // mol fraction of j in the whole mixture
    arr1<double, MAXS> YMASS{};          // mass fraction of j in the whole mixture
    int NB = 0;                          // independent atoms
    arr1<int, MAXA> IB{};                // atom index of independent atom k (dependent ones after NB)
    arr1<int, MAXA> JB{};                // base species of independent atom k
    arr1<double, MAXA> LAMDA{};          // element potential of independent atom k
    arr1<double, MAXA> PC{};             // conditioned populations
    arr2<double, MAXA, MAXA> C{};        // conditioning matrix: inverse of the base atom matrix
    double WM = 0.0;                     // molal mass of the mixture, g/mol
};

struct STATE : COMPOSITION {
    // --- problem size (set-up dialogue) ---
    int NA = 0;                          // atom kinds, 1..MAXA
    int NP = 0;                          // phases, 1..MAXP
    int NS = 0;                          // species, 1..MAXS

    // --- per atom i ---
    arr1<SYM2, MAXA> ANAME{};            // atom symbol ("H", "Na", "e-")
    arr1<double, MAXA> A{};              // population: mols of i atoms in the system

    // --- per phase m ---
    arr1<int, MAXP> NSP{};               // species in phase m

    // --- per species j ---
    arr1<NAME8, MAXS> SNAME{};           // species name
    arr1<int, MAXS> MPH{};               // phase of species j
    arr1<int, MAXS> IFILE{};             // index in the loaded file; -1 typed gas, -2 typed condensed
    arr1<int, MAXS> ILOW{};              // tabulated grid range of a file species (0 when typed)
    arr1<int, MAXS> IHIGH{};
    arr2<int, MAXA, MAXS> N{};           // atoms of i in a molecule of j (may be negative)
    arr1<double, MAXS> DENS{};           // density, g/cm3; exactly 0 for a gas
    arr1<double, MAXS> WMOL{};           // molal mass, g/mol
    arr1<double, MAXS> HFORM{};          // enthalpy of formation at 298.15 K, kcal/mol
    arr1<double, MAXS> DHSP{};           // H - H(298.15 K) at T, kcal/mol
    arr1<double, MAXS> HSP{};            // molar enthalpy at T and 1 atm, kcal/mol
    arr1<double, MAXS> SSP{};            // molar entropy at T and 1 atm, cal/(mol K)
    arr1<double, MAXS> G{};              // g/RT at T and P, pressure term included

    // --- the simplex procedures of the estimate ---
    arr1<double, MAXA> SLAMDA{};         // simplex multipliers of SIMP1/SIMP2

    // --- work matrix: an n x n system in 1..n, right-hand side in column MAXM+1 ---
    arr2<double, MAXM, MAXM + 1> AMAT{};

    // --- mixture state ---
    double T = 0.0;                      // K
    double P = 0.0;                      // Pa
    double V = 0.0;                      // m3/kg
    double U = 0.0;                      // J/kg
    double H = 0.0;                      // J/kg
    double S = 0.0;                      // J/(kg K)
    double CSOUND = 0.0;                 // isentropic sound speed, m/s; 0 = none
    int KSOUND = 0;                      // 1 when the sound speed is wanted

    // --- control ---
    int IERR = 0;                        // 0 success; codes listed with each routine
    int NPASS = 0;                       // element-potential passes of this evaluation
    int NTPIT = 0;                       // (T,P) iterations of this run
    int NEQIT = 0;                       // element-potential passes of this run
    int KFROZ = 0;                       // 0 equilibrium; 1 frozen mols given; 2 frozen ready
    common::Channels* IO = nullptr;      // the program's channels: the monitor output, and the
                                         // console on which a typed species' values are asked
    int MONOUT = common::IUCON;          // channel of the monitor output
    int MONLEV = 0;                      // monitor level 0..4

    // --- the run chosen in the dialogue ---
    int MODEI = 1;                       // pair held fixed: 1 T,P .. 9 V,S; 11 table of cases

    // --- the loaded species table, read by the species properties ---
    const thermo::FILETAB* FT = nullptr;

    // --- the engine's memory from one call to the next ---
    MEMORY KEEP{};
};

// Bounds of the species of phase M: first(M) and last(M).
inline int FIRSTJ(const STATE& S, int M)
{
    int J = 1;
    for (int L = 1; L < M; ++L) J += S.NSP(L);
    return J;
}
inline int LASTJ(const STATE& S, int M) { return FIRSTJ(S, M) + S.NSP(M) - 1; }

}  // namespace engine
