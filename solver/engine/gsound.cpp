// gsound.cpp: GSOUND, the isentropic sound speed of the mixture, and PSOUND, its line.
//
// The sound speed is c = sqrt((dP/drho) at constant S).  With S and V known as
// functions of T and P, the isentropic change of T with P is
//     (dT/dP)_S = -(dS/dP)_T / (dS/dT)_P
// and so
//     (dV/dP)_S = (dV/dT)_P (dT/dP)_S + (dV/dP)_T,   (drho/dP)_S = -(dV/dP)_S / V^2.
// The four partial derivatives come from central differences at T and P 0.5 % above
// and below the solution.  Each evaluation iterates from the current composition, so
// an equilibrium run gets the equilibrium sound speed and a frozen run (whose
// composition never moves) the frozen one.
#include <cmath>

#include "common/format.h"
#include "solver/engine/engine.h"

namespace engine {

using common::FLIST;
using common::WRITE;

// GSOUND: CSOUND in m/s, or 0 when the speed is not wanted (KSOUND = 0) or cannot be
// had (an evaluation failed, a derivative vanished, the mixture is not stable).  The
// mixture state is kept; the composition is left at (T, 0.995 P).
void GSOUND(STATE& S)
{
    // 1. Not wanted.
    if (S.KSOUND == 0) {
        S.CSOUND = 0.0;
        return;
    }
    // 2.
    const double V0 = S.V;
    double V1 = 0.0, U1 = 0.0, H1 = 0.0, S1 = 0.0, W1 = 0.0;
    double V2 = 0.0, U2 = 0.0, H2 = 0.0, S2 = 0.0, W2 = 0.0;

    // 3-4. Derivatives at constant P.
    const double T1 = (double)1.005f * S.T, T2 = (double)0.995f * S.T;
    EPROP(S, emode::ITERATE, T1, S.P, V1, U1, H1, S1, W1);
    if (S.IERR != ierr::OK) { S.CSOUND = 0.0; return; }
    EPROP(S, emode::ITERATE, T2, S.P, V2, U2, H2, S2, W2);
    if (S.IERR != ierr::OK) { S.CSOUND = 0.0; return; }
    const double DSDT = (S1 - S2) / (T1 - T2);
    if (DSDT == 0.0) { S.CSOUND = 0.0; return; }
    const double DVDT = (V1 - V2) / (T1 - T2);
    if (S.MONLEV >= 2)
        WRITE(*S.IO, S.MONOUT, "(' GSOUND: DSDT =',1PE12.4,'  DVDT =',E12.4)", FLIST().r(DSDT).r(DVDT));

    // 5-6. Derivatives at constant T.
    const double P1 = (double)1.005f * S.P, P2 = (double)0.995f * S.P;
    EPROP(S, emode::ITERATE, S.T, P1, V1, U1, H1, S1, W1);
    if (S.IERR != ierr::OK) { S.CSOUND = 0.0; return; }
    EPROP(S, emode::ITERATE, S.T, P2, V2, U2, H2, S2, W2);
    if (S.IERR != ierr::OK) { S.CSOUND = 0.0; return; }
    const double DSDP = (S1 - S2) / (P1 - P2);
    const double DVDP = (V1 - V2) / (P1 - P2);
    if (S.MONLEV >= 2)
        WRITE(*S.IO, S.MONOUT, "('         DSDP =',1PE12.4,'  DVDP =',E12.4)", FLIST().r(DSDP).r(DVDP));

    // 7. Along the isentrope.
    const double DTDPS = -DSDP / DSDT;
    const double DVDPS = DVDT * DTDPS + DVDP;
    if (DVDPS == 0.0) { S.CSOUND = 0.0; return; }

    // 8-9. Density derivative and the speed; a density that does not rise with
    // pressure gives no speed.
    const double DRDPS = -DVDPS / (V0 * V0);
    if (S.MONLEV >= 2)
        WRITE(*S.IO, S.MONOUT, "('  DTDPS =',1PE12.4,'  DVDPS =',E12.4, '  DRDPS =',E12.4)",
              FLIST().r(DTDPS).r(DVDPS).r(DRDPS));
    S.CSOUND = DRDPS > 0.0 ? std::sqrt(1.0 / DRDPS) : 0.0;
}

// PSOUND: the sound-speed line on UNIT; an unavailable speed (CSOUND = 0) is given
// as 1.0E20, which overflows the field and shows as asterisks.
void PSOUND(common::Channels& io, const STATE& S, int UNIT)
{
    const double C = S.CSOUND == 0.0 ? 1.0E20 : S.CSOUND;
    WRITE(io, UNIT, "(/' Sound speed (isentropic) = ',F7.1,' m/s')", FLIST().r(C));
}

}  // namespace engine
