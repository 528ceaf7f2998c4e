// selspc.cpp: SELSPC, the phase and species selection of a run, with its listings
// LSTPHS and its helpers.
//
// The user types the species of each phase in turn; species of the loaded file are
// taken with their data, any other name is a species typed by hand, whose atomic
// composition and constant data are asked here (its table values are asked by
// HANDPR at each temperature).  A phase is all gas or all condensed, and there is at
// most one gas phase.  Any limit overflow or inconsistent phase drops everything
// typed so far and starts the selection again from the file display.
#include <cctype>

#include "common/channel.h"
#include "common/format.h"
#include "solver/dialogue/dialogue.h"
#include "solver/dialogue/selspc.h"
#include "species/atoms.h"

namespace dialogue {

using common::FLIST;
using common::IUCON;
using common::NAME8;
using common::RLIST;
using common::SYM2;
using common::WRITE;
using engine::MAXA;
using engine::MAXP;
using engine::MAXS;

bool FINDSP(const engine::STATE& S, const NAME8& NAME, int JFIRST)
{
    for (int J = JFIRST; J <= S.NS; ++J)
        if (S.SNAME(J) == NAME) return true;
    return false;
}

namespace {

// How a step of the selection ends.
enum SELRES { GOON, RESTART };

void aborted(common::Channels& io) { WRITE(io, IUCON, "(' Input aborted;  Try again.')"); }

// Add NAME to phase NP; the limits are checked first.
SELRES add_species(common::Channels& io, STATE& S, const NAME8& NAME, int& NTYPED)
{
    if (S.NS == MAXS) {
        WRITE(io, IUCON, "(/' Too many species specified.  This version', ' is limited to ',I2,'.')",
              FLIST().i(MAXS));
        aborted(io);
        return RESTART;
    }
    if (S.NP > MAXP) {
        WRITE(io, IUCON, "(/' Too many phases specified.  This version', ' is limited to ',I2,'.')",
              FLIST().i(MAXP));
        aborted(io);
        return RESTART;
    }
    S.NS = S.NS + 1;
    NTYPED = NTYPED + 1;
    S.SNAME(S.NS) = NAME;
    S.MPH(S.NS) = S.NP;
    return GOON;
}

// A species not in the file: gas (-1), condensed (-2) or an entry error (0)?
int ASKSPC(common::Channels& io, const NAME8& NAME)
{
    for (;;) {
        WRITE(io, IUCON,
              "(/' Species ',A8,' is not in the file.  Is it a gas,'/"
              " ' a condensed species, or an entry error (g/c/e)? '$)",
              FLIST().a(NAME));
        char C = ' ';
        common::READF(io, IUCON, "(A1)", RLIST().a(&C, 1));
        if (C == 'G' || C == 'g') return -1;
        if (C == 'C' || C == 'c') return -2;
        if (C == 'E' || C == 'e') return 0;
    }
}

bool is_gas(const STATE& S, const FILETAB& F, int J)
{
    return S.IFILE(J) > 0 ? F.FDENS(S.IFILE(J)) == 0.0f : S.IFILE(J) == -1;
}

// The atomic composition of typed species J, as terms such as 2H, 1O, -1e-.
SELRES ask_composition(common::Channels& io, STATE& S, int J)
{
    for (;;) {
        // 1. The examples, the symbols so far, and the prompt.
        WRITE(io, IUCON,
              "(/' Enter the atomic composition of   ',A8, ' as per these examples:'/"
              " '  Atomic composition of H2O       2H 1O'/"
              " '  Atomic composition of Na+       1Na -1e-')",
              FLIST().a(S.SNAME(J)));
        if (S.NA > 0)
            WRITE(io, IUCON, "(' Use the symbols below if these atoms are', ' involved:'/' ',20(2X,A2))",
                  FLIST().as(&S.ANAME(1), S.NA));
        WRITE(io, IUCON,
              "(' Enter  @  to redo the species selection.'//"
              "  '  Atomic composition of ',A8,'  '$)",
              FLIST().a(S.SNAME(J)));
        LINE80 L;
        RDLINE(io, L);
        // 2. The terms, separated by blanks; 3. the end of the line ends them.
        bool BAD = false;
        int K = 1;
        for (;;) {
            while (K <= 80 && L(K) == ' ') ++K;
            if (K > 80) break;
            if (L(K) == '@') return RESTART;
            SYM2 SYM;
            int ICNT = 0;
            if (!species::read_atom_term(L, K, SYM, ICNT)) {
                BAD = true;
                break;
            }
            int I = 1;
            while (I <= S.NA && S.ANAME(I) != SYM) ++I;
            if (I > S.NA) {  // a new atom kind
                if (S.NA == MAXA) {
                    WRITE(io, IUCON, "(' Too many atoms specified.  This version', ' is limited to ',I2,'.')",
                          FLIST().i(MAXA));
                    aborted(io);
                    return RESTART;
                }
                S.NA = S.NA + 1;
                S.ANAME(S.NA) = SYM;
            }
            S.N(I, J) = ICNT;
        }
        if (!BAD) return GOON;
        WRITE(io, IUCON, "(' Data error; try again')");  // the terms read so far stay
    }
}

// Molal mass, enthalpy of formation and (condensed) density of typed species J.
void ask_constants(common::Channels& io, STATE& S, int J)
{
    for (;;) {  // 1.
        WRITE(io, IUCON, "(/' Enter thermodynamic data for ',A/ '    Molal mass (g/mol)?  '$)",
              FLIST().a(S.SNAME(J)));
        if (common::READLD(io, IUCON, RLIST().d(S.WMOL(J))) != common::RDOK) continue;
        if (S.WMOL(J) > 0.0) break;
        WRITE(io, IUCON, "(' The molal mass must be positive;', ' try again'/)");
    }
    for (;;) {  // 2.
        WRITE(io, IUCON, "('    Enthalpy of formation at 298.15 K', ' (kcal/mol)?  '$)");
        if (common::READLD(io, IUCON, RLIST().d(S.HFORM(J))) == common::RDOK) break;
    }
    if (S.IFILE(J) == -1) {  // 3. a gas
        S.DENS(J) = 0.0;
    } else {
        for (;;) {
            WRITE(io, IUCON, "('    Density (g/cm*3)?  '$)");
            if (common::READLD(io, IUCON, RLIST().d(S.DENS(J))) == common::RDOK && S.DENS(J) > 0.0)
                break;
        }
    }
    WRITE(io, IUCON, "(' In a moment you will enter', ' temperature-dependent data for ',A/)",
          FLIST().a(S.SNAME(J)));  // 4.
}

// One pass of the selection from the file display; RESTART drops it all.
SELRES select_once(common::Channels& io, RunLoop& D, STATE& S, const FILETAB& F)
{
    // 1. The file and its species.
    WRITE(io, IUCON, "(/' Species data file: ',A/)", FLIST().a(F.SPFNAM));
    if (F.FNS > 0) WRITE(io, IUCON, "(8(2X,A8))", FLIST().as(&F.FSNAME(1), F.FNS));
    // 2.
    S.NS = 0;
    S.NP = 0;
    D.KMAN = 0;
    int JFIRST = 1;
    for (;;) {
        // 3. The next phase.
        S.NP = S.NP + 1;
        int NTYPED = 0;
        WRITE(io, IUCON,
              "(/' Type the species in phase ',I2,', separated', ' by commas.  When typing'/"
              " ' file species above, be sure to use EXACTLY', ' the same characters.'/"
              " ' If you enter other species you will need', ' their thermochemical data.'/"
              " ' Type * to include all gas species above, ', ' # for all condensates.'/"
              " ' Just <return> if you are finished specifying phases.'/)",
              FLIST().i(S.NP));
        // 4. Its species line(s).
        LINE80 L;
        RDLINE(io, L);
        bool CONT = false;
        int K = 1;
        for (;;) {
            K = NXTITM(io, L, K, CONT);
            if (K == 0) break;
            if (L(K) == '*' || L(K) == '#') {  // every gas, or every condensate, of the file
                const bool GAS = L(K) == '*';
                for (int KF = 1; KF <= F.FNS; ++KF) {
                    if ((F.FDENS(KF) == 0.0f) != GAS) continue;
                    if (FINDSP(S, F.FSNAME(KF), JFIRST)) continue;
                    if (add_species(io, S, F.FSNAME(KF), NTYPED) == RESTART) return RESTART;
                }
            } else {
                const NAME8 NAME = CPYNAM(L, K);
                if (!FINDSP(S, NAME, JFIRST))
                    if (add_species(io, S, NAME, NTYPED) == RESTART) return RESTART;
            }
            CONT = false;
            K = ENDITM(L, K);
            if (K == 0) break;
        }
        // 5. The end of the phase; an empty one ends the phases.
        if (NTYPED == 0) {
            if (S.NS == 0) {
                S.IERR = 1;
                return GOON;
            }
            S.NP = S.NP - 1;
            break;
        }
        S.NSP(S.NP) = NTYPED;
        JFIRST = S.NS + 1;
    }

    // 6. File species, or typed by hand as gas or condensed.
    for (int J = 1; J <= S.NS; ++J) {
        int KF = 1;
        while (KF <= F.FNS && F.FSNAME(KF) != S.SNAME(J)) ++KF;
        if (KF <= F.FNS) {
            S.IFILE(J) = KF;
        } else {
            D.KMAN = 1;
            const int KIND = ASKSPC(io, S.SNAME(J));
            if (KIND == 0) return RESTART;
            S.IFILE(J) = KIND;
        }
    }

    // 7. Each phase all gas or all condensed; one gas phase at most.
    bool GASSEEN = false;
    for (int M = 1; M <= S.NP; ++M) {
        const int JF = engine::FIRSTJ(S, M), JL = engine::LASTJ(S, M);
        const bool GAS = is_gas(S, F, JF);
        for (int J = JF + 1; J <= JL; ++J) {
            if (is_gas(S, F, J) != GAS) {
                WRITE(io, IUCON,
                      "(/' Phase ',I2,' is improperly defined.'/"
                      " ' A phase must be all gas or all condensates.')",
                      FLIST().i(M));
                aborted(io);
                return RESTART;
            }
        }
        if (GAS) {
            if (GASSEEN) {
                WRITE(io, IUCON, "(/' Phase ',I2,' is a duplicate gas phase. ', ' Only one is allowed.')",
                      FLIST().i(M));
                aborted(io);
                return RESTART;
            }
            GASSEEN = true;
        }
    }

    // 8. The file atoms that a selected file species contains, in the file's order.
    for (int J = 1; J <= S.NS; ++J)
        for (int I = 1; I <= MAXA; ++I) S.N(I, J) = 0;
    common::arr1<int, MAXA> IUSE{};  // file atom of run atom I
    S.NA = 0;
    for (int IF = 1; IF <= F.FNA; ++IF) {
        bool USED = false;
        for (int J = 1; J <= S.NS; ++J)
            if (S.IFILE(J) > 0 && F.FNAT(IF, S.IFILE(J)) != 0) USED = true;
        if (USED) {
            S.NA = S.NA + 1;
            S.ANAME(S.NA) = F.FATSYM(IF);
            IUSE(S.NA) = IF;
        }
    }
    const int NAF = S.NA;

    // 9. Atom counts: copied for file species, asked for typed ones.
    for (int J = 1; J <= S.NS; ++J) {
        if (S.IFILE(J) > 0) {
            for (int I = 1; I <= NAF; ++I) S.N(I, J) = F.FNAT(IUSE(I), S.IFILE(J));
        } else if (ask_composition(io, S, J) == RESTART) {
            return RESTART;
        }
    }

    // 10. Constant data.
    for (int J = 1; J <= S.NS; ++J) {
        if (S.IFILE(J) > 0) {
            const int KF = S.IFILE(J);
            S.DENS(J) = F.FDENS(KF);
            S.HFORM(J) = F.FHFOR(KF);
            S.WMOL(J) = F.FWMOL(KF);
            S.ILOW(J) = F.FILOW(KF);
            S.IHIGH(J) = F.FIHI(KF);
        } else {
            ask_constants(io, S, J);
            S.ILOW(J) = 0;
            S.IHIGH(J) = 0;
        }
    }

    // 11. The same atom kinds as the last completed run (in any order)?  Then each
    //     atom takes its last population.  A last-run count of 0 records that no run
    //     has completed: a system without atoms (a typed species given no atomic
    //     composition) is not "the same" as a run that never was, which would offer
    //     the frozen composition of a last run that does not exist.
    if (D.LNA != S.NA || D.LNA == 0) {
        D.KSAME = 0;
    } else {
        D.KSAME = 1;
        for (int I = 1; I <= S.NA; ++I) {
            int IL = 1;
            while (IL <= D.LNA && D.LANAME(IL) != S.ANAME(I)) ++IL;
            if (IL > D.LNA) {
                D.KSAME = 0;
                break;
            }
            S.A(I) = D.LA(IL);
        }
    }
    S.IERR = 0;
    return GOON;
}

}  // namespace

void SELSPC(common::Channels& io, RunLoop& D, STATE& S, const FILETAB& F)
{
    S.FT = &F;  // the species properties read the tables the species came from
    while (select_once(io, D, S, F) == RESTART) {
    }
}

void LSTPHS(common::Channels& io, const STATE& S, int UNIT)
{
    for (int M = 1; M <= S.NP; ++M) {
        WRITE(io, UNIT, "(' Phase ',I2,' species:')", FLIST().i(M));
        const int JF = engine::FIRSTJ(S, M);
        WRITE(io, UNIT, "(8(2X,A8))", FLIST().as(&S.SNAME(JF), S.NSP(M)));
    }
}

}  // namespace dialogue
