// sprop.cpp: SPROP, the state iteration for the pair of state variables a run holds
// fixed.  The equilibrium itself is only computed at given T and P (EPROP); SPROP
// finds the T and P at which the equilibrium mixture has the specified pair by a
// Newton iteration on (T, P):
//
//     one equation  (T,V) (T,S): P varies;  (P,V) (P,H) (P,S): T varies
//         dX = (Y - Yc) / (dY/dX)
//     two equations (V,U) (V,H) (V,S): T and P vary, Y = U, H or S
//         | dV/dT  dV/dP | |dT|   |V - Vc|
//         | dY/dT  dY/dP | |dP| = |Y - Yc|     solved by Cramer's rule
//
// with forward-difference derivatives.  A derivative costs a whole equilibrium
// evaluation, so it is recomputed only after a large change of its variable (more
// than 5 K in T, more than 1 % in P); near the solution the old derivatives steer
// the last steps.  A step is limited to 20 % of the current T and P, the two
// components scaled together so that the direction is kept.
//
// A derivative or determinant of exactly zero, or a step that is not a finite
// number, would send an infinite or undefined temperature or pressure into the
// property routines; the iteration has then broken down and ends with IERR = 1,
// which the run loop reports as a singularity.
#include <cmath>

#include "common/format.h"
#include "solver/engine/engine.h"
#include "solver/state/lstatm.h"

namespace engine {

using common::FLIST;
using common::WRITE;

namespace {

// The iteration of one SPROP call: the iterate, the last step, the values at the
// iterate and the derivatives by forward differences.  The derivatives belong to
// the call: every call starts with dT = dP = HUGE, so each one the step uses is
// computed before it.
struct ITERATE {
    double TI = 0.0, PI = 0.0;                     // the iterate, K and Pa
    double DT = HUGE, DP = HUGE;                   // the step that led to it
    double VC = 0.0, UC = 0.0, HC = 0.0, SC = 0.0; // V, U, H, S computed there
    double DVDT = 0.0, DUDT = 0.0, DHDT = 0.0, DSDT = 0.0;
    double DVDP = 0.0, DUDP = 0.0, DHDP = 0.0, DSDP = 0.0;
};

// One evaluation at (T, P).  A state that is not a finite number never reaches
// the property routines: the iteration has broken down.
void eval(STATE& S, int MODE, double T, double P, double& V, double& U, double& H,
          double& SS, double& WM)
{
    if (!std::isfinite(T) || !std::isfinite(P)) {
        S.IERR = ierr::SINGULAR;
        return;
    }
    EPROP(S, MODE, T, P, V, U, H, SS, WM);
}

// Step 11: at convergence the specified pair replaces the computed values exactly.
void keep_specified(const STATE& S, ITERATE& W)
{
    switch (S.MODEI) {
    case modei::TV: W.TI = S.T; W.VC = S.V; break;
    case modei::TS: W.TI = S.T; W.SC = S.S; break;
    case modei::PV: W.PI = S.P; W.VC = S.V; break;
    case modei::PH: W.PI = S.P; W.HC = S.H; break;
    case modei::PS: W.PI = S.P; W.SC = S.S; break;
    case modei::VU: W.VC = S.V; W.UC = S.U; break;
    case modei::VH: W.VC = S.V; W.HC = S.H; break;
    case modei::VS: W.VC = S.V; W.SC = S.S; break;
    default: break;
    }
}

// Steps 8-9: the T-derivatives after a T change of more than 5 K, the
// P-derivatives after a P change of more than 1 % of the current P (both always at
// first), for the pairs whose step needs them.  DELT is the T perturbation.
void derivatives(STATE& S, ITERATE& W, double DELT)
{
    double V1 = 0.0, U1 = 0.0, H1 = 0.0, S1 = 0.0, WM1 = 0.0;
    // 8.
    if (S.MODEI >= modei::PV && S.MODEI <= modei::VS && std::fabs(W.DT) > 5.0) {
        eval(S, emode::ITERATE, W.TI + DELT, W.PI, V1, U1, H1, S1, WM1);
        if (S.IERR != ierr::OK) return;
        S.NEQIT += S.NPASS;
        W.DVDT = (V1 - W.VC) / DELT;
        W.DUDT = (U1 - W.UC) / DELT;
        W.DHDT = (H1 - W.HC) / DELT;
        W.DSDT = (S1 - W.SC) / DELT;
        if (S.MONLEV >= 1)
            WRITE(*S.IO, S.MONOUT, "(' dV/dT,dU/dT,dH/dT,dS/dT =',4(1PE12.4))",
                  FLIST().r(W.DVDT).r(W.DUDT).r(W.DHDT).r(W.DSDT));
    }
    // 9.
    const bool PVARY = S.MODEI == modei::TV || S.MODEI == modei::TS ||
                       (S.MODEI >= modei::VU && S.MODEI <= modei::VS);
    if (PVARY && std::fabs(W.DP) > (double)0.01f * W.PI) {
        const double DELP = (double)0.02f * W.PI;
        eval(S, emode::ITERATE, W.TI, W.PI + DELP, V1, U1, H1, S1, WM1);
        if (S.IERR != ierr::OK) return;
        S.NEQIT += S.NPASS;
        W.DVDP = (V1 - W.VC) / DELP;
        W.DUDP = (U1 - W.UC) / DELP;
        W.DHDP = (H1 - W.HC) / DELP;
        W.DSDP = (S1 - W.SC) / DELP;
        if (S.MONLEV >= 1)
            WRITE(*S.IO, S.MONOUT, "(' dV/dP,dU/dP,dH/dP,dS/dP =',4(1PE12.4))",
                  FLIST().r(W.DVDP).r(W.DUDP).r(W.DHDP).r(W.DSDP));
    }
}

// Step 10: the Newton step (DT, DP).  A zero divisor is a breakdown, not an
// infinite step; so is a step that is not a finite number (IERR 1).
void newton_step(STATE& S, ITERATE& W)
{
    double DIV = 0.0;
    switch (S.MODEI) {
    case modei::TV: DIV = W.DVDP; break;
    case modei::TS: DIV = W.DSDP; break;
    case modei::PV: DIV = W.DVDT; break;
    case modei::PH: DIV = W.DHDT; break;
    case modei::PS: DIV = W.DSDT; break;
    case modei::VU: DIV = W.DVDT * W.DUDP - W.DUDT * W.DVDP; break;
    case modei::VH: DIV = W.DVDT * W.DHDP - W.DHDT * W.DVDP; break;
    case modei::VS: DIV = W.DVDT * W.DSDP - W.DSDT * W.DVDP; break;
    default:
        if (S.MONLEV >= 1) {
            WRITE(*S.IO, S.MONOUT, "(/' Program error in SPROP for MODEI =' ,I3)", FLIST().i(S.MODEI));
            WRITE(*S.IO, S.MONOUT, "(//' End of run monitor output'//)");
        }
        S.IERR = ierr::SINGULAR;
        return;
    }
    if (DIV == 0.0) {
        S.IERR = ierr::SINGULAR;
        return;
    }
    switch (S.MODEI) {
    case modei::TV: W.DP = (S.V - W.VC) / W.DVDP; W.DT = 0.0; break;
    case modei::TS: W.DP = (S.S - W.SC) / W.DSDP; W.DT = 0.0; break;
    case modei::PV: W.DT = (S.V - W.VC) / W.DVDT; W.DP = 0.0; break;
    case modei::PH: W.DT = (S.H - W.HC) / W.DHDT; W.DP = 0.0; break;
    case modei::PS: W.DT = (S.S - W.SC) / W.DSDT; W.DP = 0.0; break;
    default: {
        // Y is U, H or S; the determinant is DIV.
        const bool VU = S.MODEI == modei::VU, VH = S.MODEI == modei::VH;
        const double Y = VU ? S.U : VH ? S.H : S.S;
        const double YC = VU ? W.UC : VH ? W.HC : W.SC;
        const double DYDT = VU ? W.DUDT : VH ? W.DHDT : W.DSDT;
        const double DYDP = VU ? W.DUDP : VH ? W.DHDP : W.DSDP;
        W.DT = ((S.V - W.VC) * DYDP - (Y - YC) * W.DVDP) / DIV;
        W.DP = ((Y - YC) * W.DVDT - (S.V - W.VC) * DYDT) / DIV;
        break;
    }
    }
    if (!std::isfinite(W.DT) || !std::isfinite(W.DP)) {
        S.IERR = ierr::SINGULAR;
        return;
    }
}

// The step limits: 20 % of the current T and P, both changes scaled by one factor,
// formed first, so that the direction is kept; then the step is taken.
void limited_step(STATE& S, ITERATE& W)
{
    if (std::fabs(W.DT) > (double)0.2f * W.TI) {
        const double F = (double)0.2f * W.TI / std::fabs(W.DT);
        W.DT = W.DT * F;
        W.DP = W.DP * F;
        if (S.MONLEV >= 1) WRITE(*S.IO, S.MONOUT, "(' Large dT: reducing changes')");
    }
    if (std::fabs(W.DP) > (double)0.2f * W.PI) {
        const double F = (double)0.2f * W.PI / std::fabs(W.DP);
        W.DT = W.DT * F;
        W.DP = W.DP * F;
        if (S.MONLEV >= 1) WRITE(*S.IO, S.MONOUT, "(' Large dP: reducing changes')");
    }
    W.TI += W.DT;
    W.PI += W.DP;
    if (S.MONLEV >= 1) WRITE(*S.IO, S.MONOUT, "(' dT,dP =',2(1PE15.7))", FLIST().r(W.DT).r(W.DP));
}

}  // namespace

// SPROP: MODE1 is the EPROP mode of the first evaluation (the callers pass 1, a fresh
// initial estimate).  IERR 0: the solution is stored in the mixture state; 2: no
// convergence in 40 iterations; 1: MODEI not 1..9, or a breakdown (zero derivative
// or determinant, non-finite step); otherwise the code of the failing evaluation.
void SPROP(STATE& S, int MODE1)
{
    // 1. Monitor heading.
    if (S.MONLEV >= 1) WRITE(*S.IO, S.MONOUT, "(//' Start of run monitor output')");
    if (S.MONLEV >= 2) LSTATM(*S.IO, S, S.MONOUT);

    // 2. Start from the state: the specified pair and the estimates.
    S.NTPIT = 0;
    S.NEQIT = 0;
    int MODEC = MODE1;
    ITERATE W;
    W.TI = S.T;
    W.PI = S.P;
    const double TOLP = 1.0E-4 * S.P;  // pressure tolerance: the pressure at entry
    const double DELT = (double)0.01f * S.T;  // T perturbation: the temperature at entry

    for (;;) {
        // 3. Evaluation at the iterate.
        eval(S, MODEC, W.TI, W.PI, W.VC, W.UC, W.HC, W.SC, S.WM);
        if (S.IERR != ierr::OK) return;
        S.NEQIT += S.NPASS;

        // 4. (T,P) given: nothing to iterate.
        if (S.MODEI == modei::TP) break;

        // 5. Monitor.
        if (S.MONLEV >= 1)
            WRITE(*S.IO, S.MONOUT, "(/' SPROP pass',I4,'   T,P=',2(1PE15.7)/ ' V,U,H,S=',4(E15.7))",
                  FLIST().i(S.NTPIT).r(W.TI).r(W.PI).r(W.VC).r(W.UC).r(W.HC).r(W.SC));

        // 6. Converged?  The test looks at the step that led to this evaluation.  The
        //    pressure step must also be within 1e-4 of the current pressure: from an
        //    estimate far above the answer the tolerance of the entry pressure alone
        //    passes a step of several times the answer, a wrong state taken for the
        //    solution.
        if (std::fabs(W.DT) <= 0.01 && std::fabs(W.DP) <= TOLP && std::fabs(W.DP) <= 1.0E-4 * W.PI) {
            keep_specified(S, W);  // 11.
            break;
        }

        // 7. Iteration limit; later evaluations restart from the previous solution.
        if (S.NTPIT > 40) {
            S.IERR = ierr::NOCONV;
            return;
        }
        MODEC = emode::NEAR;

        // 8.-9. Derivatives; 10. the Newton step and its limits.
        derivatives(S, W, DELT);
        if (S.IERR != ierr::OK) return;
        newton_step(S, W);
        if (S.IERR != ierr::OK) return;
        limited_step(S, W);
        S.NTPIT += 1;
    }

    // 12. Store the solution (WM and the composition are those of the last
    // evaluation, at (TI, PI)).
    S.T = W.TI;
    S.P = W.PI;
    S.V = W.VC;
    S.U = W.UC;
    S.H = W.HC;
    S.S = W.SC;
    if (S.MONLEV >= 1) WRITE(*S.IO, S.MONOUT, "(//' End of run monitor output'//)");
    S.IERR = ierr::OK;
}

}  // namespace engine
