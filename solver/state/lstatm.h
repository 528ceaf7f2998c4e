// lstatm.h: the listing of the atomic compositions of a run's species, which the
// set-up dialogue offers and the state iteration prints into its monitor.  It reads
// only the problem state, so it sits with it, below both users.
#pragma once
#include "solver/state/state.h"

namespace engine {

void LSTATM(common::Channels& io, const STATE& S, int UNIT);

}  // namespace engine
