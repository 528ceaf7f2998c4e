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
#include <vector>

#include "solver/engine/engine.h"
#include "solver/thermo/spprop.h"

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

// The second inner method, for a state at given T and P where the element-potential
// iteration of the engine cannot settle (a condensed phase that vaporises into a gas
// of another composition: the iteration cycles between the phase present and absent).
// The same equations, solved as one Newton system: the element potentials L(i) of
// every atom and the mols n(m) of the phases taken as present, with
//     x(j) = exp(-g(j) + sum_i L(i) N(i,j)),
//     sum over the species of m of x(j) = 1            (each present phase),
//     sum_m n(m) sum over m of N(i,j) x(j) = A(i)     (each atom);
// steps limited to 1 in any L and to keeping every n positive; a phase whose mols
// fall to nothing leaves the set, and the absent phase whose mol-fraction sum exceeds
// 1 most joins it, until the sums of the absent phases are at most 1.  The state is
// taken only when it meets the engine's own final tests: conditioned populations to
// SMALL (here the populations, relative to the largest), mol-fraction sums of the
// present phases to 1.0E-10.  LAM0 holds the starting potentials, by atom.
bool INNER2SET(STATE& S, double T, double P, const double* LAM0, double* LAMOUT, int MASK)
{
    using engine::MAXA;
    using engine::MAXP;
    using engine::MAXS;
    if (S.KFROZ != 0) return false;
    thermo::SPPROP(S, T, P);
    const int NA = S.NA, NP = S.NP, NS = S.NS;
    double L[MAXA + 1], XJ[MAXS + 1], Z[MAXP + 1], NM[MAXP + 1];
    bool ACT[MAXP + 1];
    double AMAX = 0.0;
    for (int I = 1; I <= NA; ++I) {
        L[I] = LAM0[I];
        AMAX = std::fmax(AMAX, std::fabs(S.A(I)));
    }
    auto COMPUTE = [&] {
        for (int J = 1; J <= NS; ++J) {
            double E = -S.G(J);
            for (int I = 1; I <= NA; ++I) E += L[I] * S.N(I, J);
            XJ[J] = std::exp(std::fmin(E, 700.0));
        }
        for (int M = 1; M <= NP; ++M) {
            Z[M] = 0.0;
            for (int J = engine::FIRSTJ(S, M); J <= engine::LASTJ(S, M); ++J) Z[M] += XJ[J];
        }
    };
    COMPUTE();
    // Present at the start: the phases whose sums are near 1, with a share of mols.
    double TOTAL = 0.0;
    for (int I = 1; I <= NA; ++I) TOTAL += std::fabs(S.A(I));
    int NACT = 0;
    for (int M = 1; M <= NP; ++M) {
        ACT[M] = MASK != 0 ? (MASK >> (M - 1)) & 1 : Z[M] > 0.5;
        NM[M] = ACT[M] ? 0.1 * TOTAL : 0.0;
        NACT += ACT[M];
    }
    if (NACT == 0) return false;
    bool CONV = false;
    for (int IT = 0; IT < 400 && !CONV; ++IT) {
        COMPUTE();
        // The residuals and the Jacobian, unknowns L(1..NA) then n of the present phases.
        int IDX[MAXP + 1], NV = NA;
        for (int M = 1; M <= NP; ++M) IDX[M] = ACT[M] ? ++NV : 0;
        double J[MAXA + MAXP][MAXA + MAXP + 1] = {};
        double RMAX = 0.0, ZMAX = 0.0;
        for (int I = 1; I <= NA; ++I) {
            double B = -S.A(I);
            for (int M = 1; M <= NP; ++M) {
                if (!ACT[M]) continue;
                double D = 0.0;
                for (int JJ = engine::FIRSTJ(S, M); JJ <= engine::LASTJ(S, M); ++JJ) {
                    D += S.N(I, JJ) * XJ[JJ];
                    for (int K = 1; K <= NA; ++K) J[I - 1][K - 1] += NM[M] * S.N(I, JJ) * S.N(K, JJ) * XJ[JJ];
                }
                B += NM[M] * D;
                J[I - 1][IDX[M] - 1] = D;
            }
            J[I - 1][NV] = -B;
            RMAX = std::fmax(RMAX, std::fabs(B) / AMAX);
        }
        for (int M = 1; M <= NP; ++M) {
            if (!ACT[M]) continue;
            const int R = IDX[M] - 1;
            for (int JJ = engine::FIRSTJ(S, M); JJ <= engine::LASTJ(S, M); ++JJ)
                for (int K = 1; K <= NA; ++K) J[R][K - 1] += S.N(K, JJ) * XJ[JJ];
            J[R][NV] = -(Z[M] - 1.0);
            ZMAX = std::fmax(ZMAX, std::fabs(Z[M] - 1.0));
        }
        // Converged: the set is right when no absent phase wants to appear.
        if (RMAX < engine::SMALL && ZMAX < 1.0E-10) {
            int MADD = 0;
            for (int M = 1; M <= NP; ++M)
                if (!ACT[M] && Z[M] > 1.0 + 1.0E-10 && (MADD == 0 || Z[M] > Z[MADD])) MADD = M;
            if (MADD == 0) {
                CONV = true;
                break;
            }
            if (MASK != 0) return false;  // the set given is not the equilibrium's
            ACT[MADD] = true;
            NM[MADD] = 1.0E-6 * TOTAL;
            continue;
        }
        // Gaussian elimination with partial pivoting.
        const int N = NV;
        bool SING = false;
        for (int C = 0; C < N && !SING; ++C) {
            int PIV = C;
            for (int R = C + 1; R < N; ++R)
                if (std::fabs(J[R][C]) > std::fabs(J[PIV][C])) PIV = R;
            if (J[PIV][C] == 0.0) { SING = true; break; }
            if (PIV != C)
                for (int K = 0; K <= N; ++K) std::swap(J[C][K], J[PIV][K]);
            for (int R = C + 1; R < N; ++R) {
                const double F = J[R][C] / J[C][C];
                for (int K = C; K <= N; ++K) J[R][K] -= F * J[C][K];
            }
        }
        if (SING) return false;
        double D[MAXA + MAXP];
        for (int R = N - 1; R >= 0; --R) {
            double X = J[R][N];
            for (int K = R + 1; K < N; ++K) X -= J[R][K] * D[K];
            D[R] = X / J[R][R];
        }
        // The step, limited.
        double F = 1.0;
        for (int I = 0; I < NA; ++I)
            if (std::fabs(D[I]) * F > 1.0) F = 1.0 / std::fabs(D[I]);
        int MDROP = 0;
        for (int M = 1; M <= NP; ++M) {
            if (!ACT[M]) continue;
            const double DN = D[IDX[M] - 1];
            if (NM[M] + F * DN < 0.1 * NM[M]) {
                if (NM[M] < 1.0E-9 * TOTAL && DN < 0.0) MDROP = M;  // vanishing
                else F = 0.9 * NM[M] / -DN;
            }
        }
        if (MDROP != 0) {
            if (MASK != 0) return false;
            ACT[MDROP] = false;
            NM[MDROP] = 0.0;
            continue;
        }
        for (int I = 1; I <= NA; ++I) L[I] += F * D[I - 1];
        for (int M = 1; M <= NP; ++M)
            if (ACT[M]) NM[M] += F * D[IDX[M] - 1];
    }
    if (!CONV) return false;
    // The state: fractions, mols, then the mixture properties from them (the
    // property sums of the engine, for the composition as given).
    COMPUTE();
    for (int M = 1; M <= NP; ++M) {
        for (int JJ = engine::FIRSTJ(S, M); JJ <= engine::LASTJ(S, M); ++JJ)
            S.MOLS(JJ) = ACT[M] ? NM[M] * XJ[JJ] / Z[M] : 0.0;
    }
    S.KFROZ = 1;
    double V, U, H, SS, WM;
    engine::EPROP(S, 1, T, P, V, U, H, SS, WM);
    S.KFROZ = 0;
    if (S.IERR != 0) return false;
    S.NB = NA;
    for (int I = 1; I <= NA; ++I) {
        S.IB(I) = I;
        S.LAMDA(I) = L[I];
        LAMOUT[I] = L[I];
    }
    S.T = T, S.P = P, S.V = V, S.U = U, S.H = H, S.S = SS, S.WM = WM;
    return true;
}

// The second method with the phases found by itself, and when their changes do not
// settle (near a temperature where one phase turns into another of the same
// composition), with every set of phases held fixed in turn, the smaller sets first.
bool INNER2(STATE& S, double T, double P, const double* LAM0, double* LAMOUT)
{
    const STATE S0 = S;
    if (INNER2SET(S, T, P, LAM0, LAMOUT, 0)) return true;
    for (int SIZE = 1; SIZE <= S0.NP; ++SIZE)
        for (int MASK = 1; MASK < (1 << S0.NP); ++MASK) {
            if (__builtin_popcount(MASK) != SIZE) continue;
            S = S0;
            if (INNER2SET(S, T, P, LAM0, LAMOUT, MASK)) return true;
        }
    S = S0;
    return false;
}

// The element potentials of a converged state by atom: those of the independent
// atoms, and for a dependent atom the value its most abundant species implies.
void LAMBYATOM(const STATE& S, double* L)
{
    for (int I = 1; I <= S.NA; ++I) L[I] = 0.0;
    // (A state an iteration gave up at may hold a basis not yet filled.)
    for (int K = 1; K <= S.NB; ++K)
        if (S.IB(K) >= 1 && S.IB(K) <= S.NA) L[S.IB(K)] = S.LAMDA(K);
    for (int K = S.NB + 1; K <= S.NA; ++K) {
        const int I = S.IB(K);
        if (I < 1 || I > S.NA) continue;
        int JM = 0;
        for (int J = 1; J <= S.NS; ++J)
            if (S.N(I, J) != 0 && S.X(J) > 0.0 && (JM == 0 || S.MOLS(J) > S.MOLS(JM))) JM = J;
        if (JM == 0) continue;
        double E = S.G(JM) + std::log(S.X(JM));
        for (int II = 1; II <= S.NA; ++II)
            if (II != I) E -= L[II] * S.N(II, JM);
        L[I] = E / S.N(I, JM);
    }
}

// One evaluation at given T and P, restarted from the current state when it is
// near (MODE 2) or from the fresh estimate (MODE 1), the fresh estimate again when
// a restart fails.  The properties go into the mixture state.
struct EVALUATOR {
    const SYSTEM& SY;
    const CASEIN& C;
    STATE& S;
    bool FIRST = true;
    int NEVAL = 0, NPASS = 0;
    bool HAVEL = false;          // element potentials of the last state found, by atom
    double LAST[engine::MAXA + 1] = {};
    bool SECOND = false;         // the last state found is the second method's
    bool operator()(double T, double P)
    {
        double V, U, H, SS, WM;
        SECOND = false;
        for (int TRY = 0; TRY < 2; ++TRY) {
            const int MODE = FIRST ? 1 : 2;
            if (FIRST) S = START(SY, C);
            engine::EPROP(S, MODE, T, P, V, U, H, SS, WM);
            ++NEVAL;
            NPASS += S.NPASS;
            if (S.IERR == 0) {
                FIRST = false;
                S.T = T, S.P = P, S.V = V, S.U = U, S.H = H, S.S = SS, S.WM = WM;
                if (S.KFROZ == 0) {
                    LAMBYATOM(S, LAST);
                    HAVEL = true;
                }
                return true;
            }
            if (FIRST) break;
            FIRST = true;
        }
        // The second inner method, from the potentials of the last state found; the
        // engine restarts afresh after it (its basis is not the engine's).
        if (!HAVEL) return false;
        S = START(SY, C);
        if (!INNER2(S, T, P, LAST, LAST)) return false;
        ++NEVAL;
        FIRST = true;
        SECOND = true;
        return true;
    }
};

// A root of F, increasing in x when SIGN = 1 and decreasing when -1, from X0 within
// [LO, HI]: widening steps by factors from FAC until the sign changes, then false
// position with the Illinois halving, a bisection whenever a step has not halved the
// bracket, to a bracket of TOL(x).  XR is the end of the bracket with the smaller
// |F|.  F gives nothing when its evaluation fails.
struct BRACKET {
    double A = 0, FA = 0, B = 0, FB = 0;
};
bool ROOT1(const std::function<std::optional<double>(double)>& F, double X0, int SIGN, double LO, double HI,
           double FAC, const std::function<double(double)>& TOL, double& XR, BRACKET* BR = nullptr)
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
            if (!FX) {
                if (BR) *BR = {A, FA, B, FB};  // the bracket reached, for the caller
                return false;
            }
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
    if (BR) *BR = {A, FA, B, FB};
    if (std::fabs(B - A) > TOL(0.5 * (A + B))) return false;
    XR = std::fabs(FA) <= std::fabs(FB) ? A : B;
    if (BR) *BR = {A, FA, B, FB};
    return true;
}

double TOLT(double) { return 0.01; }
double TOLP(double P) { return 1.0E-4 * P; }

// A root of the search that is a jump: the property leaps across the bracket (a
// condensed phase of the composition of the whole mixture vaporises at one
// temperature, and the state of the pair lies between all condensed and all gas).
// There both phases are present, and the free variable is an unknown of the second
// inner method's system with the specified property as its last equation:
//     Y(x, composition) = Y*,
// solved by Newton's method with a Jacobian by differences; the property is the
// engine's own sum over the composition.  SLO and SHI are the states at the ends of
// the bracket; FREE is 'T' (P fixed at FIX) or 'P' (T fixed).
bool JUMP(const SYSTEM& SY, const CASEIN& C, const STATE& SLO, const STATE& SHI, char FREE, double FIX, STATE& S)
{
    using engine::MAXA;
    using engine::MAXP;
    using engine::MAXS;
    if (C.FROZEN) return false;
    const STATE& B = *SY.BASE;
    const int NA = B.NA, NP = B.NP, NS = B.NS;
    const char Y = C.VAR[1];
    const double YS = C.VAL[1];
    const double YSC = Y == 'V' ? std::fmax(std::fabs(YS), 1e-6) : Y == 'S' ? 1.0e4 : 1.0e6;
    double LLO[MAXA + 1], LHI[MAXA + 1];
    LAMBYATOM(SLO, LLO);
    LAMBYATOM(SHI, LHI);
    bool ACT[MAXP + 1];
    int IDX[MAXP + 1], NV = NA;
    double TOTAL = 0.0, AMAX = 0.0;
    for (int I = 1; I <= NA; ++I) {
        TOTAL += std::fabs(B.A(I));
        AMAX = std::fmax(AMAX, std::fabs(B.A(I)));
    }
    const double YLO = GETVAR(SLO, Y), YHI = GETVAR(SHI, Y);
    const double W = std::fmin(0.99, std::fmax(0.01, (YS - YLO) / (YHI - YLO)));
    std::vector<double> U;
    for (int I = 1; I <= NA; ++I) U.push_back(0.5 * (LLO[I] + LHI[I]));
    for (int M = 1; M <= NP; ++M) {
        ACT[M] = SLO.PMOLS(M) > 0.0 || SHI.PMOLS(M) > 0.0;
        IDX[M] = ACT[M] ? NV++ : -1;
        if (ACT[M]) U.push_back(std::fmax((1.0 - W) * SLO.PMOLS(M) + W * SHI.PMOLS(M), 1.0E-6 * TOTAL));
    }
    const int IX = NV++;
    U.push_back(FREE == 'T' ? 0.5 * (SLO.T + SHI.T) : 0.5 * (SLO.P + SHI.P));
    const int N = NV;
    auto W1 = std::make_unique<STATE>(B);
    double V = 0, UU = 0, H = 0, SS = 0, WM = 0;
    // The residuals at U: populations, mol-fraction sums, the property.
    auto RES = [&](const std::vector<double>& X, std::vector<double>& R) {
        const double T = FREE == 'T' ? X[IX] : FIX, P = FREE == 'T' ? FIX : X[IX];
        *W1 = B;
        thermo::SPPROP(*W1, T, P);
        double XJ[MAXS + 1];
        for (int J = 1; J <= NS; ++J) {
            double E = -W1->G(J);
            for (int I = 1; I <= NA; ++I) E += X[I - 1] * W1->N(I, J);
            XJ[J] = std::exp(std::fmin(E, 700.0));
        }
        R.assign(N, 0.0);
        for (int M = 1; M <= NP; ++M) {
            double Z = 0.0;
            for (int J = engine::FIRSTJ(*W1, M); J <= engine::LASTJ(*W1, M); ++J) {
                const double MJ = ACT[M] ? X[IDX[M]] * XJ[J] : 0.0;
                W1->MOLS(J) = MJ;
                Z += XJ[J];
                for (int I = 1; I <= NA; ++I) R[I - 1] += W1->N(I, J) * MJ;
            }
            if (ACT[M]) R[IDX[M]] = Z - 1.0;
        }
        for (int I = 1; I <= NA; ++I) R[I - 1] = (R[I - 1] - B.A(I)) / AMAX;
        W1->KFROZ = 1;
        engine::EPROP(*W1, 1, T, P, V, UU, H, SS, WM);
        if (W1->IERR != 0) return false;
        W1->V = V, W1->U = UU, W1->H = H, W1->S = SS, W1->WM = WM, W1->T = T, W1->P = P;
        R[IX] = (GETVAR(*W1, Y) - YS) / YSC;
        return true;
    };
    std::vector<double> R0, R1;
    bool DONE = false;
    for (int IT = 0; IT < 100 && !DONE; ++IT) {
        if (!RES(U, R0)) return false;
        double RM = 0.0;
        for (double X : R0) RM = std::fmax(RM, std::fabs(X));
        // The Jacobian by forward differences, column by column.
        std::vector<std::vector<double>> J(N, std::vector<double>(N + 1));
        for (int K = 0; K < N; ++K) {
            std::vector<double> X = U;
            const double HK = K < NA ? 1.0E-7 : 1.0E-7 * std::fabs(U[K]);
            X[K] += HK;
            if (!RES(X, R1)) return false;
            for (int R = 0; R < N; ++R) J[R][K] = (R1[R] - R0[R]) / HK;
        }
        for (int R = 0; R < N; ++R) J[R][N] = -R0[R];
        for (int CC = 0; CC < N; ++CC) {
            int PIV = CC;
            for (int R = CC + 1; R < N; ++R)
                if (std::fabs(J[R][CC]) > std::fabs(J[PIV][CC])) PIV = R;
            if (J[PIV][CC] == 0.0) return false;
            std::swap(J[CC], J[PIV]);
            for (int R = CC + 1; R < N; ++R) {
                const double F = J[R][CC] / J[CC][CC];
                for (int K = CC; K <= N; ++K) J[R][K] -= F * J[CC][K];
            }
        }
        std::vector<double> D(N);
        for (int R = N - 1; R >= 0; --R) {
            double X = J[R][N];
            for (int K = R + 1; K < N; ++K) X -= J[R][K] * D[K];
            D[R] = X / J[R][R];
        }
        double F = 1.0;
        for (int I = 0; I < NA; ++I)
            if (std::fabs(D[I]) * F > 1.0) F = 1.0 / std::fabs(D[I]);
        if (std::fabs(D[IX]) * F > 0.05 * U[IX]) F = 0.05 * U[IX] / std::fabs(D[IX]);
        for (int M = 1; M <= NP; ++M)
            if (ACT[M] && U[IDX[M]] + F * D[IDX[M]] < 0.1 * U[IDX[M]]) F = 0.9 * U[IDX[M]] / -D[IDX[M]];
        for (int K = 0; K < N; ++K) U[K] += F * D[K];
        // The engine's final tests (populations to SMALL, sums to 1.0E-10) and a step
        // of the free variable far inside the state iteration's tolerance.
        const double TOL = FREE == 'T' ? 1.0E-6 : 1.0E-9 * U[IX];
        if (RM < 1.0E-10 && F == 1.0 && std::fabs(D[IX]) < TOL) DONE = true;
    }
    if (!DONE || !RES(U, R0)) return false;
    for (int K = 0; K < N; ++K) {
        if (K < NA || K == IX) {
            if (K < NA && std::fabs(R0[K]) >= engine::SMALL) return false;
        } else if (std::fabs(R0[K]) >= 1.0E-10) {
            return false;
        }
    }
    S = *W1;
    S.KFROZ = 0;
    S.NB = NA;
    for (int I = 1; I <= NA; ++I) {
        S.IB(I) = I;
        S.LAMDA(I) = U[I - 1];
    }
    return true;
}

// The safeguarded search for the pairs with a free T or P (MODEI 2-9), from the free
// variables of X0 (a converged state, or the estimates).
bool SEARCH(const SYSTEM& SY, const CASEIN& C, double T0, double P0, STATE& S, int& NEVAL, int& NPASS,
            bool& SECOND)
{
    EVALUATOR EV{SY, C, S};
    const char Y = C.VAR[1];  // the specified variable other than T or P (or V)
    const double YS = C.VAL[1];
    bool OK = false;
    double TS = 0.0, PS = 0.0;
    // A bracket of the tolerance's width whose ends differ by far more than the
    // slope beside it makes over that width holds a jump, not a root.
    auto ISJUMP = [&](const std::function<std::optional<double>(double)>& F, const BRACKET& BR, double X,
                      double TOL) {
        const double XO = X == BR.A ? BR.A - (BR.B - BR.A) : BR.B + (BR.B - BR.A);
        const double FX = X == BR.A ? BR.FA : BR.FB;
        auto FO = F(XO);
        if (!FO) return false;
        const double SLOPE = std::fabs(*FO - FX) / std::fabs(XO - X);
        return std::fabs(BR.FB - BR.FA) > 100.0 * (SLOPE * TOL + 1e-12 * std::fabs(YS));
    };
    // The states at both ends, and the two-phase state between them.
    bool JUMPED = false;
    auto JUMPAT = [&](const std::function<std::optional<double>(double)>& F, const BRACKET& BR, char FREE,
                      double FIX) {
        const bool LOWFIRST = (BR.FA < 0.0) == (BR.A < BR.B);
        const double XL = LOWFIRST ? std::fmin(BR.A, BR.B) : std::fmax(BR.A, BR.B);
        const double XH = LOWFIRST ? std::fmax(BR.A, BR.B) : std::fmin(BR.A, BR.B);
        if (!F(XL)) return false;
        auto SL = std::make_unique<STATE>(S);
        if (!F(XH)) return false;
        auto SH = std::make_unique<STATE>(S);
        return JUMP(SY, C, *SL, *SH, FREE, FIX, S);
    };
    if (C.MODEI >= 2 && C.MODEI <= 3) {  // T, with V or S: P free; V and S fall with P
        TS = C.VAL[0];
        auto F = [&](double P) -> std::optional<double> {
            if (!EV(TS, P)) return std::nullopt;
            return GETVAR(S, Y) - YS;
        };
        BRACKET BR;
        OK = ROOT1(F, P0, -1, 1.0e-6, 1.0e12, 1.5, TOLP, PS, &BR);
        if (OK ? ISJUMP(F, BR, PS, TOLP(PS)) : BR.A != BR.B) JUMPED = JUMPAT(F, BR, 'P', TS);
    } else if (C.MODEI >= 4 && C.MODEI <= 6) {  // P, with V, H or S: T free; they rise with T
        PS = C.VAL[0];
        auto F = [&](double T) -> std::optional<double> {
            if (!EV(T, PS)) return std::nullopt;
            return GETVAR(S, Y) - YS;
        };
        BRACKET BR;
        OK = ROOT1(F, T0, 1, 100.0, 8000.0, 1.05, TOLT, TS, &BR);
        if (OK ? ISJUMP(F, BR, TS, TOLT(TS)) : BR.A != BR.B) JUMPED = JUMPAT(F, BR, 'T', PS);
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
    SECOND = JUMPED;
    if (JUMPED) {
        NEVAL = EV.NEVAL;
        NPASS = EV.NPASS;
        SETVAR(S, C.VAR[0], C.VAL[0]);
        SETVAR(S, C.VAR[1], C.VAL[1]);
        return true;
    }
    if (OK) OK = EV(TS, PS);
    SECOND = EV.SECOND;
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
void SOUNDS(const STATE& SOL, bool FROZEN, bool SECOND, RESULT& R)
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
    // A state of the second inner method has no basis the engine's iteration could
    // go on from: no equilibrium derivatives there.
    if (SECOND) return;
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
    std::unique_ptr<STATE> LASTANY; // ... or found by the second inner method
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
        // The iterate a fresh estimate's iteration gave up at: element potentials to
        // start the second inner method from when no case of the chain converged.
        std::unique_ptr<STATE> GAVEUP;
        if (!OK) GAVEUP = std::make_unique<STATE>(*S);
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
        bool SECOND = false;
        if (!OK && C.MODEI >= 2 && C.MODEI <= 9) {
            int NEVAL = 0, NPASS = 0;
            const double T0 = ANCH ? ANCH->T : C.TEST, P0 = ANCH ? ANCH->P : C.PEST;
            OK = SEARCH(SY, C, T0, P0, *S, NEVAL, NPASS, SECOND);
            S->NTPIT = NEVAL;
            S->NEQIT = NPASS;
            R.METHOD = "search";
        }
        // (T,P) where the iteration cannot settle: the second inner method, from the
        // element potentials of the last converged case.
        if (!OK && C.MODEI == 1 && !C.FROZEN && (LASTANY || GAVEUP->NB > 0)) {
            double L[engine::MAXA + 1];
            LAMBYATOM(LASTANY ? *LASTANY : *GAVEUP, L);
            for (int I = 1; I <= S->NA; ++I)
                if (!(std::fabs(L[I]) < 1.0E3)) L[I] = 0.0;
            *S = START(SY, C);
            OK = INNER2(*S, C.VAL[0], C.VAL[1], L, L);
            S->NTPIT = 0;
            S->NEQIT = 0;
            SECOND = OK;
            R.METHOD = "second method";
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
        // Only a state of the engine's own iteration can be restarted from.
        if (!SECOND) LASTOK = std::make_unique<STATE>(*S);
        if (!C.FROZEN) LASTANY = std::make_unique<STATE>(*S);
        if (C.SOUND) {
            SOUNDS(*S, C.FROZEN, SECOND, R);
            if (!R.HAVES) {
                if (!R.MESSAGE.empty()) R.MESSAGE += "; ";
                R.MESSAGE += "no sound speed: an evaluation failed or the mixture is not stable";
            }
        }
    }
}

}  // namespace batch
