// initeq.cpp: INITEQ, the initial estimate of the equilibrium, and ESTDIS, the
// phase mols and mol fractions of an estimated distribution.
//
// The element-potential iteration adjusts only the element potentials and the
// phase mols, and needs a good starting point: the independent atoms and their base
// species (SIMP1), a distribution that meets the populations, element potentials
// consistent with the base species' mol fractions (ESTEP), with the basis repaired
// where the first choice is poor (FRESHB, exclusions) and the mols redistributed
// where species must reach a target mol fraction (SIMP2).
#include <algorithm>

#include "common/format.h"
#include "solver/engine/engine.h"

namespace engine {

void ESTDIS(STATE& S)
{
    // 1. Phase mols and mol fractions; an empty phase has all fractions 0.
    for (int M = 1; M <= S.NP; ++M) {
        const int J1 = FIRSTJ(S, M);
        const int J2 = LASTJ(S, M);
        double SUM = 0.0;
        for (int J = J1; J <= J2; ++J) SUM = (J == J1) ? S.MOLS(J) : SUM + S.MOLS(J);
        S.PMOLS(M) = SUM;
        if (S.PMOLS(M) != 0.0) {
            const double R = 1.0 / S.PMOLS(M);
            for (int J = J1; J <= J2; ++J) S.X(J) = R * S.MOLS(J);
        } else {
            for (int J = J1; J <= J2; ++J) S.X(J) = 0.0;
        }
    }
    // 2. Monitor.
    if (S.MONLEV >= 2) {
        common::WRITE(S.MONOUT, "(/' Estimated distribution:')");
        common::FLIST L;
        for (int M = 1; M <= S.NP; ++M) L.i(M).r(S.PMOLS(M));
        common::WRITE(S.MONOUT, "('   Phase ',I2,' mols =',1PE12.5)", L);
        for (int J1 = 1; J1 <= S.NS; J1 += 6) {
            const int J2 = std::min(J1 + 5, S.NS);
            const int NJ = J2 - J1 + 1;
            common::WRITE(S.MONOUT, "(6X,6(4X,A8))", common::FLIST().as(&S.SNAME(J1), NJ));
            common::WRITE(S.MONOUT, "('   mols:',6(1PE12.5))", common::FLIST().rs(&S.MOLS(J1), NJ));
            common::WRITE(S.MONOUT, "('      X:',6E12.5)", common::FLIST().rs(&S.X(J1), NJ));
        }
    }
}

// IERR: 0 done; otherwise the code of the failing step (SIMP1 1 or 3; CONDIT 1;
// ESTEP 4 or 1; FRESHB 1; SIMP2 1).
void INITEQ(STATE& S)
{
    arr1<double, MAXS> XOLD{};   // targets at the previous redistribution check
    arr1<double, MAXP> PMOLD{};  // phase mols at the previous redistribution check
    int NRED = 0;                // redistributions since the last SIMP1
    int NFRESH = 0;              // fresh-base exchanges since SIMP1 or a redistribution
    int NLAM = 0;                // repeats of ESTEP because the potentials moved
    int IFLAG = 0;               // result of the last ESTEP

    // 1. Entry.
    if (S.MONLEV >= 2) common::WRITE(S.MONOUT, "(/' Initialization:')");
    // 2. No fractions, no targets, every species free to enter.
    for (int J = 1; J <= S.NS; ++J) {
        S.X(J) = 0.0;
        XOLD(J) = 0.0;
        S.KB(J) = kb::ORDINARY;
    }
STEP3:
    // 3. Basis and first distribution by the plain g/RT values.
    SIMP1(S, S.IB, S.JB, S.KB, S.NB, 0);
    if (S.IERR != ierr::OK) return;
    // 4. Monitor.
    if (S.MONLEV >= 2) {
        common::WRITE(S.MONOUT, "(/' Independent atom    population')");
        for (int K = 1; K <= S.NB; ++K)
            common::WRITE(S.MONOUT, "(14X,A2,4X,1PE12.5)",
                          common::FLIST().a(S.ANAME(S.IB(K))).r(S.A(S.IB(K))));
    }
    // 5.-6. First element potentials: the simplex multipliers.
    for (int K = 1; K <= S.NB; ++K) S.LAMDA(K) = S.SLAMDA(K);
    for (int M = 1; M <= S.NP; ++M) PMOLD(M) = 0.0;
    // 7.-8. Conditioning of the basis.
    CONDIT(S);
    if (S.IERR != ierr::OK) return;
    NRED = 0;
STEP9:
    NFRESH = 0;
STEP10:
    ESTDIS(S);
    NLAM = 0;
STEP11:
    ESTEP(S, 0, NFRESH, IFLAG);
    if (S.IERR != ierr::OK) return;
    if (IFLAG == 4) {
        // 12. A base species the populations force to zero: exclude it, free the
        //     others, and choose the basis again.
        if (S.MONLEV >= 2) common::WRITE(S.MONOUT, "(/' Populations require exclusion of:')");
        for (int J = 1; J <= S.NS; ++J) {
            if (S.KB(J) == kb::EXCLUDED) {
                if (S.MONLEV >= 2) common::WRITE(S.MONOUT, "(5X,A)", common::FLIST().a(S.SNAME(J)));
            } else {
                S.KB(J) = kb::ORDINARY;
            }
        }
        goto STEP3;
    }
    if (IFLAG == 3) {
        // 13. A better base species: exchange it in.
        NFRESH = NFRESH + 1;
        FRESHB(S);
        if (S.IERR != ierr::OK) return;
        goto STEP10;
    }
    if (IFLAG == 2) goto STEP17;  // 14. a redistribution is needed
    if (IFLAG == 1) {
        // 15. The potentials moved: repeat, at most NB times.
        if (S.NB > NLAM) {
            NLAM = NLAM + 1;
            for (int J = 1; J <= S.NS; ++J) if (S.KB(J) == kb::PARTNER) S.KB(J) = kb::ORDINARY;
            goto STEP11;
        }
    }
    // 16. Settled at once: done; after repeats, check the targets.
    if (NLAM == 0) goto STEP19;
STEP17:
    // 17. Redistribution check: targets from the current potentials; a repeat with
    //     the same targets and the same phase mols changes nothing.
    if (S.NB <= NRED) goto STEP19;
    {
        NRED = NRED + 1;
        int CHG = 0;
        int ANY = 0;
        for (int J = 1; J <= S.NS; ++J) {
            if (S.KB(J) == kb::PARTNER) S.KB(J) = kb::TARGET;
            if (S.KB(J) == kb::TARGET) {
                ANY = 1;
                double T = -S.G(J);
                for (int K = 1; K <= S.NB; ++K) T = T + S.N(S.IB(K), J) * S.LAMDA(K);
                S.X(J) = EXPG(T);
                if (S.X(J) >= 1.0) S.X(J) = 1.0;
                if (S.X(J) != XOLD(J)) CHG = 1;
                XOLD(J) = S.X(J);
            }
        }
        for (int M = 1; M <= S.NP; ++M) {
            if (S.PMOLS(M) != PMOLD(M)) CHG = 1;
            PMOLD(M) = S.PMOLS(M);
        }
        if (ANY == 0 || CHG == 0) goto STEP19;
    }
    // 18. Redistribute towards the targets.
    if (S.MONLEV >= 2) {
        common::WRITE(S.MONOUT, "(/' Redistribution:')");
        for (int J = 1; J <= S.NS; ++J) {
            if (S.KB(J) == kb::TARGET)
                common::WRITE(S.MONOUT, "('   Target mol fraction =',E12.5, ' for ',A8)",
                              common::FLIST().r(S.X(J)).a(S.SNAME(J)));
        }
    }
    SIMP2(S);
    if (S.IERR != ierr::OK) return;
    goto STEP9;
STEP19:
    // 19. After a redistribution the working codes go; without one, partners stay.
    if (NRED != 0) {
        for (int J = 1; J <= S.NS; ++J) if (S.KB(J) == kb::TARGET || S.KB(J) == kb::PARTNER) S.KB(J) = kb::ORDINARY;
    }
    S.IERR = ierr::OK;
}

}  // namespace engine
