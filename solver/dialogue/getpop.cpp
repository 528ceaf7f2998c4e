// getpop.cpp: the atom populations A(i) that constrain the equilibrium, typed
// directly (GETPOP), summed from reactant mols (GETRCT) or recomputed from the mols
// of a frozen mixture (GETFRZ); and their listing LSTPOP.
//
// The electron "e-" is special throughout: its population is a net charge, which
// may be zero or negative, and no reactant need supply it.  Sums whose terms cancel
// (the electrons of positive ions and of free electrons) are flushed to exact zero
// when they fall below SMALL times a term.
#include <cmath>

#include "common/channel.h"
#include "common/dialog.h"
#include "common/format.h"
#include "solver/dialogue/dialogue.h"
#include "solver/dialogue/selspc.h"

namespace dialogue {

using common::FLIST;
using common::IUCON;
using common::NAME8;
using common::RLIST;
using common::SYM2;
using common::WRITE;
using engine::MAXA;
using engine::MAXS;
using engine::SMALL;

namespace {
bool is_electron(const SYM2& SYM) { return SYM == SYM2("e-"); }
}  // namespace

void GETPOP(common::Channels& io, STATE& S)
{
    for (;;) {
        // 1. The atoms, in order.
        WRITE(io, IUCON,
              "(/' Your mixture has MOLECULES containing', ' the following ATOMS:' /' ',20(A,2X))",
              FLIST().as(&S.ANAME(1), S.NA));
        WRITE(io, IUCON, "(' Enter the (relative) mols of each ATOM,', ' in this order, separated by commas:')");
        // 2. Their mols.
        if (common::READLD(io, IUCON, RLIST().ds(&S.A(1), S.NA)) != common::RDOK) {
            WRITE(io, IUCON, "(/' Data input error; try again.')");
            continue;
        }
        // 3. Every atom but the electron must be present.
        bool OK = true;
        for (int I = 1; I <= S.NA && OK; ++I) {
            if (S.A(I) <= 0.0 && !is_electron(S.ANAME(I))) {
                WRITE(io, IUCON, "(/' The mols of ',A,' must be positive;', ' try again.')",
                      FLIST().a(S.ANAME(I)));
                OK = false;
            }
        }
        if (OK) return;
    }
}

void GETRCT(common::Channels& io, STATE& S, const FILETAB& F)
{
    NAME8 RNAME[MAXS + 1];  // the reactants, 1..NR
    int NR = 0;
    for (bool AGAIN = true; AGAIN;) {
        AGAIN = false;
        // 1. The file's species.
        WRITE(io, IUCON, "(/' Species data file: ',A/)", FLIST().a(F.SPFNAM));
        if (F.FNS > 0) WRITE(io, IUCON, "(8(2X,A8))", FLIST().as(&F.FSNAME(1), F.FNS));
        WRITE(io, IUCON,
              "(/' Type the reactants from this list,', ' separated by commas. '/"
              " ' Use EXACTLY the characters above. ', ' Just <return> to abort.'/)");
        NR = 0;
        // 2. The names, as on a species line (here * and # are names like others).
        LINE80 L;
        RDLINE(io, L);
        bool CONT = false;
        int K = 1;
        for (;;) {
            K = NXTITM(io, L, K, CONT);
            if (K == 0) break;
            const NAME8 NAME = CPYNAM(L, K);
            bool OLD = false;
            for (int R = 1; R <= NR; ++R)
                if (RNAME[R] == NAME) OLD = true;
            if (!OLD) {
                if (NR == MAXS) {
                    WRITE(io, IUCON, "(/' You can not use more than ',I2, ' species; try again.')",
                          FLIST().i(MAXS));
                    AGAIN = true;
                    break;
                }
                NR = NR + 1;
                RNAME[NR] = NAME;
            }
            CONT = false;
            K = ENDITM(L, K);
            if (K == 0) break;
        }
    }
    // 3. Nothing typed: abort.
    if (NR == 0) {
        S.IERR = 1;
        return;
    }
    // 4.
    common::arr1<bool, MAXA> HAVE{};
    for (int I = 1; I <= S.NA; ++I) {
        S.A(I) = 0.0;
        HAVE(I) = false;
    }
    // 5. Each reactant from the file, made of the system's atoms only.
    int KR[MAXS + 1];  // file index of reactant R
    for (int R = 1; R <= NR; ++R) {
        int KF = 1;
        while (KF <= F.FNS && F.FSNAME(KF) != RNAME[R]) ++KF;
        if (KF > F.FNS) {
            WRITE(io, IUCON, "(/' Species ',A,' is not in the data file. ')", FLIST().a(RNAME[R]));
            S.IERR = 1;
            return;
        }
        KR[R] = KF;
        for (int IF = 1; IF <= F.FNA; ++IF) {
            if (F.FNAT(IF, KF) == 0) continue;
            int I = 1;
            while (I <= S.NA && S.ANAME(I) != F.FATSYM(IF)) ++I;
            if (I > S.NA) {
                WRITE(io, IUCON, "(/' The reactant ',A,' contains ',A, ' atoms not present in your system.')",
                      FLIST().a(RNAME[R]).a(F.FATSYM(IF)));
                S.IERR = 1;
                return;
            }
            HAVE(I) = true;
        }
    }
    // 6. Every atom of the system but the electron from some reactant.
    for (int I = 1; I <= S.NA; ++I) {
        if (!HAVE(I) && !is_electron(S.ANAME(I))) {
            WRITE(io, IUCON, "(/' Your reactants must include  ', A,' atoms.')", FLIST().a(S.ANAME(I)));
            S.IERR = 1;
            return;
        }
    }
    // 7. The mols of each reactant, and the atoms they bring.
    for (int R = 1; R <= NR; ++R) {
        double RMOLS = 0.0;
        for (;;) {
            WRITE(io, IUCON, "(' Enter the mols of reactant ',A,' '$)", FLIST().a(RNAME[R]));
            if (common::READLD(io, IUCON, RLIST().d(RMOLS)) != common::RDOK) continue;
            if (RMOLS > 0.0) break;
            WRITE(io, IUCON, "(' The mols must be greater than zero.')");
        }
        const int KF = KR[R];
        for (int IF = 1; IF <= F.FNA; ++IF) {
            const int NC = F.FNAT(IF, KF);
            if (NC == 0) continue;
            int I = 1;
            while (S.ANAME(I) != F.FATSYM(IF)) ++I;  // present: checked in step 5
            const double TERM = NC * RMOLS;
            S.A(I) = S.A(I) + TERM;
            if (SMALL * std::fabs(TERM) > std::fabs(S.A(I))) S.A(I) = 0.0;  // cancelled
        }
    }
    S.IERR = 0;  // 8.
}

void GETFRZ(common::Channels& io, RunLoop& D, STATE& S)
{
    for (;;) {
        // 1. The species, in order.
        WRITE(io, IUCON, "(/' Here are the mixture MOLECULES:')");
        WRITE(io, IUCON, "(2X,10A8)", FLIST().as(&S.SNAME(1), S.NS));
        WRITE(io, IUCON,
              "(' Enter the (relative) mols of each MOLECULE', ' in the frozen mixture,'/"
              " ' in the order above, separated by commas:')");
        // 2. Their mols.
        if (common::READLD(io, IUCON, RLIST().ds(&S.MOLS(1), S.NS)) != common::RDOK) {
            WRITE(io, IUCON, "(/' Data input error; try again.')");
            continue;
        }
        // 3. The populations they make, and the atom with the largest one.
        common::arr1<double, MAXA> ANEW{};
        double AMAX = 0.0;
        int IMAX = 0;
        for (int I = 1; I <= S.NA; ++I) {
            double SUM = 0.0, TMAX = 0.0;
            for (int J = 1; J <= S.NS; ++J) {
                const double TERM = S.N(I, J) * S.MOLS(J);
                SUM = SUM + TERM;
                TMAX = std::fmax(TMAX, std::fabs(TERM));
            }
            if (std::fabs(SUM) < SMALL * TMAX) SUM = 0.0;  // cancelled
            ANEW(I) = SUM;
            if (SUM > AMAX) {
                AMAX = SUM;
                IMAX = I;
            }
        }
        // 4. Something must be there.
        if (AMAX == 0.0) {
            WRITE(io, IUCON, "(/' There must be a positive population; try again.')");
            continue;
        }
        // 5. The new populations against the old ones, to a common factor.
        const double R = S.A(IMAX) / ANEW(IMAX);
        bool OK = true;
        for (int I = 1; I <= S.NA && OK; ++I) {
            const double SC = R * ANEW(I);
            if (std::fabs(SC - S.A(I)) > std::fabs(SC) * SMALL) {
                WRITE(io, IUCON,
                      "(/' The relative population of ',A2, ' atoms is not the same as you specified earlier;')",
                      FLIST().a(S.ANAME(I)));
                if (common::YESNO(io, "Do you want to use the new population?")) {
                    if (D.KSAME == 2) D.KSAME = 1;
                } else {
                    LSTPOP(io, S, IUCON);
                    OK = false;
                }
            }
        }
        if (!OK) continue;
        // 6. The new populations hold from now on.
        for (int I = 1; I <= S.NA; ++I) S.A(I) = ANEW(I);
        for (int I = 1; I <= S.NA; ++I) {
            if (ANEW(I) == 0.0 && !is_electron(S.ANAME(I)))
                WRITE(io, IUCON,
                      "(/' WARNING!  You have specified zero mols for ',A, ' atoms.  This is o.k.'/"
                      " ' for this frozen composition run, but', ' not for equilibrium calculations.'/)",
                      FLIST().a(S.ANAME(I)));
        }
        // 7.
        WRITE(io, IUCON, "(' The relative atomic populations have been reset.')");
        LSTPOP(io, S, IUCON);
        return;
    }
}

void LSTPOP(common::Channels& io, const STATE& S, int UNIT)
{
    WRITE(io, UNIT, "(/' Atom   relative population')");
    for (int I = 1; I <= S.NA; ++I)
        WRITE(io, UNIT, "('   ',A,4X,1PE16.8)", FLIST().a(S.ANAME(I)).r(S.A(I)));
}

}  // namespace dialogue
