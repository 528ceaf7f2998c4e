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

#include "common/format.h"
#include "solver/engine/engine.h"

namespace engine {

void SIMP2(STATE& S)
{
    const int NS = S.NS;
    // Listed species: targets, base species and dropped targets are distinct
    // species, so NS2 <= NS and NS2 + NB <= NS + NA.
    arr1<int, MAXS> JS2{};                // species of listed position v
    arr1<int, MAXS + MAXA> KB2{};         // -2 deficit, -1 base, -3 code 3, 9 artificial;
                                          // positive while basic
    arr1<int, MAXA> LB2{};                // variable at basis position k
    arr1<double, MAXS + MAXA> Y{};        // value of variable v
    arr2<double, MAXM, MAXM> AF{};        // mol-fraction relations of the targets
    arr2<double, MAXM, MAXM> Q{};         // AF^-1
    arr2<double, MAXM, MAXS> B{};         // coupling of the targets to the others
    arr1<double, MAXS> F{};               // optimisation cost of variable v
    arr2<double, MAXA, MAXS> DC{};        // conditioned balance column of variable v
    arr1<double, MAXA> EREL{};            // relative residual of row k

    int NSMF = 0;
    int NS2 = 0;
    int NO = 0;
    int ISTAGE = 1;
    int NT = 0;

    // Conditioned atom number of species J in row K.
    auto NC = [&](int K, int J) -> double {
        if (S.KB(J) == kb::BASE) return (S.JB(K) == J) ? 1.0 : 0.0;
        double SUM = S.C(K, 1) * S.N(S.IB(1), J);
        for (int L = 2; L <= S.NB; ++L) SUM = SUM + S.C(K, L) * S.N(S.IB(L), J);
        return SUM;
    };
    // Column of variable V in conditioned row K.
    auto COL = [&](int K, int V) -> double {
        if (V <= NS2) return DC(K, V);
        return S.C(K, V - NS2);  // the artificial variable of row V-NS2: one atom IB
    };
    // Cost of a basic variable in the current stage.
    auto COST = [&](int V) -> double {
        if (ISTAGE == 1) {
            if (V > NS2) return (Y(V) < 0.0) ? -1.0 : 1.0;
            return 0.0;
        }
        return F(V);
    };

    // 1. First run.
    int KRUN = 1;
    for (;;) {
        // 2.-3. The listed species: targets, base species, dropped targets.
        NSMF = 0;
        for (int J = 1; J <= NS; ++J) {
            S.MOLS(J) = 0.0;
            if (S.KB(J) == kb::TARGET) {
                NSMF = NSMF + 1;
                JS2(NSMF) = J;
                KB2(NSMF) = -2;
            }
        }
        // The relation matrix is inverted in the work matrix: at most MAXM targets.
        if (NSMF > MAXM) { S.IERR = ierr::SINGULAR; return; }
        NS2 = NSMF;
        for (int K = 1; K <= S.NB; ++K) {
            NS2 = NS2 + 1;
            JS2(NS2) = S.JB(K);
            KB2(NS2) = -1;
        }
        for (int J = 1; J <= NS; ++J) {
            if (S.KB(J) == kb::DROPPED) {
                NS2 = NS2 + 1;
                JS2(NS2) = J;
                KB2(NS2) = -3;
            }
        }
        NO = NS2 - NSMF;
        // 4. Monitor.
        if (S.MONLEV >= 3) {
            common::WRITE(S.MONOUT, "(/' SIMP2: KRUN ',I2,'    NB,NSMF,NB,NS2 =',4I4)",
                          common::FLIST().i(KRUN).i(S.NB).i(NSMF).i(S.NB).i(NS2));
            common::WRITE(S.MONOUT, "('  IB:   ',20I3)", common::FLIST().is(&S.IB(1), S.NB));
            common::WRITE(S.MONOUT, "(' JS2:   ',20I3)", common::FLIST().is(&JS2(1), NS2));
        }
        // 5. AF(I,I') = x_I for targets of the same phase, minus 1 on the diagonal.
        for (int I = 1; I <= NSMF; ++I) {
            for (int IP = 1; IP <= NSMF; ++IP)
                AF(I, IP) = (S.MPH(JS2(IP)) == S.MPH(JS2(I))) ? S.X(JS2(I)) : 0.0;
            AF(I, I) = AF(I, I) - 1.0;
        }
        if (S.MONLEV >= 4) {
            for (int I = 1; I <= NSMF; ++I) {
                common::FLIST L;
                for (int IP = 1; IP <= NSMF; ++IP) L.r(AF(I, IP));
                common::WRITE(S.MONOUT, "(' A:   ',6(1PE12.4))", L);
            }
        }
        // 6. Q = AF^-1, one column at a time.
        for (int K = 1; K <= NSMF; ++K) {
            for (int I = 1; I <= NSMF; ++I) {
                for (int IP = 1; IP <= NSMF; ++IP) S.AMAT(I, IP) = AF(I, IP);
                S.AMAT(I, MAXM + 1) = (I == K) ? 1.0 : 0.0;
            }
            LSOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, MAXM + 1), NSMF, S.IERR);
            if (S.IERR != ierr::OK) return;
            for (int I = 1; I <= NSMF; ++I) Q(I, K) = S.AMAT(I, MAXM + 1);
            if (S.MONLEV >= 4)
                common::WRITE(S.MONOUT, "(' Q:   ',6(1PE12.4))",
                              common::FLIST().rs(&Q(1, K), NSMF));
        }
        // 7. B(I,i2) = -x_I for the other listed species of the same phase.
        if (NO > 0) {
            for (int I = 1; I <= NSMF; ++I)
                for (int I2 = 1; I2 <= NO; ++I2)
                    B(I, I2) = (S.MPH(JS2(NSMF + I2)) == S.MPH(JS2(I))) ? -S.X(JS2(I)) : 0.0;
            if (S.MONLEV >= 4) {
                for (int I = 1; I <= NSMF; ++I) {
                    common::FLIST L;
                    for (int I2 = 1; I2 <= NO; ++I2) L.r(B(I, I2));
                    common::WRITE(S.MONOUT, "(' B:   ',6(1PE12.4))", L);
                }
            }
        }
        // 8. Costs: sum_v F(v) Y(v) is minus the total mols of the targets.
        for (int V = 1; V <= NSMF; ++V) {
            double SUM = Q(1, V);
            for (int I = 2; I <= NSMF; ++I) SUM = SUM + Q(I, V);
            F(V) = -SUM;
        }
        for (int V = NSMF + 1; V <= NS2; ++V) {
            double SUM = 0.0;
            for (int I = 1; I <= NSMF; ++I) {
                for (int IP = 1; IP <= NSMF; ++IP) {
                    const double T = Q(I, IP) * B(IP, V - NSMF);
                    SUM = (I == 1 && IP == 1) ? T : SUM + T;
                }
            }
            F(V) = -SUM;
        }
        if (S.MONLEV >= 4)
            common::WRITE(S.MONOUT, "(' F:   ',6(1PE12.4))", common::FLIST().rs(&F(1), NS2));
        // 9. Conditioned columns with the targets substituted:
        //    r(k,I') = sum_I'' NC(k, JS2(I'')) Q(I'',I').
        {
            arr2<double, MAXA, MAXM> R{};
            for (int K = 1; K <= S.NB; ++K) {
                for (int IP = 1; IP <= NSMF; ++IP) {
                    double SUM = NC(K, JS2(1)) * Q(1, IP);
                    for (int I2 = 2; I2 <= NSMF; ++I2) SUM = SUM + NC(K, JS2(I2)) * Q(I2, IP);
                    R(K, IP) = SUM;
                }
            }
            for (int K = 1; K <= S.NB; ++K) {
                for (int V = 1; V <= NS2; ++V) {
                    if (V <= NSMF) {
                        DC(K, V) = R(K, V);
                    } else {
                        double SUM = 0.0;
                        if (NSMF >= 1) {
                            SUM = R(K, 1) * B(1, V - NSMF);
                            for (int IP = 2; IP <= NSMF; ++IP)
                                SUM = SUM + R(K, IP) * B(IP, V - NSMF);
                            SUM = SUM + NC(K, JS2(V));
                        } else {
                            SUM = NC(K, JS2(V));
                        }
                        DC(K, V) = SUM;
                    }
                }
            }
        }
        if (S.MONLEV >= 4) {
            for (int K = 1; K <= S.NB; ++K) {
                common::FLIST L;
                for (int V = 1; V <= NS2; ++V) L.r(DC(K, V));
                common::WRITE(S.MONOUT, "(' DC:  ',6(1PE12.4))", L);
            }
        }
        // 10. First basis: the artificial variables carry the populations
        //     (sum_k C(.,k) A(IB(k)) = PC).
        for (int V = 1; V <= NS2; ++V) Y(V) = 0.0;
        for (int K = 1; K <= S.NB; ++K) {
            Y(NS2 + K) = S.A(S.IB(K));
            LB2(K) = NS2 + K;
            KB2(NS2 + K) = 9;
        }
        // 11. Stages and their common pass limit.
        ISTAGE = 1;
        int IPASS = 0;
        NT = S.NB + NS2;
        const int LIMPAS = 2 * NT;

        for (;;) {
            // 12. A pass.
            IPASS = IPASS + 1;
            if (S.MONLEV >= 3) {
                common::WRITE(S.MONOUT, "(/' SIMP2: run ',I2,' round ',I2,'   pass ',I2)",
                              common::FLIST().i(KRUN).i(ISTAGE).i(IPASS));
                common::WRITE(S.MONOUT, "(' LB2:  ',20(I3))", common::FLIST().is(&LB2(1), S.NB));
                common::WRITE(S.MONOUT, "(' KB2:  ',20(I3))", common::FLIST().is(&KB2(1), NT));
                common::WRITE(S.MONOUT, "(' y:     ',6(1PE12.4))", common::FLIST().rs(&Y(1), NT));
            }
            // 13. Pass limit.
            if (IPASS > LIMPAS) {
                if (S.MONLEV >= 1) common::WRITE(S.MONOUT, "(/' Too many passes in SIMP2')");
                S.IERR = ierr::SINGULAR;
                return;
            }
            // 14. Multipliers.
            for (int K = 1; K <= S.NB; ++K) {
                const int V = LB2(K);
                S.SLAMDA(K) = COST(V);
                for (int M = 1; M <= S.NB; ++M) S.AMAT(K, M) = COL(M, V);
            }
            LSOLVE(MAXM, S.AMAT.data(), &S.SLAMDA(1), S.NB, S.IERR);
            if (S.IERR != ierr::OK) return;
            if (S.MONLEV >= 4)
                common::WRITE(S.MONOUT, "(' SLAMDA: ',5(1PE14.5))",
                              common::FLIST().rs(&S.SLAMDA(1), S.NB));
            // 15. Pricing: the first variable with the largest positive advantage.
            double SMAX = 0.0;
            int VIN = 0;
            for (int V = 1; V <= NT; ++V) {
                if (KB2(V) >= 0) continue;  // basic
                double SUM;
                if (ISTAGE == 1) SUM = (V > NS2) ? -1.0 : 0.0;
                else SUM = -F(V);
                double AMAX = std::fabs(SUM);
                for (int K = 1; K <= S.NB; ++K) {
                    const double T = COL(K, V) * S.SLAMDA(K);
                    SUM = SUM + T;
                    AMAX = std::fmax(AMAX, std::fabs(T));
                }
                if (AMAX * SMALL > std::fabs(SUM)) SUM = 0.0;
                if (S.MONLEV >= 4)
                    common::WRITE(S.MONOUT, "(' L,SL = ',I4,1PE14.5)", common::FLIST().i(V).r(SUM));
                if (SUM > SMAX) { SMAX = SUM; VIN = V; }
            }
            int VOUT = 0;
            int KOUT = 0;
            double TMIN = HUGE;
            if (VIN != 0) {
                // 16. Direction.
                for (int K = 1; K <= S.NB; ++K) {
                    S.AMAT(K, MAXM + 1) = -COL(K, VIN);
                    for (int M = 1; M <= S.NB; ++M) S.AMAT(K, M) = COL(K, LB2(M));
                }
                LSOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, MAXM + 1), S.NB, S.IERR);
                if (S.IERR != ierr::OK) return;
                arr1<double, MAXA> VD{};
                for (int K = 1; K <= S.NB; ++K) VD(K) = S.AMAT(K, MAXM + 1);
                if (S.MONLEV >= 4)
                    common::WRITE(S.MONOUT, "(' V:     ',6(1PE12.4))",
                                  common::FLIST().rs(&VD(1), S.NB));
                // 17. Ratio test, an artificial variable preferred among equal ratios.
                for (int K = 1; K <= S.NB; ++K) {
                    const int V = LB2(K);
                    const double VK = VD(K);
                    if (!((VK < 0.0 && Y(V) >= 0.0) || (VK > 0.0 && Y(V) < 0.0))) continue;
                    double T = -Y(V) / VK;
                    if (std::fabs(T - TMIN) <= TMIN * SMALL) T = TMIN;
                    if (T < TMIN || (T == TMIN && V > NS2)) { VOUT = V; KOUT = K; TMIN = T; }
                }
            }
            if (VIN == 0 || VOUT == 0) {
                // 23. End of the feasibility stage: no artificial variable may remain.
                if (ISTAGE == 1) {
                    for (int K = 1; K <= S.NB; ++K) {
                        if (LB2(K) > NS2) { S.IERR = ierr::SINGULAR; return; }
                    }
                    ISTAGE = 2;
                    IPASS = 0;
                    NT = NS2;
                    continue;
                }
                break;  // 24. the optimum
            }
            // 18. Exchange.
            Y(VOUT) = 0.0;
            KB2(VOUT) = -KB2(VOUT);
            Y(VIN) = TMIN;
            KB2(VIN) = -KB2(VIN);
            LB2(KOUT) = VIN;
            // 19. Fresh values of the basic variables from the conditioned balances;
            //     a value may reach zero but not cross it.
            for (int K = 1; K <= S.NB; ++K) {
                S.AMAT(K, MAXM + 1) = S.PC(K);
                for (int M = 1; M <= S.NB; ++M) S.AMAT(K, M) = COL(K, LB2(M));
            }
            LSOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, MAXM + 1), S.NB, S.IERR);
            if (S.IERR != ierr::OK) return;
            for (int K = 1; K <= S.NB; ++K) {
                const int V = LB2(K);
                double YV = S.AMAT(K, MAXM + 1);
                if ((YV < 0.0 && Y(V) >= 0.0) || (YV > 0.0 && Y(V) < 0.0)) YV = 0.0;
                Y(V) = YV;
            }
            if (S.MONLEV >= 4)
                common::WRITE(S.MONOUT, "(' Y:  ',6(1PE12.4))", common::FLIST().rs(&Y(1), NT));
            // 20. Error check: relative residual of every conditioned row.
            bool FAIL = false;
            for (int K = 1; K <= S.NB; ++K) {
                double R = S.PC(K);
                double AMAX = std::fabs(S.PC(K));
                for (int M = 1; M <= S.NB; ++M) {
                    const int V = LB2(M);
                    const double T = Y(V) * COL(K, V);
                    AMAX = std::fmax(AMAX, std::fabs(T));
                    R = R - T;
                }
                if (AMAX != 0.0) R = std::fabs(R / AMAX);
                if (S.MONLEV >= 3)
                    common::WRITE(S.MONOUT, "(' Error check; K = ',I3,'  SUM =',E12.4)",
                                  common::FLIST().i(K).r(R));
                EREL(K) = R;
                if (R > 1.0E-12) FAIL = true;
            }
            // 21. Error correction: drop one row and solve the others for the basic
            //     variables other than the one just entered.
            while (FAIL) {
                // 21.1 The row with the smallest residual still untried.
                int KE = 0;
                double EMIN = HUGE;
                for (int K = 1; K <= S.NB; ++K) {
                    if (EREL(K) < EMIN) { EMIN = EREL(K); KE = K; }
                }
                // 21.2 Every row tried.
                if (KE == 0) {
                    if (S.MONLEV >= 3) common::WRITE(S.MONOUT, "(' Error correction failed.')");
                    break;
                }
                // 21.3-21.4 The reduced system.
                if (S.MONLEV >= 3)
                    common::WRITE(S.MONOUT, "(' Attempting error correction: KE =',I3)",
                                  common::FLIST().i(KE));
                int NR = 0;
                for (int K = 1; K <= S.NB; ++K) {
                    if (K == KE) continue;
                    NR = NR + 1;
                    S.AMAT(NR, MAXM + 1) = S.PC(K) - Y(VIN) * COL(K, VIN);
                    int NC2 = 0;
                    for (int M = 1; M <= S.NB; ++M) {
                        if (LB2(M) == VIN) continue;
                        NC2 = NC2 + 1;
                        S.AMAT(NR, NC2) = COL(K, LB2(M));
                    }
                }
                int IERRS = 0;
                if (NR >= 1) LSOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, MAXM + 1), NR, IERRS);
                if (IERRS != 0) {
                    EREL(KE) = HUGE;
                    continue;
                }
                int NC2 = 0;
                for (int M = 1; M <= S.NB; ++M) {
                    if (LB2(M) == VIN) continue;
                    NC2 = NC2 + 1;
                    Y(LB2(M)) = S.AMAT(NC2, MAXM + 1);
                }
                break;
            }
            // 22. Stage 1 goes on while an artificial variable is basic.
            if (ISTAGE == 1) {
                bool ANYART = false;
                for (int K = 1; K <= S.NB; ++K) if (LB2(K) > NS2) ANYART = true;
                if (!ANYART) {
                    ISTAGE = 2;
                    NT = NS2;
                    IPASS = 0;
                }
            }
        }
        // 24.1 Target mols m_t = Q (s + B m_o), over the base-species columns of B.
        for (int I = 1; I <= NSMF; ++I) {
            const int J = JS2(I);
            double SUM = 0.0;
            double AMAX = 0.0;
            for (int IP = 1; IP <= NSMF; ++IP) {
                const double T1 = Y(IP) * Q(I, IP);
                double BY = B(IP, 1) * Y(NSMF + 1);
                for (int K = 2; K <= S.NB; ++K) BY = BY + B(IP, K) * Y(NSMF + K);
                const double T2 = Q(I, IP) * BY;
                SUM = (IP == 1) ? T1 : SUM + T1;
                SUM = SUM + T2;
                AMAX = std::fmax(AMAX, std::fmax(std::fabs(T1), std::fabs(T2)));
            }
            if (AMAX * SMALL > std::fabs(SUM)) SUM = 0.0;
            S.MOLS(J) = SUM;
        }
        // 24.2 The other listed species.
        for (int I2 = 1; I2 <= NO; ++I2) S.MOLS(JS2(NSMF + I2)) = Y(NSMF + I2);
        // 24.3 Monitor.
        if (S.MONLEV >= 3)
            common::WRITE(S.MONOUT, "(' MOLS: ',6(1PE12.4))", common::FLIST().rs(&S.MOLS(1), NS));
        // 25. A target whose whole phase is empty is dropped (code 3); then one second
        //     run, provided something else keeps mols.  Only the first run can ask
        //     for it, so at most two runs are made.
        if (KRUN == 1) {
            int FL = 0;
            for (int I = 1; I <= NSMF; ++I) {
                const int J = JS2(I);
                if (S.MOLS(J) != 0.0) {
                    FL = 1;
                } else {
                    bool PHASE = false;  // some listed species of the phase has mols?
                    for (int IP = 1; IP <= NS2; ++IP) {
                        if (S.MPH(JS2(IP)) == S.MPH(J) && S.MOLS(JS2(IP)) != 0.0) PHASE = true;
                    }
                    if (PHASE) {
                        FL = 1;
                    } else {
                        S.KB(J) = kb::DROPPED;
                        KRUN = 2;
                    }
                }
            }
            if (KRUN == 2 && FL == 1) continue;  // 2. the second run
        }
        break;
    }
    // 26. New basis: the basic variables; a target whose deficit is basic becomes a
    //     base species, one at its bound keeps its target.
    S.NB = 0;
    for (int V = 1; V <= NS2; ++V) {
        const int J = JS2(V);
        if (KB2(V) > 0) {
            S.NB = S.NB + 1;
            S.JB(S.NB) = J;
            S.KB(J) = kb::BASE;
        } else if (KB2(V) == -2) {
            S.KB(J) = kb::TARGET;
        } else {
            S.KB(J) = kb::ORDINARY;
        }
    }
    // 27. Conditioning of the new basis (its code is not examined).
    CONDIT(S);
    if (S.MONLEV >= 3)
        common::WRITE(S.MONOUT, "(' Exit SIMP2; KB: ',30I2)", common::FLIST().is(&S.KB(1), NS));
    S.IERR = ierr::OK;
}

}  // namespace engine
