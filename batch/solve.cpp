// solve.cpp: every call of the batch program into the engine.
//
// A case is first solved by the specified state iteration (SPROP), warm from the
// last converged case of its chain or from the fresh initial estimate.  When that
// fails, the fallbacks are tried in order, each from a state that satisfies the
// engine's own convergence tests:
//   "fresh estimate"   the iteration again from the fresh estimate (after a warm try);
//   "restart"          from the last converged case of the chain (after a fresh try);
//   "continuation"     the specified values moved in steps from those of a converged
//                      state (the last converged case, or the state at the
//                      estimates) to the case's, each step an SPROP from the last;
//   "search"           for the pairs with a free T or P, a safeguarded root search on
//                      the free variable: the root bracketed by widening steps, then
//                      narrowed by false position (Illinois) or bisection to the
//                      tolerance of the state iteration (0.01 K; 1.0E-4 P), every
//                      trial state an equilibrium at given T and P.  For V,U V,H V,S
//                      the search on T holds the volume by a search on P at each T.
// The sound speed comes from the four evaluations of GSOUND, made here in its order
// with its formulas, and the same derivatives give cp and gamma; the frozen ones
// come from the same four evaluations at the solution's frozen composition.
//
// The engine keeps what its routines remember from one call to the next in the
// problem state itself, so each chain works on states of its own and chains run
// side by side on threads; a copy of a state carries its memory with it (a restart
// from a converged case is judged by that case's own last evaluation).  The engine
// writes nothing at monitor level 0, and the species table is only read.
#include "batch/solve.h"

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "solver/engine/engine.h"

namespace batch {

using engine::STATE;

namespace {

double GETVAR(const STATE& S, char V)
{
    switch (V) {
    case 'T': return S.T;
    case 'P': return S.P;
    case 'V': return S.V;
    case 'U': return S.U;
    case 'H': return S.H;
    default: return S.S;
    }
}

void SETVAR(STATE& S, char V, double X)
{
    switch (V) {
    case 'T': S.T = X; break;
    case 'P': S.P = X; break;
    case 'V': S.V = X; break;
    case 'U': S.U = X; break;
    case 'H': S.H = X; break;
    default: S.S = X; break;
    }
}

// The mixture state of a run: the specified pair, and the estimates of a free T or P.
void SETRUN(STATE& S, const CASEIN& C, const double VAL[2], double TEST, double PEST)
{
    S.MODEI = C.MODEI;
    S.KSOUND = 0;
    S.T = TEST;
    S.P = PEST;
    SETVAR(S, C.VAR[0], VAL[0]);
    SETVAR(S, C.VAR[1], VAL[1]);
}

const STATE& START(const SYSTEM& SY, const CASEIN& C) { return C.FROZEN ? *SY.FROZ : *SY.BASE; }

// One evaluation at given T and P, restarted from the current state when it is
// near (MODE 2) or from the fresh estimate (MODE 1), the fresh estimate again when
// a restart fails.  The properties go into the mixture state.
struct EVALUATOR {
    const SYSTEM& SY;
    const CASEIN& C;
    STATE& S;
    bool FIRST = true;
    int NEVAL = 0, NPASS = 0;
    bool operator()(double T, double P)
    {
        double V, U, H, SS, WM;
        for (int TRY = 0; TRY < 2; ++TRY) {
            const int MODE = FIRST ? 1 : 2;
            if (FIRST) S = START(SY, C);
            engine::EPROP(S, MODE, T, P, V, U, H, SS, WM);
            ++NEVAL;
            NPASS += S.NPASS;
            if (S.IERR == 0) {
                FIRST = false;
                S.T = T, S.P = P, S.V = V, S.U = U, S.H = H, S.S = SS, S.WM = WM;
                return true;
            }
            if (FIRST) return false;
            FIRST = true;
        }
        return false;
    }
};

// A root of F, increasing in x when SIGN = 1 and decreasing when -1, from X0 within
// [LO, HI]: widening steps by factors from FAC until the sign changes, then false
// position with the Illinois halving, a bisection whenever a step has not halved the
// bracket, to a bracket of TOL(x).  XR is the end of the bracket with the smaller
// |F|.  F gives nothing when its evaluation fails.
bool ROOT1(const std::function<std::optional<double>(double)>& F, double X0, int SIGN, double LO, double HI,
           double FAC, const std::function<double(double)>& TOL, double& XR)
{
    auto F0 = F(X0);
    if (!F0) return false;
    if (*F0 == 0.0) { XR = X0; return true; }
    const bool UP = *F0 * SIGN < 0.0;
    double A = X0, FA = *F0, B = X0, FB = *F0;
    double STEP = FAC;
    bool BRACKET = false;
    for (int K = 0; K < 80 && !BRACKET; ++K) {
        const double XN = UP ? std::fmin(A * STEP, HI) : std::fmax(A / STEP, LO);
        if (XN == A) return false;  // at a bound without a change of sign
        auto FN = F(XN);
        if (!FN) {  // a trial that cannot be evaluated: a shorter step
            STEP = std::sqrt(STEP);
            if (STEP < 1.0 + 1e-6) return false;
            continue;
        }
        if ((*FN > 0.0) != (FA > 0.0) || *FN == 0.0) {
            B = XN, FB = *FN;
            BRACKET = true;
        } else {
            A = XN, FA = *FN;
            STEP = std::fmin(STEP * STEP, 2.0);
        }
    }
    if (!BRACKET) return false;
    if (FB == 0.0) { XR = B; return true; }
    int SIDE = 0;
    double WPREV = std::fabs(B - A);
    bool BISECT = false;
    for (int K = 0; K < 200; ++K) {
        const double W = std::fabs(B - A);
        if (W <= TOL(0.5 * (A + B))) break;
        double X = BISECT ? 0.5 * (A + B) : B - FB * (B - A) / (FB - FA);
        const double LOW = std::fmin(A, B) + 0.01 * W, HIGH = std::fmax(A, B) - 0.01 * W;
        if (!(X > LOW && X < HIGH)) X = 0.5 * (A + B);
        auto FX = F(X);
        if (!FX) {
            X = 0.5 * (A + B);
            FX = F(X);
            if (!FX) return false;
        }
        if (*FX == 0.0) { A = B = X; FA = FB = 0.0; break; }
        if ((*FX > 0.0) == (FB > 0.0)) {
            B = X, FB = *FX;
            if (SIDE == -1) FA *= 0.5;
            SIDE = -1;
        } else {
            A = X, FA = *FX;
            if (SIDE == 1) FB *= 0.5;
            SIDE = 1;
        }
        const double WN = std::fabs(B - A);
        BISECT = WN > 0.5 * WPREV;
        WPREV = WN;
    }
    if (std::fabs(B - A) > TOL(0.5 * (A + B))) return false;
    XR = std::fabs(FA) <= std::fabs(FB) ? A : B;
    return true;
}

double TOLT(double) { return 0.01; }
double TOLP(double P) { return 1.0E-4 * P; }

// The safeguarded search for the pairs with a free T or P (MODEI 2-9), from the free
// variables of X0 (a converged state, or the estimates).
bool SEARCH(const SYSTEM& SY, const CASEIN& C, double T0, double P0, STATE& S, int& NEVAL, int& NPASS)
{
    EVALUATOR EV{SY, C, S};
    const char Y = C.VAR[1];  // the specified variable other than T or P (or V)
    const double YS = C.VAL[1];
    bool OK = false;
    double TS = 0.0, PS = 0.0;
    if (C.MODEI >= 2 && C.MODEI <= 3) {  // T, with V or S: P free; V and S fall with P
        TS = C.VAL[0];
        auto F = [&](double P) -> std::optional<double> {
            if (!EV(TS, P)) return std::nullopt;
            return GETVAR(S, Y) - YS;
        };
        OK = ROOT1(F, P0, -1, 1.0e-6, 1.0e12, 1.5, TOLP, PS);
    } else if (C.MODEI >= 4 && C.MODEI <= 6) {  // P, with V, H or S: T free; they rise with T
        PS = C.VAL[0];
        auto F = [&](double T) -> std::optional<double> {
            if (!EV(T, PS)) return std::nullopt;
            return GETVAR(S, Y) - YS;
        };
        OK = ROOT1(F, T0, 1, 100.0, 8000.0, 1.05, TOLT, TS);
    } else if (C.MODEI >= 7 && C.MODEI <= 9) {  // V with U, H or S: T and P free
        const double VS = C.VAL[0];
        double PLAST = P0;
        auto PFOR = [&](double T, double& P) {
            auto FV = [&](double PP) -> std::optional<double> {
                if (!EV(T, PP)) return std::nullopt;
                return S.V - VS;
            };
            return ROOT1(FV, PLAST, -1, 1.0e-6, 1.0e12, 1.5, TOLP, P);
        };
        auto F = [&](double T) -> std::optional<double> {
            double P;
            if (!PFOR(T, P) || !EV(T, P)) return std::nullopt;
            PLAST = P;
            return GETVAR(S, Y) - YS;
        };
        OK = ROOT1(F, T0, 1, 100.0, 8000.0, 1.05, TOLT, TS);
        if (OK) OK = PFOR(TS, PS);
    }
    // The state at the root found, with the specified values replacing the computed.
    if (OK) OK = EV(TS, PS);
    NEVAL = EV.NEVAL;
    NPASS = EV.NPASS;
    if (!OK) return false;
    SETVAR(S, C.VAR[0], C.VAL[0]);
    SETVAR(S, C.VAR[1], C.VAL[1]);
    return true;
}

// The specified iteration from the state in S.  MODE1 1: fresh estimate; 2: restart.
bool SPECRUN(STATE& S, const CASEIN& C, int MODE1, double TEST, double PEST)
{
    SETRUN(S, C, C.VAL, TEST, PEST);
    engine::SPROP(S, MODE1);
    return S.IERR == 0;
}

// Continuation from the converged state ANCH: the pair's values moved from those of
// ANCH to the case's in N steps (P and V geometrically), each an SPROP from the last.
bool CONTIN(const CASEIN& C, const STATE& ANCH, STATE& S)
{
    double A0[2], A1[2];
    for (int K = 0; K < 2; ++K) {
        A0[K] = GETVAR(ANCH, C.VAR[K]);
        A1[K] = C.VAL[K];
    }
    for (int N : {4, 16, 64}) {
        S = ANCH;
        bool OK = true;
        for (int I = 1; I <= N && OK; ++I) {
            const double F = (double)I / N;
            double V[2];
            for (int K = 0; K < 2; ++K) {
                const bool GEOM = (C.VAR[K] == 'P' || C.VAR[K] == 'V') && A0[K] > 0.0;
                V[K] = I == N ? A1[K]
                              : GEOM ? A0[K] * std::pow(A1[K] / A0[K], F) : A0[K] + (A1[K] - A0[K]) * F;
            }
            SETRUN(S, C, V, S.T, S.P);
            engine::SPROP(S, 2);
            OK = S.IERR == 0;
        }
        if (OK) return true;
    }
    return false;
}

// The sound speed, cp and gamma at the solution SOL, by the four evaluations of
// GSOUND; the frozen values by the same evaluations at SOL's frozen composition.
void SOUNDS(const STATE& SOL, bool FROZEN, RESULT& R)
{
    struct DERIV {
        double DSDT, DVDT, DSDP, DVDP;
    };
    auto FOUR = [&](STATE& W, DERIV& D) {
        double V1, U1, H1, S1, W1, V2, U2, H2, S2, W2;
        const double T1 = (double)1.005f * SOL.T, T2 = (double)0.995f * SOL.T;
        engine::EPROP(W, 3, T1, SOL.P, V1, U1, H1, S1, W1);
        if (W.IERR != 0) return false;
        engine::EPROP(W, 3, T2, SOL.P, V2, U2, H2, S2, W2);
        if (W.IERR != 0) return false;
        D.DSDT = (S1 - S2) / (T1 - T2);
        if (D.DSDT == 0.0) return false;
        D.DVDT = (V1 - V2) / (T1 - T2);
        const double P1 = (double)1.005f * SOL.P, P2 = (double)0.995f * SOL.P;
        engine::EPROP(W, 3, SOL.T, P1, V1, U1, H1, S1, W1);
        if (W.IERR != 0) return false;
        engine::EPROP(W, 3, SOL.T, P2, V2, U2, H2, S2, W2);
        if (W.IERR != 0) return false;
        D.DSDP = (S1 - S2) / (P1 - P2);
        D.DVDP = (V1 - V2) / (P1 - P2);
        return D.DVDP != 0.0;
    };
    // cp = T (dS/dT)_P; cp - cv = -T (dV/dT)_P^2 / (dV/dP)_T.
    auto CPG = [&](const DERIV& D, double& CP, double& G) {
        CP = SOL.T * D.DSDT;
        const double CV = CP + SOL.T * D.DVDT * D.DVDT / D.DVDP;
        G = CP / CV;
    };
    auto W = std::make_unique<STATE>(SOL);
    DERIV DE;
    if (!FOUR(*W, DE)) return;
    const double DTDPS = -DE.DSDP / DE.DSDT;
    const double DVDPS = DE.DVDT * DTDPS + DE.DVDP;
    if (DVDPS == 0.0) return;
    const double DRDPS = -DVDPS / (SOL.V * SOL.V);
    if (!(DRDPS > 0.0)) return;
    R.C = std::sqrt(1.0 / DRDPS);
    CPG(DE, R.CPEQ, R.GEQ);
    if (FROZEN) {
        R.CPFR = R.CPEQ;
        R.GFR = R.GEQ;
    } else {
        // The solution's species mols, frozen: phase mols and mol fractions from them.
        *W = SOL;
        W->KFROZ = 1;
        double V, U, H, SS, WM;
        engine::EPROP(*W, 1, SOL.T, SOL.P, V, U, H, SS, WM);
        DERIV DF;
        if (W->IERR != 0 || !FOUR(*W, DF)) return;
        CPG(DF, R.CPFR, R.GFR);
    }
    R.HAVES = std::isfinite(R.CPEQ) && std::isfinite(R.GEQ) && std::isfinite(R.CPFR) && std::isfinite(R.GFR);
}

void FILL(const STATE& S, RESULT& R)
{
    R.T = S.T, R.P = S.P, R.V = S.V, R.U = S.U, R.H = S.H, R.S = S.S, R.WM = S.WM;
    R.NB = S.NB;
    for (int K = 1; K <= S.NA; ++K) {
        R.IB[K] = S.IB(K);
        R.LAMDA[K] = S.LAMDA(K);
    }
    for (int M = 1; M <= S.NP; ++M) {
        R.PMOLS[M] = S.PMOLS(M);
        R.PWM[M] = S.PWM(M);
    }
    for (int J = 1; J <= S.NS; ++J) {
        R.X[J] = S.X(J);
        R.XMIX[J] = S.XMIX(J);
        R.YMASS[J] = S.YMASS(J);
        R.MOLS[J] = S.MOLS(J);
    }
}

}  // namespace

std::string FAILTEXT(int IERR)
{
    switch (IERR) {
    case 1: return "The calculation FAILED because of a singularity.";
    case 2: return "The calculation FAILED to converge.";
    case 3: return "You specified IMPOSSIBLE populations.";
    case 4: return "Important species must be present at populations to rare for even EQUIMIX.";
    default: return "The calculation FAILED (code " + std::to_string(IERR) + ").";
    }
}

void SOLVECHAIN(const SYSTEM& SY, const std::vector<CASEIN>& IN, std::vector<RESULT>& OUT)
{
    OUT.assign(IN.size(), RESULT());
    auto S = std::make_unique<STATE>();
    std::unique_ptr<STATE> LASTOK;  // the last converged case of the chain
    for (size_t I = 0; I < IN.size(); ++I) {
        const CASEIN& C = IN[I];
        RESULT& R = OUT[I];
        bool OK = false;
        // The specified iteration, warm from the last converged case or fresh.
        const bool WARM = C.WARM && !C.FROZEN && LASTOK;
        if (WARM) {
            *S = *LASTOK;
            OK = SPECRUN(*S, C, 2, LASTOK->T, LASTOK->P);
        } else {
            *S = START(SY, C);
            OK = SPECRUN(*S, C, 1, C.TEST, C.PEST);
        }
        R.IERR = S->IERR;
        R.METHOD = "specified";
        if (!OK && WARM) {
            *S = START(SY, C);
            OK = SPECRUN(*S, C, 1, C.TEST, C.PEST);
            R.METHOD = "fresh estimate";
        }
        if (!OK && !WARM && LASTOK) {
            *S = *LASTOK;
            OK = SPECRUN(*S, C, 2, LASTOK->T, LASTOK->P);
            R.METHOD = "restart";
        }
        // A converged state to continue or search from: the last converged case, or
        // the state at the estimates of the free variables.
        std::unique_ptr<STATE> ANCH;
        if (!OK) {
            if (LASTOK) {
                ANCH = std::make_unique<STATE>(*LASTOK);
            } else if (C.MODEI != 1) {
                double VAL[2] = {C.VAL[0], C.VAL[1]};
                ANCH = std::make_unique<STATE>(START(SY, C));
                SETRUN(*ANCH, C, VAL, C.TEST, C.PEST);
                double V, U, H, SS, WM;
                engine::EPROP(*ANCH, 1, ANCH->T, ANCH->P, V, U, H, SS, WM);
                if (ANCH->IERR == 0)
                    ANCH->V = V, ANCH->U = U, ANCH->H = H, ANCH->S = SS, ANCH->WM = WM;
                else
                    ANCH.reset();
            }
        }
        if (!OK && ANCH) {
            OK = CONTIN(C, *ANCH, *S);
            R.METHOD = "continuation";
        }
        if (!OK && C.MODEI >= 2 && C.MODEI <= 9) {
            int NEVAL = 0, NPASS = 0;
            const double T0 = ANCH ? ANCH->T : C.TEST, P0 = ANCH ? ANCH->P : C.PEST;
            OK = SEARCH(SY, C, T0, P0, *S, NEVAL, NPASS);
            S->NTPIT = NEVAL;
            S->NEQIT = NPASS;
            R.METHOD = "search";
        }
        if (!OK) {
            R.OK = false;
            R.METHOD = "";
            R.MESSAGE = FAILTEXT(R.IERR);
            if (C.MODEI != 1 || WARM || LASTOK) R.MESSAGE += " The fallbacks found no state either.";
            continue;
        }
        R.OK = true;
        R.IERR = 0;
        FILL(*S, R);
        R.NTPIT = S->NTPIT;
        R.NEQIT = S->NEQIT;
        R.MESSAGE = EXTRAP(*S);
        LASTOK = std::make_unique<STATE>(*S);
        if (C.SOUND) {
            SOUNDS(*S, C.FROZEN, R);
            if (!R.HAVES) {
                if (!R.MESSAGE.empty()) R.MESSAGE += "; ";
                R.MESSAGE += "no sound speed: an evaluation failed or the mixture is not stable";
            }
        }
    }
}

}  // namespace batch
