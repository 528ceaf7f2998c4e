// spprop.h: species properties at T and P from the tables (or typed in by hand).
#pragma once
#include "common/text.h"
#include "solver/state/state.h"

namespace thermo {

// DHSP, HSP, SSP and G of every run species at T (K) and P (Pa); the file tables
// are read through S.FT.
void SPPROP(engine::STATE& S, double T, double P);
// The same, and R ln(P/1 atm) (cal/(mol K)), the pressure term of a gas entropy it
// used, into RLNP.
void SPPROP(engine::STATE& S, double T, double P, double& RLNP);

// Ask the user for H - H(298.15 K) (kcal/mol) and S (cal/(mol K)) of a species at T.
void HANDPR(common::Channels& io, const common::NAME8& NAME, double T, double& DH, double& S);

}  // namespace thermo
