// simp1.cpp: SIMP1, the first basis and distribution by a revised simplex method.
//
// Dropping the mixing terms ln X, the minimum of the Gibbs function becomes the
// linear programme: minimise sum cost(j) MOLS(j) over MOLS >= 0 subject to the atom
// balances sum_j N(i,j) MOLS(j) = A(i).  Stage 1 finds a feasible distribution with
// one artificial species per atom kind (index NS+k, one atom of kind k, mols of
// either sign, since a population such as that of electrons may be negative) by
// minimising the sum of their absolute mols; stage 2 minimises the cost.  The
// artificial species still basic at zero mols after stage 1 mark the dependent atoms.
//   IBX, JBX, KBX, NBX  the basis arrays to fill (the state's own or a candidate's)
//   IMODE  0: cost G(j);  1: cost G(j) - ln PMOLS(MPH(j)), absent phases at the least
//          PMOLS present
// IERR: 0 done; 1 pass limit or singular system; 3 the populations cannot be met.
// Leaves the multipliers of the last pass in SLAMDA (first element potentials).
#include <cmath>

#include "common/format.h"
#include "solver/engine/engine.h"

namespace engine {

void SIMP1(STATE& S, arr1<int, MAXA>& IBX, arr1<int, MAXA>& JBX,
           arr1<int, MAXS + MAXA>& KBX, int& NBX, int IMODE)
{
    const int NA = S.NA;
    const int NS = S.NS;
    arr1<double, MAXS> GG{};      // stage-2 cost of each species
    arr1<int, MAXA> IBSAV{};      // the atom order of stage 1
    auto ART = [&](int J) { return J > NS; };  // an artificial species?
    // Atom count of species J in basis position M: an artificial species holds one
    // atom of the kind of its own position.
    auto NCOL = [&](int M, int J) -> double {
        if (ART(J)) return (J - NS == M) ? 1.0 : 0.0;
        return (double)S.N(IBX(M), J);
    };

    // 1. Least phase mols present, standing in for the absent phases in IMODE 1.
    double PMIN = HUGE;
    if (IMODE == 1) {
        for (int M = 1; M <= S.NP; ++M) {
            if (S.PMOLS(M) > 0.0 && S.PMOLS(M) < PMIN) PMIN = S.PMOLS(M);
        }
    }
    // 2.-3. The artificial species form the first basis and carry the populations.
    NBX = NA;
    for (int K = 1; K <= NA; ++K) IBX(K) = K;
    for (int K = 1; K <= NBX; ++K) {
        const int J = NS + K;
        S.MOLS(J) = S.A(IBX(K));
        JBX(K) = J;
        KBX(J) = kb::BASE;
    }
    // 4. Real species: no mols yet; their stage-2 costs.
    for (int J = 1; J <= NS; ++J) {
        S.MOLS(J) = 0.0;
        GG(J) = S.G(J);
        if (IMODE == 1) {
            const int M = S.MPH(J);
            if (S.PMOLS(M) > 0.0) GG(J) = GG(J) - std::log(S.PMOLS(M));
            else GG(J) = GG(J) - std::log(PMIN);
        }
    }
    // 5. One pass limit for both stages.
    int ISTAGE = 1;
    int IPASS = 0;
    int NT = NBX + NS;
    const int LIMPAS = 2 * NT;

    // Cost of a species in the current stage (stage 1: the sign of an artificial
    // species' mols, re-read every pass).
    auto COST = [&](int J) -> double {
        if (ISTAGE == 1) {
            if (!ART(J)) return 0.0;
            return (S.MOLS(J) < 0.0) ? -1.0 : 1.0;
        }
        return GG(J);
    };

    for (;;) {
        // 6. Start of a stage.
        if (S.MONLEV >= 3)
            common::WRITE(S.MONOUT, "(/' SIMP1: IB =',20I3)", common::FLIST().is(&IBX(1), NBX));
        for (;;) {
            // 7. A pass.
            IPASS = IPASS + 1;
            if (S.MONLEV >= 3) {
                common::WRITE(S.MONOUT, "(/' SIMP1: round ',I2,'   pass ',I2)",
                              common::FLIST().i(ISTAGE).i(IPASS));
                common::WRITE(S.MONOUT, "(' JB:  ',20(I3))", common::FLIST().is(&JBX(1), NBX));
                common::WRITE(S.MONOUT, "(' KB:  ',20(I3))", common::FLIST().is(&KBX(1), NT));
                common::WRITE(S.MONOUT, "(' MOLS:  ',5(1PE14.5))",
                              common::FLIST().rs(&S.MOLS(1), NT));
            }
            // 8. Pass limit.
            if (IPASS > LIMPAS) {
                if (S.MONLEV >= 1) common::WRITE(S.MONOUT, "(/' Too many passes in SIMP1')");
                S.IERR = ierr::SINGULAR;
                return;
            }
            // 9. Multipliers: sum_m N(IB(m), JB(k)) SLAMDA(m) = cost(JB(k)).
            for (int K = 1; K <= NBX; ++K) {
                const int J = JBX(K);
                S.SLAMDA(K) = COST(J);
                for (int M = 1; M <= NBX; ++M) S.AMAT(K, M) = NCOL(M, J);
            }
            LSOLVE(MAXM, S.AMAT.data(), &S.SLAMDA(1), NBX, S.IERR);
            if (S.IERR != ierr::OK) return;
            if (S.MONLEV >= 4)
                common::WRITE(S.MONOUT, "(' SLAMDA: ',5(1PE14.5))",
                              common::FLIST().rs(&S.SLAMDA(1), NBX));
            // 10. Pricing: the reduced advantage s = -cost(j) + sum_k n SLAMDA(k);
            //     the first species with the largest positive value enters.
            double SMAX = 0.0;
            int JIN = 0;
            for (int J = 1; J <= NT; ++J) {
                if (KBX(J) != kb::ORDINARY) continue;  // basic or barred
                double SUM;
                if (ISTAGE == 1) SUM = ART(J) ? -1.0 : 0.0;
                else SUM = -GG(J);
                double AMAX = std::fabs(SUM);
                for (int K = 1; K <= NBX; ++K) {
                    const double T = NCOL(K, J) * S.SLAMDA(K);
                    SUM = SUM + T;
                    AMAX = std::fmax(AMAX, std::fabs(T));
                }
                if (AMAX * SMALL > std::fabs(SUM)) SUM = 0.0;
                if (S.MONLEV >= 4)
                    common::WRITE(S.MONOUT, "(' J = ',I3,'   S = ',1PE14.5)",
                                  common::FLIST().i(J).r(SUM));
                if (SUM > SMAX) { SMAX = SUM; JIN = J; }
            }
            if (JIN == 0) break;  // nothing improves: end of the stage
            // 11. Direction: change of the base species' mols per mol of JIN.
            for (int K = 1; K <= NBX; ++K) {
                S.AMAT(K, MAXM + 1) = -NCOL(K, JIN);
                for (int M = 1; M <= NBX; ++M) S.AMAT(K, M) = NCOL(K, JBX(M));
            }
            LSOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, MAXM + 1), NBX, S.IERR);
            if (S.IERR != ierr::OK) return;
            if (S.MONLEV >= 4)
                common::WRITE(S.MONOUT, "(' V:    ',5(1PE14.5))",
                              common::FLIST().rs(&S.AMAT(1, MAXM + 1), NBX));
            // 12. Ratio test: the first base species to reach zero leaves; among
            //     (near-)equal ratios an artificial species is preferred.
            int JOUT = 0;
            int KOUT = 0;
            double TMIN = HUGE;
            for (int K = 1; K <= NBX; ++K) {
                const int J = JBX(K);
                const double VK = S.AMAT(K, MAXM + 1);
                if (!((VK < 0.0 && S.MOLS(J) >= 0.0) || (VK > 0.0 && S.MOLS(J) < 0.0)))
                    continue;  // does not move towards zero
                double T = -S.MOLS(J) / VK;
                if (std::fabs(T - TMIN) <= TMIN * SMALL) T = TMIN;
                if (T < TMIN || (T == TMIN && ART(J))) { JOUT = J; KOUT = K; TMIN = T; }
            }
            if (JOUT == 0) break;  // nothing leaves: end of the stage
            // 13. Exchange; a value that cancels to its own rounding becomes 0.
            for (int K = 1; K <= NBX; ++K) {
                const int J = JBX(K);
                const double E = std::fabs(S.MOLS(J)) * SMALL;
                S.MOLS(J) = S.MOLS(J) + TMIN * S.AMAT(K, MAXM + 1);
                if (std::fabs(S.MOLS(J)) <= E) S.MOLS(J) = 0.0;
            }
            S.MOLS(JOUT) = 0.0;
            S.MOLS(JIN) = TMIN;
            KBX(JIN) = kb::BASE;
            JBX(KOUT) = JIN;
            KBX(JOUT) = kb::ORDINARY;
            // 14. Stage 1 ends as soon as no artificial species is basic.
            if (ISTAGE == 1) {
                bool ANYART = false;
                for (int K = 1; K <= NBX; ++K) if (ART(JBX(K))) ANYART = true;
                if (!ANYART) break;
            }
        }
        // 15. End of stage 2: the optimum.
        if (ISTAGE == 2) {
            S.IERR = ierr::OK;
            return;
        }
        // 16.0 An artificial species left basic at zero mols marks a dependent atom
        //      only if no species can take its place.  After a tie in the ratio
        //      test it may stay basic although real species still span its atom
        //      (AC entering at A = C leaves A's artificial at zero, with C still
        //      free): such an atom is not dependent, and treating it as one would
        //      let the later steps lose its population.  A species whose direction
        //      has a non-zero component at that position is exchanged in at zero
        //      mols (a degenerate exchange: no mols change).
        bool HELD = false;  // some artificial species still holds mols?
        for (int K = 1; K <= NBX; ++K)
            if (ART(JBX(K)) && S.MOLS(JBX(K)) != 0.0) HELD = true;
        for (int K = 1; K <= NBX && !HELD; ++K) {
            if (!ART(JBX(K))) continue;
            for (int J = 1; J <= NS; ++J) {
                if (KBX(J) != kb::ORDINARY) continue;  // basic or barred
                for (int KK = 1; KK <= NBX; ++KK) {
                    S.AMAT(KK, MAXM + 1) = -NCOL(KK, J);
                    for (int M = 1; M <= NBX; ++M) S.AMAT(KK, M) = NCOL(KK, JBX(M));
                }
                LSOLVE(MAXM, S.AMAT.data(), &S.AMAT(1, MAXM + 1), NBX, S.IERR);
                if (S.IERR != ierr::OK) return;
                double VMAX = 0.0;
                for (int KK = 1; KK <= NBX; ++KK)
                    VMAX = std::fmax(VMAX, std::fabs(S.AMAT(KK, MAXM + 1)));
                if (std::fabs(S.AMAT(K, MAXM + 1)) > VMAX * SMALL) {
                    KBX(JBX(K)) = kb::ORDINARY;
                    S.MOLS(J) = 0.0;
                    KBX(J) = kb::BASE;
                    JBX(K) = J;
                    break;
                }
            }
        }
        // 16.1 End of stage 1: keep the real base species; an artificial one that
        //      still holds mols means the populations cannot be met.
        int KP = 0;
        for (int M = 1; M <= NBX; ++M) {
            const int J = JBX(M);
            if (!ART(J)) {
                KP = KP + 1;
                JBX(KP) = J;
            } else if (S.MOLS(J) != 0.0) {
                S.IERR = ierr::POPULATIONS;
                return;
            }
        }
        // 16.2 Independent atoms (their artificial species left the basis) first,
        //      the dependent atoms behind them.
        KP = 0;
        for (int I = 1; I <= NA; ++I) {
            IBSAV(I) = IBX(I);
            if (KBX(NS + I) == kb::ORDINARY) {
                KP = KP + 1;
                IBX(KP) = IBX(I);
            }
        }
        NBX = KP;
        if (NBX < NA) {
            for (int I = 1; I <= NA; ++I) {
                if (KBX(NS + I) != kb::ORDINARY) {
                    KP = KP + 1;
                    IBX(KP) = IBSAV(I);
                }
            }
        }
        // 16.3 Stage 2 on the real species only.
        ISTAGE = 2;
        NT = NS;
        IPASS = 0;
    }
}

}  // namespace engine
