// avsing.h: the singular-row guard of the element-potential iteration.
#pragma once
#include "solver/state/state.h"

namespace engine {

// Before each linear solve of EQUIL: a row k = 1..NB of AMAT(1..NN) that is exactly
// zero (its base species has no mols, so nothing ties that element potential) is
// replaced by the atom composition of base species JB(k); AMAT(k,MAXM+1) is kept.
void AVSING(STATE& S, int NN);

}  // namespace engine
