// twophase.h: the state where a condensed phase of the mixture's own composition
// and its vapour coexist, with T, P or both among the unknowns.
//
// Where a condensed phase has the composition of the whole mixture (liquid alumina
// from stoichiometric aluminium and oxygen), it turns into gas at one temperature for
// each pressure, as a pure substance boils: at fixed P the enthalpy leaps there, at
// fixed T the volume leaps at one pressure.  A state of the pair that lies inside the
// leap holds both phases on that boiling line, and no search of equilibria at given T
// and P can reach it.  It is found instead by one Newton system whose unknowns are
// the element potentials, the mols of the phases present and the free T and/or P, and
// whose equations are the equilibrium's and the specified values.
#pragma once
#include "solver/state/state.h"

namespace batch {

// Where the Newton iteration starts: element potentials by atom, the phases taken as
// present with their mols, and T and P (the free ones are starting values).
struct TwoPhaseStart {
    double lam[engine::MAXA + 1] = {};
    bool present[engine::MAXP + 1] = {};
    double mols[engine::MAXP + 1] = {};
    double T = 0.0, P = 0.0;
};

// What is free and what is specified: freeT and/or freeP, and as many equations
// y[k] = ys[k] (y one of 'V', 'U', 'H', 'S') as there are free variables.
struct TwoPhaseSpec {
    bool freeT = false, freeP = false;
    char y[2] = {'H', 'V'};
    double ys[2] = {0.0, 0.0};
};

// Solve the system from x0 for the atoms and phases of base (its species table and
// populations).  On success s holds the state (composition, T, P, V, U, H, S, WM and
// the element potentials as a basis of every atom) and the result met the engine's
// final tests: atom populations to SMALL of the largest, mol-fraction sums of the
// present phases to 1.0E-10, no absent phase with a sum above 1 + 1.0E-10; and the
// specified values to 1.0E-10 of their scale, with the last step of T below 1.0E-6 K
// and of P below 1.0E-9 of P.  It fails when a phase's mols would have to fall to
// nothing (the state is not on the boiling line) or the iteration does not settle.
bool twophase_solve(const engine::STATE& base, const TwoPhaseStart& x0, const TwoPhaseSpec& sp,
                    engine::STATE& s);

}  // namespace batch
