// simp2.cpp: SIMP2, the redistribution of the estimate when species must reach a
// target mol fraction in their phase.
//
// Each target species f (code 2, target x_f in X) is eliminated through its deficit
// s_f = x_f (listed mols of its phase) - m_f >= 0.  With m_t the target mols and m_o
// the mols of the other listed species (the base species, then the code-3 species),
// the mol-fraction relations read AF m_t - B m_o = s, so m_t = Q (s + B m_o) with
// Q = AF^-1.  The variables of the linear programme are s and m_o; its constraints
// are the NB conditioned atom balances with m_t substituted; its objective is to
// make the total target mols as large as possible.  A revised simplex method solves
// it, with one artificial variable per conditioned row for feasibility.  A target
// whose whole phase comes out empty is dropped (code 3) and the programme is solved
// once more.  The basis, MOLS and the conditioning are then rebuilt.
// IERR: 0 done; 1 pass limit, singular system, or the conditioned populations
// cannot be met.
#include <cmath>

#include "common/fmax.h"
#include "common/format.h"
#include "solver/engine/engine.h"

namespace engine {

namespace {

using common::FLIST;
using common::WRITE;

// The programme of one SIMP2 call: its listed species, its variables and their
// columns.  Variables 1..NSMF are the deficits of the targets, NSMF+1..NS2 the mols
// of the other listed species, NS2+1..NS2+NB the artificial variables.
struct PROGRAMME {
    // Listed species: targets, base species and dropped targets are distinct
    // species, so NS2 <= NS and NS2 + NB <= NS + NA.
    arr1<int, MAXS> JS2{};                // species of listed position v
    arr1<int, MAXS + MAXA> KB2{};         // -2 deficit, -1 base, -3 code 3, 9 artificial;
                                          // positive while basic
    arr1<int, MAXA> LB2{};                // variable at basis position k
    arr1<double, MAXS + MAXA> Y{};        // value of variable v
    // The three matrices are written in full (1..NSMF, 1..NO) before they are read,
    // so they are not cleared on every call (6.6 KB).
    arr2<double, MAXM, MAXM> AF;          // mol-fraction relations of the targets
    arr2<double, MAXM, MAXM> Q;           // AF^-1
    arr2<double, MAXM, MAXS> B;           // coupling of the targets to the others
    arr1<double, MAXS> F{};               // optimisation cost of variable v
    // The conditioned balance column of variable v: of the listed species from
    // conditioned_columns, of the artificial variables (one atom IB, the column of C)
    // from the first basis; written before read, not cleared.  NS2 + NB <= NS + NA.
    arr2<double, MAXA, MAXS + MAXA> DC;
    arr1<double, MAXA> EREL{};            // relative residual of row k

    int NSMF = 0;                         // targets
    int NS2 = 0;                          // listed species
    int NO = 0;                           // listed species other than the targets
    int ISTAGE = 1;                       // 1 feasibility, 2 optimum
    int NT = 0;                           // variables of the stage
    int KRUN = 1;                         // run 1, or 2 after dropped targets
};

// Conditioned atom number of species J in row K.
double nc(const STATE& S, int K, int J)
{
    if (S.KB(J) == kb::BASE) return (S.JB(K) == J) ? 1.0 : 0.0;
    double SUM = S.C(K, 1) * S.N(S.IB(1), J);
    for (int L = 2; L <= S.NB; ++L) SUM = SUM + S.C(K, L) * S.N(S.IB(L), J);
    return SUM;
}

// Column of variable V in conditioned row K.
double col(const STATE&, const PROGRAMME& W, int K, int V)
{
    return W.DC(K, V);
}

// Cost of a basic variable in the current stage.
double cost(const PROGRAMME& W, int V)
{
    if (W.ISTAGE == 1) {
        if (V > W.NS2) return (W.Y(V) < 0.0) ? -1.0 : 1.0;
        return 0.0;
    }
    return W.F(V);
}

// Steps 2-4: the listed species (targets, base species, dropped targets), no mols
// yet.  IERR 1 for more targets than the work matrix holds.
void list_species(STATE& S, PROGRAMME& W)
{
    W.NSMF = 0;
    for (int J = 1; J <= S.NS; ++J) {
        S.MOLS(J) = 0.0;
        if (S.KB(J) == kb::TARGET) {
            W.NSMF = W.NSMF + 1;
            W.JS2(W.NSMF) = J;
            W.KB2(W.NSMF) = -2;
        }
    }
    // The relation matrix is inverted in the work matrix: at most MAXM targets.
    if (W.NSMF > MAXM) { S.IERR = ierr::SINGULAR; return; }
    W.NS2 = W.NSMF;
    for (int K = 1; K <= S.NB; ++K) {
        W.NS2 = W.NS2 + 1;
        W.JS2(W.NS2) = S.JB(K);
        W.KB2(W.NS2) = -1;
    }
    for (int J = 1; J <= S.NS; ++J) {
        if (S.KB(J) == kb::DROPPED) {
            W.NS2 = W.NS2 + 1;
            W.JS2(W.NS2) = J;
            W.KB2(W.NS2) = -3;
        }
    }
    W.NO = W.NS2 - W.NSMF;
    // 4. Monitor.
    if (S.MONLEV >= 3) {
        WRITE(*S.IO, S.MONOUT, "(/' SIMP2: KRUN ',I2,'    NB,NSMF,NB,NS2 =',4I4)",
              FLIST().i(W.KRUN).i(S.NB).i(W.NSMF).i(S.NB).i(W.NS2));
        WRITE(*S.IO, S.MONOUT, "('  IB:   ',20I3)", FLIST().is(&S.IB(1), S.NB));
        WRITE(*S.IO, S.MONOUT, "(' JS2:   ',20I3)", FLIST().is(&W.JS2(1), W.NS2));
    }
    S.IERR = ierr::OK;
}

// Steps 5-8: the mol-fraction relations AF, their inverse Q, the coupling B and
// the costs F.  IERR 1 when AF is singular.
void relations(STATE& S, PROGRAMME& W)
{
    const int NSMF = W.NSMF;
    // 5. AF(I,I') = x_I for targets of the same phase, minus 1 on the diagonal.
    for (int I = 1; I <= NSMF; ++I) {
        for (int IP = 1; IP <= NSMF; ++IP)
            W.AF(I, IP) = (S.MPH(W.JS2(IP)) == S.MPH(W.JS2(I))) ? S.X(W.JS2(I)) : 0.0;
        W.AF(I, I) = W.AF(I, I) - 1.0;
    }
    if (S.MONLEV >= 4) {
        for (int I = 1; I <= NSMF; ++I) {
            FLIST L;
            for (int IP = 1; IP <= NSMF; ++IP) L.r(W.AF(I, IP));
            WRITE(*S.IO, S.MONOUT, "(' A:   ',6(1PE12.4))", L);
        }
    }
    // 6. Q = AF^-1, one column at a time.
    for (int K = 1; K <= NSMF; ++K) {
        for (int I = 1; I <= NSMF; ++I) {
            for (int IP = 1; IP <= NSMF; ++IP) S.AMAT(I, IP) = W.AF(I, IP);
            S.AMAT(I, MAXM + 1) = (I == K) ? 1.0 : 0.0;
        }
        LSOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, MAXM + 1), NSMF, S.IERR);
        if (S.IERR != ierr::OK) return;
        for (int I = 1; I <= NSMF; ++I) W.Q(I, K) = S.AMAT(I, MAXM + 1);
        if (S.MONLEV >= 4) WRITE(*S.IO, S.MONOUT, "(' Q:   ',6(1PE12.4))", FLIST().rs(&W.Q(1, K), NSMF));
    }
    // 7. B(I,i2) = -x_I for the other listed species of the same phase.
    if (W.NO > 0) {
        for (int I = 1; I <= NSMF; ++I)
            for (int I2 = 1; I2 <= W.NO; ++I2)
                W.B(I, I2) = (S.MPH(W.JS2(NSMF + I2)) == S.MPH(W.JS2(I))) ? -S.X(W.JS2(I)) : 0.0;
        if (S.MONLEV >= 4) {
            for (int I = 1; I <= NSMF; ++I) {
                FLIST L;
                for (int I2 = 1; I2 <= W.NO; ++I2) L.r(W.B(I, I2));
                WRITE(*S.IO, S.MONOUT, "(' B:   ',6(1PE12.4))", L);
            }
        }
    }
    // 8. Costs: sum_v F(v) Y(v) is minus the total mols of the targets.
    for (int V = 1; V <= NSMF; ++V) {
        double SUM = W.Q(1, V);
        for (int I = 2; I <= NSMF; ++I) SUM = SUM + W.Q(I, V);
        W.F(V) = -SUM;
    }
    for (int V = NSMF + 1; V <= W.NS2; ++V) {
        double SUM = 0.0;
        for (int I = 1; I <= NSMF; ++I) {
            for (int IP = 1; IP <= NSMF; ++IP) {
                const double T = W.Q(I, IP) * W.B(IP, V - NSMF);
                SUM = (I == 1 && IP == 1) ? T : SUM + T;
            }
        }
        W.F(V) = -SUM;
    }
    if (S.MONLEV >= 4) WRITE(*S.IO, S.MONOUT, "(' F:   ',6(1PE12.4))", FLIST().rs(&W.F(1), W.NS2));
}

// Step 9: conditioned columns with the targets substituted:
// r(k,I') = sum_I'' NC(k, JS2(I'')) Q(I'',I').
void conditioned_columns(STATE& S, PROGRAMME& W)
{
    const int NSMF = W.NSMF;
    arr2<double, MAXA, MAXM> R{};
    for (int K = 1; K <= S.NB; ++K) {
        for (int IP = 1; IP <= NSMF; ++IP) {
            double SUM = nc(S, K, W.JS2(1)) * W.Q(1, IP);
            for (int I2 = 2; I2 <= NSMF; ++I2) SUM = SUM + nc(S, K, W.JS2(I2)) * W.Q(I2, IP);
            R(K, IP) = SUM;
        }
    }
    for (int K = 1; K <= S.NB; ++K) {
        for (int V = 1; V <= W.NS2; ++V) {
            if (V <= NSMF) {
                W.DC(K, V) = R(K, V);
            } else {
                double SUM = 0.0;
                if (NSMF >= 1) {
                    SUM = R(K, 1) * W.B(1, V - NSMF);
                    for (int IP = 2; IP <= NSMF; ++IP) SUM = SUM + R(K, IP) * W.B(IP, V - NSMF);
                    SUM = SUM + nc(S, K, W.JS2(V));
                } else {
                    SUM = nc(S, K, W.JS2(V));
                }
                W.DC(K, V) = SUM;
            }
        }
    }
    if (S.MONLEV >= 4) {
        for (int K = 1; K <= S.NB; ++K) {
            FLIST L;
            for (int V = 1; V <= W.NS2; ++V) L.r(W.DC(K, V));
            WRITE(*S.IO, S.MONOUT, "(' DC:  ',6(1PE12.4))", L);
        }
    }
}

// Steps 14-15: the multipliers, and the entering variable (the first with the
// largest positive advantage; 0 = none).  IERR 1 when the basis is singular.
int price(STATE& S, PROGRAMME& W)
{
    // 14. Multipliers.
    for (int K = 1; K <= S.NB; ++K) {
        const int V = W.LB2(K);
        S.SLAMDA(K) = cost(W, V);
        for (int M = 1; M <= S.NB; ++M) S.AMAT(K, M) = col(S, W, M, V);
    }
    LSOLVE(MAXM, S.AMAT.data(), &S.SLAMDA(1), S.NB, S.IERR);
    if (S.IERR != ierr::OK) return 0;
    if (S.MONLEV >= 4) WRITE(*S.IO, S.MONOUT, "(' SLAMDA: ',5(1PE14.5))", FLIST().rs(&S.SLAMDA(1), S.NB));
    // 15. Pricing.
    double SMAX = 0.0;
    int VIN = 0;
    for (int V = 1; V <= W.NT; ++V) {
        if (W.KB2(V) >= 0) continue;  // basic
        double SUM;
        if (W.ISTAGE == 1) SUM = (V > W.NS2) ? -1.0 : 0.0;
        else SUM = -W.F(V);
        double AMAX = std::fabs(SUM);
        for (int K = 1; K <= S.NB; ++K) {
            const double T = col(S, W, K, V) * S.SLAMDA(K);
            SUM = SUM + T;
            AMAX = common::FMAX(AMAX, std::fabs(T));
        }
        if (AMAX * SMALL > std::fabs(SUM)) SUM = 0.0;
        if (S.MONLEV >= 4) WRITE(*S.IO, S.MONOUT, "(' L,SL = ',I4,1PE14.5)", FLIST().i(V).r(SUM));
        if (SUM > SMAX) { SMAX = SUM; VIN = V; }
    }
    return VIN;
}

// Steps 16-17: the direction of the entering variable VIN and the ratio test, an
// artificial variable preferred among equal ratios.  The leaving variable VOUT at
// basis position KOUT (0 = none) and the step TMIN.  IERR 1 when singular.
void ratio_test(STATE& S, const PROGRAMME& W, int VIN, int& VOUT, int& KOUT, double& TMIN)
{
    // 16. Direction.
    for (int K = 1; K <= S.NB; ++K) {
        S.AMAT(K, MAXM + 1) = -col(S, W, K, VIN);
        for (int M = 1; M <= S.NB; ++M) S.AMAT(K, M) = col(S, W, K, W.LB2(M));
    }
    LSOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, MAXM + 1), S.NB, S.IERR);
    if (S.IERR != ierr::OK) return;
    arr1<double, MAXA> VD{};
    for (int K = 1; K <= S.NB; ++K) VD(K) = S.AMAT(K, MAXM + 1);
    if (S.MONLEV >= 4) WRITE(*S.IO, S.MONOUT, "(' V:     ',6(1PE12.4))", FLIST().rs(&VD(1), S.NB));
    // 17. Ratio test.
    for (int K = 1; K <= S.NB; ++K) {
        const int V = W.LB2(K);
        const double VK = VD(K);
        if (!((VK < 0.0 && W.Y(V) >= 0.0) || (VK > 0.0 && W.Y(V) < 0.0))) continue;
        double T = -W.Y(V) / VK;
        if (std::fabs(T - TMIN) <= TMIN * SMALL) T = TMIN;
        if (T < TMIN || (T == TMIN && W.NS2 < V)) { VOUT = V; KOUT = K; TMIN = T; }
    }
}

// Steps 18-19: the exchange, and fresh values of the basic variables from the
// conditioned balances; a value may reach zero but not cross it.  IERR 1 when
// singular.
void exchange(STATE& S, PROGRAMME& W, int VIN, int VOUT, int KOUT, double TMIN)
{
    // 18. Exchange.
    W.Y(VOUT) = 0.0;
    W.KB2(VOUT) = -W.KB2(VOUT);
    W.Y(VIN) = TMIN;
    W.KB2(VIN) = -W.KB2(VIN);
    W.LB2(KOUT) = VIN;
    // 19. Fresh values.
    for (int K = 1; K <= S.NB; ++K) {
        S.AMAT(K, MAXM + 1) = S.PC(K);
        for (int M = 1; M <= S.NB; ++M) S.AMAT(K, M) = col(S, W, K, W.LB2(M));
    }
    LSOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, MAXM + 1), S.NB, S.IERR);
    if (S.IERR != ierr::OK) return;
    for (int K = 1; K <= S.NB; ++K) {
        const int V = W.LB2(K);
        double YV = S.AMAT(K, MAXM + 1);
        if ((YV < 0.0 && W.Y(V) >= 0.0) || (YV > 0.0 && W.Y(V) < 0.0)) YV = 0.0;
        W.Y(V) = YV;
    }
    if (S.MONLEV >= 4) WRITE(*S.IO, S.MONOUT, "(' Y:  ',6(1PE12.4))", FLIST().rs(&W.Y(1), W.NT));
}

// Steps 20-21: the relative residual of every conditioned row; where one is above
// 1E-12, one row is dropped (the one with the smallest residual still untried) and
// the others are solved for the basic variables other than the one just entered.
void correct_errors(STATE& S, PROGRAMME& W, int VIN)
{
    // 20. Error check.
    bool FAIL = false;
    for (int K = 1; K <= S.NB; ++K) {
        double R = S.PC(K);
        double AMAX = std::fabs(S.PC(K));
        for (int M = 1; M <= S.NB; ++M) {
            const int V = W.LB2(M);
            const double T = W.Y(V) * col(S, W, K, V);
            AMAX = common::FMAX(AMAX, std::fabs(T));
            R = R - T;
        }
        if (AMAX != 0.0) R = std::fabs(R / AMAX);
        if (S.MONLEV >= 3)
            WRITE(*S.IO, S.MONOUT, "(' Error check; K = ',I3,'  SUM =',E12.4)", FLIST().i(K).r(R));
        W.EREL(K) = R;
        if (R > 1.0E-12) FAIL = true;
    }
    // 21. Error correction.
    while (FAIL) {
        // 21.1 The row with the smallest residual still untried.
        int KE = 0;
        double EMIN = HUGE;
        for (int K = 1; K <= S.NB; ++K) {
            if (W.EREL(K) < EMIN) { EMIN = W.EREL(K); KE = K; }
        }
        // 21.2 Every row tried.
        if (KE == 0) {
            if (S.MONLEV >= 3) WRITE(*S.IO, S.MONOUT, "(' Error correction failed.')");
            return;
        }
        // 21.3-21.4 The reduced system.
        if (S.MONLEV >= 3)
            WRITE(*S.IO, S.MONOUT, "(' Attempting error correction: KE =',I3)", FLIST().i(KE));
        int NR = 0;
        for (int K = 1; K <= S.NB; ++K) {
            if (K == KE) continue;
            NR = NR + 1;
            S.AMAT(NR, MAXM + 1) = S.PC(K) - W.Y(VIN) * col(S, W, K, VIN);
            int NC2 = 0;
            for (int M = 1; M <= S.NB; ++M) {
                if (W.LB2(M) == VIN) continue;
                NC2 = NC2 + 1;
                S.AMAT(NR, NC2) = col(S, W, K, W.LB2(M));
            }
        }
        int IERRS = 0;
        if (NR >= 1) LSOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, MAXM + 1), NR, IERRS);
        if (IERRS != ierr::OK) {
            W.EREL(KE) = HUGE;
            continue;
        }
        int NC2 = 0;
        for (int M = 1; M <= S.NB; ++M) {
            if (W.LB2(M) == VIN) continue;
            NC2 = NC2 + 1;
            W.Y(W.LB2(M)) = S.AMAT(NC2, MAXM + 1);
        }
        return;
    }
}

// Steps 10-23: the revised simplex method, both stages, to the optimum (IERR 0),
// or IERR 1 (pass limit, singular system, an artificial variable left after the
// feasibility stage).
void solve_programme(STATE& S, PROGRAMME& W)
{
    // 10. First basis: the artificial variables carry the populations
    //     (sum_k C(.,k) A(IB(k)) = PC).
    for (int V = 1; V <= W.NS2; ++V) W.Y(V) = 0.0;
    // The columns of the artificial variables: the artificial variable of row M
    // holds one atom IB(M), its conditioned column is C(., M).
    for (int M = 1; M <= S.NB; ++M)
        for (int K = 1; K <= S.NB; ++K) W.DC(K, W.NS2 + M) = S.C(K, M);
    for (int K = 1; K <= S.NB; ++K) {
        W.Y(W.NS2 + K) = S.A(S.IB(K));
        W.LB2(K) = W.NS2 + K;
        W.KB2(W.NS2 + K) = 9;
    }
    // 11. Stages and their common pass limit.
    W.ISTAGE = 1;
    int IPASS = 0;
    W.NT = S.NB + W.NS2;
    const int LIMPAS = 2 * W.NT;

    for (;;) {
        // 12. A pass.
        IPASS = IPASS + 1;
        if (S.MONLEV >= 3) {
            WRITE(*S.IO, S.MONOUT, "(/' SIMP2: run ',I2,' round ',I2,'   pass ',I2)",
                  FLIST().i(W.KRUN).i(W.ISTAGE).i(IPASS));
            WRITE(*S.IO, S.MONOUT, "(' LB2:  ',20(I3))", FLIST().is(&W.LB2(1), S.NB));
            WRITE(*S.IO, S.MONOUT, "(' KB2:  ',20(I3))", FLIST().is(&W.KB2(1), W.NT));
            WRITE(*S.IO, S.MONOUT, "(' y:     ',6(1PE12.4))", FLIST().rs(&W.Y(1), W.NT));
        }
        // 13. Pass limit.
        if (IPASS > LIMPAS) {
            if (S.MONLEV >= 1) WRITE(*S.IO, S.MONOUT, "(/' Too many passes in SIMP2')");
            S.IERR = ierr::SINGULAR;
            return;
        }
        // 14-15.
        const int VIN = price(S, W);
        if (S.IERR != ierr::OK) return;
        int VOUT = 0;
        int KOUT = 0;
        double TMIN = HUGE;
        if (VIN != 0) {
            // 16-17.
            ratio_test(S, W, VIN, VOUT, KOUT, TMIN);
            if (S.IERR != ierr::OK) return;
        }
        if (VIN == 0 || VOUT == 0) {
            // 23. End of the feasibility stage: no artificial variable may remain.
            if (W.ISTAGE == 1) {
                for (int K = 1; K <= S.NB; ++K) {
                    if (W.LB2(K) > W.NS2) { S.IERR = ierr::SINGULAR; return; }
                }
                W.ISTAGE = 2;
                IPASS = 0;
                W.NT = W.NS2;
                continue;
            }
            S.IERR = ierr::OK;
            return;  // 24. the optimum
        }
        // 18-19.
        exchange(S, W, VIN, VOUT, KOUT, TMIN);
        if (S.IERR != ierr::OK) return;
        // 20-21.
        correct_errors(S, W, VIN);
        // 22. Stage 1 goes on while an artificial variable is basic.
        if (W.ISTAGE == 1) {
            bool ANYART = false;
            for (int K = 1; K <= S.NB; ++K) if (W.LB2(K) > W.NS2) ANYART = true;
            if (!ANYART) {
                W.ISTAGE = 2;
                W.NT = W.NS2;
                IPASS = 0;
            }
        }
    }
}

// Step 24: the mols of the listed species from the optimum.
void distribute(STATE& S, const PROGRAMME& W)
{
    const int NSMF = W.NSMF;
    // 24.1 Target mols m_t = Q (s + B m_o), over the base-species columns of B.
    for (int I = 1; I <= NSMF; ++I) {
        const int J = W.JS2(I);
        double SUM = 0.0;
        double AMAX = 0.0;
        for (int IP = 1; IP <= NSMF; ++IP) {
            const double T1 = W.Y(IP) * W.Q(I, IP);
            double BY = W.B(IP, 1) * W.Y(NSMF + 1);
            for (int K = 2; K <= S.NB; ++K) BY = BY + W.B(IP, K) * W.Y(NSMF + K);
            const double T2 = W.Q(I, IP) * BY;
            SUM = (IP == 1) ? T1 : SUM + T1;
            SUM = SUM + T2;
            AMAX = common::FMAX(AMAX, common::FMAX(std::fabs(T1), std::fabs(T2)));
        }
        if (AMAX * SMALL > std::fabs(SUM)) SUM = 0.0;
        S.MOLS(J) = SUM;
    }
    // 24.2 The other listed species.
    for (int I2 = 1; I2 <= W.NO; ++I2) S.MOLS(W.JS2(NSMF + I2)) = W.Y(NSMF + I2);
    // 24.3 Monitor.
    if (S.MONLEV >= 3) WRITE(*S.IO, S.MONOUT, "(' MOLS: ',6(1PE12.4))", FLIST().rs(&S.MOLS(1), S.NS));
}

// Step 25: a target whose whole phase is empty is dropped (code 3); then one second
// run, provided something else keeps mols.  Only the first run can ask for it, so
// at most two runs are made.  True for the second run.
bool drop_empty_targets(STATE& S, PROGRAMME& W)
{
    if (W.KRUN != 1) return false;
    int FL = 0;
    for (int I = 1; I <= W.NSMF; ++I) {
        const int J = W.JS2(I);
        if (S.MOLS(J) != 0.0) {
            FL = 1;
        } else {
            bool PHASE = false;  // some listed species of the phase has mols?
            for (int IP = 1; IP <= W.NS2; ++IP) {
                if (S.MPH(W.JS2(IP)) == S.MPH(J) && S.MOLS(W.JS2(IP)) != 0.0) PHASE = true;
            }
            if (PHASE) {
                FL = 1;
            } else {
                S.KB(J) = kb::DROPPED;
                W.KRUN = 2;
            }
        }
    }
    return W.KRUN == 2 && FL == 1;
}

// Steps 26-27: the new basis: the basic variables; a target whose deficit is basic
// becomes a base species, one at its bound keeps its target.  Then its conditioning
// (the code is not examined).
void new_basis(STATE& S, const PROGRAMME& W)
{
    S.NB = 0;
    for (int V = 1; V <= W.NS2; ++V) {
        const int J = W.JS2(V);
        if (W.KB2(V) > 0) {
            S.NB = S.NB + 1;
            S.JB(S.NB) = J;
            S.KB(J) = kb::BASE;
        } else if (W.KB2(V) == -2) {
            S.KB(J) = kb::TARGET;
        } else {
            S.KB(J) = kb::ORDINARY;
        }
    }
    condit_kept(S);
    if (S.MONLEV >= 3) WRITE(*S.IO, S.MONOUT, "(' Exit SIMP2; KB: ',30I2)", FLIST().is(&S.KB(1), S.NS));
}

}  // namespace

void SIMP2(STATE& S)
{
    PROGRAMME W;
    // 1. First run; 2. a second one after dropped targets.
    W.KRUN = 1;
    do {
        list_species(S, W);            // 2.-4.
        if (S.IERR != ierr::OK) return;
        relations(S, W);               // 5.-8.
        if (S.IERR != ierr::OK) return;
        conditioned_columns(S, W);     // 9.
        solve_programme(S, W);         // 10.-23.
        if (S.IERR != ierr::OK) return;
        distribute(S, W);              // 24.
    } while (drop_empty_targets(S, W));  // 25.
    new_basis(S, W);                   // 26.-27.
    S.IERR = ierr::OK;
}

}  // namespace engine
