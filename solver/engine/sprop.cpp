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

}  // namespace

// SPROP: MODE1 is the EPROP mode of the first evaluation (the callers pass 1, a fresh
// initial estimate).  IERR 0: the solution is stored in the mixture state; 2: no
// convergence in 40 iterations; 1: MODEI not 1..9, or a breakdown (zero derivative
// or determinant, non-finite step); otherwise the code of the failing evaluation.
void SPROP(STATE& S, int MODE1)
{
    // 1. Monitor heading.
    if (S.MONLEV >= 1) WRITE(S.MONOUT, "(//' Start of run monitor output')");
    if (S.MONLEV >= 2) LSTATM(S, S.MONOUT);

    // 2. Start from the state: the specified pair and the estimates.
    S.NTPIT = 0;
    S.NEQIT = 0;
    int MODEC = MODE1;
    double TI = S.T, PI = S.P;
    double DT = HUGE, DP = HUGE;
    double VC = 0.0, UC = 0.0, HC = 0.0, SC = 0.0;
    const double TOLP = 1.0E-4 * S.P;  // pressure tolerance: the pressure at entry
    const double DELT = (double)0.01f * S.T;  // T perturbation: the temperature at entry
    // The derivatives, by forward differences.  They belong to this call: every call
    // starts with dT = dP = HUGE, so each one the step uses is computed before it.
    double DVDT = 0.0, DUDT = 0.0, DHDT = 0.0, DSDT = 0.0;
    double DVDP = 0.0, DUDP = 0.0, DHDP = 0.0, DSDP = 0.0;

    for (;;) {
        // 3. Evaluation at the iterate.
        eval(S, MODEC, TI, PI, VC, UC, HC, SC, S.WM);
        if (S.IERR != ierr::OK) return;
        S.NEQIT += S.NPASS;

        // 4. (T,P) given: nothing to iterate.
        if (S.MODEI == modei::TP) break;

        // 5. Monitor.
        if (S.MONLEV >= 1)
            WRITE(S.MONOUT, "(/' SPROP pass',I4,'   T,P=',2(1PE15.7)/ ' V,U,H,S=',4(E15.7))",
                  FLIST().i(S.NTPIT).r(TI).r(PI).r(VC).r(UC).r(HC).r(SC));

        // 6. Converged?  The test looks at the step that led to this evaluation.
        if (std::fabs(DT) <= 0.01 && std::fabs(DP) <= TOLP) {
            // 11. The specified pair replaces the computed values exactly.
            switch (S.MODEI) {
            case modei::TV: TI = S.T; VC = S.V; break;
            case modei::TS: TI = S.T; SC = S.S; break;
            case modei::PV: PI = S.P; VC = S.V; break;
            case modei::PH: PI = S.P; HC = S.H; break;
            case modei::PS: PI = S.P; SC = S.S; break;
            case modei::VU: VC = S.V; UC = S.U; break;
            case modei::VH: VC = S.V; HC = S.H; break;
            case modei::VS: VC = S.V; SC = S.S; break;
            default: break;
            }
            break;
        }

        // 7. Iteration limit; later evaluations restart from the previous solution.
        if (S.NTPIT > 40) {
            S.IERR = ierr::NOCONV;
            return;
        }
        MODEC = emode::NEAR;

        double V1 = 0.0, U1 = 0.0, H1 = 0.0, S1 = 0.0, WM1 = 0.0;
        // 8. T-derivatives, after a T change of more than 5 K (always at first).
        if (S.MODEI >= modei::PV && S.MODEI <= modei::VS && std::fabs(DT) > 5.0) {
            eval(S, emode::ITERATE, TI + DELT, PI, V1, U1, H1, S1, WM1);
            if (S.IERR != ierr::OK) return;
            S.NEQIT += S.NPASS;
            DVDT = (V1 - VC) / DELT;
            DUDT = (U1 - UC) / DELT;
            DHDT = (H1 - HC) / DELT;
            DSDT = (S1 - SC) / DELT;
            if (S.MONLEV >= 1)
                WRITE(S.MONOUT, "(' dV/dT,dU/dT,dH/dT,dS/dT =',4(1PE12.4))",
                      FLIST().r(DVDT).r(DUDT).r(DHDT).r(DSDT));
        }

        // 9. P-derivatives, after a P change of more than 1 % of the current P.
        const bool PVARY = S.MODEI == modei::TV || S.MODEI == modei::TS ||
                           (S.MODEI >= modei::VU && S.MODEI <= modei::VS);
        if (PVARY && std::fabs(DP) > (double)0.01f * PI) {
            const double DELP = (double)0.02f * PI;
            eval(S, emode::ITERATE, TI, PI + DELP, V1, U1, H1, S1, WM1);
            if (S.IERR != ierr::OK) return;
            S.NEQIT += S.NPASS;
            DVDP = (V1 - VC) / DELP;
            DUDP = (U1 - UC) / DELP;
            DHDP = (H1 - HC) / DELP;
            DSDP = (S1 - SC) / DELP;
            if (S.MONLEV >= 1)
                WRITE(S.MONOUT, "(' dV/dP,dU/dP,dH/dP,dS/dP =',4(1PE12.4))",
                      FLIST().r(DVDP).r(DUDP).r(DHDP).r(DSDP));
        }

        // 10. Newton step.  A zero divisor is a breakdown, not an infinite step.
        double DIV = 0.0;
        switch (S.MODEI) {
        case modei::TV: DIV = DVDP; break;
        case modei::TS: DIV = DSDP; break;
        case modei::PV: DIV = DVDT; break;
        case modei::PH: DIV = DHDT; break;
        case modei::PS: DIV = DSDT; break;
        case modei::VU: DIV = DVDT * DUDP - DUDT * DVDP; break;
        case modei::VH: DIV = DVDT * DHDP - DHDT * DVDP; break;
        case modei::VS: DIV = DVDT * DSDP - DSDT * DVDP; break;
        default:
            if (S.MONLEV >= 1) {
                WRITE(S.MONOUT, "(/' Program error in SPROP for MODEI =' ,I3)", FLIST().i(S.MODEI));
                WRITE(S.MONOUT, "(//' End of run monitor output'//)");
            }
            S.IERR = ierr::SINGULAR;
            return;
        }
        if (DIV == 0.0) {
            S.IERR = ierr::SINGULAR;
            return;
        }
        switch (S.MODEI) {
        case modei::TV: DP = (S.V - VC) / DVDP; DT = 0.0; break;
        case modei::TS: DP = (S.S - SC) / DSDP; DT = 0.0; break;
        case modei::PV: DT = (S.V - VC) / DVDT; DP = 0.0; break;
        case modei::PH: DT = (S.H - HC) / DHDT; DP = 0.0; break;
        case modei::PS: DT = (S.S - SC) / DSDT; DP = 0.0; break;
        default: {
            // Y is U, H or S; the determinant is DIV.
            const double Y = S.MODEI == modei::VU ? S.U : S.MODEI == modei::VH ? S.H : S.S;
            const double YC = S.MODEI == modei::VU ? UC : S.MODEI == modei::VH ? HC : SC;
            const double DYDT = S.MODEI == modei::VU ? DUDT : S.MODEI == modei::VH ? DHDT : DSDT;
            const double DYDP = S.MODEI == modei::VU ? DUDP : S.MODEI == modei::VH ? DHDP : DSDP;
            DT = ((S.V - VC) * DYDP - (Y - YC) * DVDP) / DIV;
            DP = ((Y - YC) * DVDT - (S.V - VC) * DYDT) / DIV;
            break;
        }
        }
        if (!std::isfinite(DT) || !std::isfinite(DP)) {
            S.IERR = ierr::SINGULAR;
            return;
        }
        // Step limits: both changes scaled by one factor, formed first.
        if (std::fabs(DT) > (double)0.2f * TI) {
            const double F = (double)0.2f * TI / std::fabs(DT);
            DT = DT * F;
            DP = DP * F;
            if (S.MONLEV >= 1) WRITE(S.MONOUT, "(' Large dT: reducing changes')");
        }
        if (std::fabs(DP) > (double)0.2f * PI) {
            const double F = (double)0.2f * PI / std::fabs(DP);
            DT = DT * F;
            DP = DP * F;
            if (S.MONLEV >= 1) WRITE(S.MONOUT, "(' Large dP: reducing changes')");
        }
        TI += DT;
        PI += DP;
        if (S.MONLEV >= 1) WRITE(S.MONOUT, "(' dT,dP =',2(1PE15.7))", FLIST().r(DT).r(DP));
        S.NTPIT += 1;
    }

    // 12. Store the solution (WM and the composition are those of the last
    // evaluation, at (TI, PI)).
    S.T = TI;
    S.P = PI;
    S.V = VC;
    S.U = UC;
    S.H = HC;
    S.S = SC;
    if (S.MONLEV >= 1) WRITE(S.MONOUT, "(//' End of run monitor output'//)");
    S.IERR = ierr::OK;
}

}  // namespace engine
