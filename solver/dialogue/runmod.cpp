// runmod.cpp: RUNMOD, the choice of the pair of state variables that the next run
// holds fixed, the input of that pair and of estimates of a free T or P, the choice
// of a frozen composition, and the matrix of (P,T) cases of a table run.
//
// With species typed by hand only (T,P) runs are possible (their table values are
// asked at the given T), so a short menu is shown.  A value that is not asked keeps
// what the last run left in the mixture state: the "same as last run" options rely
// on it.  A frozen option sets KFROZ and shows the menu again, without the frozen
// options, for the pair of variables.
#include "common/channel.h"
#include "common/format.h"
#include "common/units.h"
#include "solver/dialogue/dialogue.h"

namespace dialogue {

using common::FLIST;
using common::IUCON;
using common::RLIST;
using common::WRITE;
using engine::MAXT;

namespace {

using common::ATM;  // Pa per atm
namespace kfroz = engine::kfroz;
namespace modei = engine::modei;

// One value, free form, after PROMPT; asked again after a typing error.
double ask_value(common::Channels& io, common::FMTSPEC PROMPT)
{
    for (;;) {
        WRITE(io, IUCON, PROMPT);
        double X = 0.0;
        if (common::READLD(io, IUCON, RLIST().d(X)) == common::RDOK) return X;
        WRITE(io, IUCON, "(/' Data input error; try again.')");
    }
}

void GETT(common::Channels& io, double& T)
{
    for (;;) {
        const double X = ask_value(io, "(/' Enter T (K): '$)");
        if (X >= 200.0 && X <= 6000.0) {
            T = X;
            return;
        }
        WRITE(io, IUCON, "(/' T must be in the range 200-6000K;', ' try again.')");
    }
}

void GETP(common::Channels& io, double& P)
{
    for (;;) {
        const double X = ask_value(io, "(/' Enter P (atm): '$)");
        if (X > 0.0) {
            P = X * ATM;
            return;
        }
        WRITE(io, IUCON, "(/' P must be positive; try again.')");
    }
}

void GETV(common::Channels& io, double& V)
{
    for (;;) {
        const double X = ask_value(io, "(/' Enter V (m**3/kg): '$)");
        if (X > 0.0) {
            V = X;
            return;
        }
        WRITE(io, IUCON, "(/' V must be positive; try again.')");
    }
}

void GETU(common::Channels& io, double& U) { U = ask_value(io, "(/' Enter U (J/kg): '$)"); }

void GETH(common::Channels& io, double& H) { H = ask_value(io, "(/' Enter H (J/kg): '$)"); }

void GETS(common::Channels& io, double& S)
{
    for (;;) {
        const double X = ask_value(io, "(/' Enter S (J/kg-K): '$)");
        if (X > 0.0) {
            S = X;
            return;
        }
        WRITE(io, IUCON, "(/' S must be positive; try again.')");
    }
}

void ESTT(common::Channels& io, double& T)
{
    for (;;) {
        const double X = ask_value(io, "(/' Enter estimated T (K): '$)");
        if (X >= 200.0 && X <= 6000.0) {
            T = X;
            return;
        }
        WRITE(io, IUCON, "(/' T must be in the range 200-6000K;', ' try again.')");
    }
}

void ESTP(common::Channels& io, double& P)
{
    for (;;) {
        const double X = ask_value(io, "(/' Enter estimated P (atm): '$)");
        if (X > 0.0) {
            P = X * ATM;
            return;
        }
        WRITE(io, IUCON, "(' P must be positive; try again.')");
    }
}

// A count of matrix values, 1..MAXT; 0 when the user gave up (a count of 0 or less).
int ask_count(common::Channels& io, common::FMTSPEC PROMPT)
{
    for (;;) {
        WRITE(io, IUCON, PROMPT);
        int N = 0;
        if (common::READLD(io, IUCON, RLIST().i(N)) != common::RDOK) continue;
        if (N <= 0) return 0;
        if (N <= MAXT) return N;
    }
}

// The matrix of cases: pressures (atm), then temperatures (K).  false: a count of 0.
bool ask_table(common::Channels& io, RunLoop& D, STATE& S)
{
    for (;;) {  // 1., 2.
        D.NPT = ask_count(io, "(/' Enter the number of pressures ', '(max 40): '$)");
        if (D.NPT == 0) return false;
        WRITE(io, IUCON, "(/' List the',I3,' pressures (atm),', ' separated by commas:')", FLIST().i(D.NPT));
        if (common::READLD(io, IUCON, RLIST().fs(&D.PTAB(1), D.NPT)) != common::RDOK) {
            WRITE(io, IUCON, "(/'Data error; try again.')");
            continue;
        }
        bool OK = true;
        for (int K = 1; K <= D.NPT; ++K)
            if (!(D.PTAB(K) > 0.0f)) OK = false;
        if (OK) break;
        WRITE(io, IUCON, "(' All pressures must be positive.')");
    }
    for (;;) {  // 3., 4.
        D.NTT = ask_count(io, "(/' Enter the number of temperatures ', '(max 40): '$)");
        if (D.NTT == 0) return false;
        WRITE(io, IUCON, "(/' List the',I3,' temperatures (K),', ' separated by commas:')", FLIST().i(D.NTT));
        if (common::READLD(io, IUCON, RLIST().fs(&D.TTAB(1), D.NTT)) != common::RDOK) {
            WRITE(io, IUCON, "(/'Data error; try again')");
            continue;
        }
        bool OK = true;
        for (int K = 1; K <= D.NTT; ++K)
            if (D.TTAB(K) < 200.0f || D.TTAB(K) > 6000.0f) OK = false;
        if (OK) break;
        WRITE(io, IUCON, "(' Temperatures must be in the range 200-6000 K')");
    }
    S.MODEI = modei::TABLE;  // 5.
    return true;
}

// The menu for the current KMAN, KSAME, KLAST and KFROZ; returns MAXOPT.
int run_menu(common::Channels& io, RunLoop& D, const STATE& S)
{
    if (D.KMAN != 0) {  // species typed by hand: (T,P) runs only
        WRITE(io, IUCON, "(//' Run mode options:'// '  0 Abort and redo setup'/ '  1 Specified T,P')");
        WRITE(io, IUCON, "( '  2 Specified T,P at specified frozen mol fractions')");
        // The frozen composition of the last run exists only while KLAST = 1, as for
        // option 17 of the full menu: after a new species selection (KLAST = 0) the
        // same atoms may come with other species, and the last run's mol fractions,
        // taken species by species, would give a mixture of other atoms.
        if (D.KSAME != 2 || D.KLAST != 1) return 2;
        WRITE(io, IUCON, "( '  3 Specified T,P at the frozen composition of', ' the last run')");
        return 3;
    }
    WRITE(io, IUCON,
          "(/' Run mode options:'// '   0   Abort and redo setup'/ '   1   Specified T and P'/"
          " '   2   Specified T and V'/ '   3   Specified T and S'/ '   4   Specified P and V'/"
          " '   5   Specified P and H'/ '   6   Specified P and S'/ '   7   Specified V and U'/"
          " '   8   Specified V and H'/ '   9   Specified V and S'/"
          " '  10   A matrix of specified P,T cases (LOTUS file option)')");
    if (D.KSAME == 2) {  // the same atoms and populations as the last run
        WRITE(io, IUCON,
              "( '  11   P and H same as last run'/ '  12   V and U same as last run'/"
              " '  13   Specified T, S same as last run'/ '  14   Specified P, S same as last run'/"
              " '  15   Specified V, S same as last run')");
        if (S.KFROZ != engine::kfroz::EQUILIBRIUM) return 15;
        WRITE(io, IUCON, "( '  16   One of the above at a specified frozen composition')");
        if (D.KLAST != 1) return 16;
        WRITE(io, IUCON, "( '  17   One of the above at frozen composition of the last run')");
        return 17;
    }
    if (S.KFROZ != engine::kfroz::EQUILIBRIUM) return 10;
    WRITE(io, IUCON, "( '  11   One of the above at a specified frozen composition')");
    return 11;
}

// How an option ends: the run is set, or the menu is shown again.
enum OPTRES { SET, MENUAGAIN, RESTART };

OPTRES short_options(common::Channels& io, RunLoop& D, STATE& S, int IOPT)
{
    if (IOPT == 2) {
        S.KFROZ = kfroz::GIVEN;
        GETFRZ(io, D, S);
    } else if (IOPT == 3) {
        S.KFROZ = kfroz::READY;
    }
    GETT(io, S.T);
    GETP(io, S.P);
    S.MODEI = modei::TP;
    return SET;
}

OPTRES full_options(common::Channels& io, RunLoop& D, STATE& S, int IOPT)
{
    switch (IOPT) {
    case 1: GETT(io, S.T); GETP(io, S.P); S.MODEI = modei::TP; break;
    case 2: GETT(io, S.T); GETV(io, S.V); ESTP(io, S.P); S.MODEI = modei::TV; break;
    case 3: GETT(io, S.T); GETS(io, S.S); ESTP(io, S.P); S.MODEI = modei::TS; break;
    case 4: GETP(io, S.P); GETV(io, S.V); ESTT(io, S.T); S.MODEI = modei::PV; break;
    case 5: GETP(io, S.P); GETH(io, S.H); ESTT(io, S.T); S.MODEI = modei::PH; break;
    case 6: GETP(io, S.P); GETS(io, S.S); ESTT(io, S.T); S.MODEI = modei::PS; break;
    case 7: GETV(io, S.V); GETU(io, S.U); ESTT(io, S.T); ESTP(io, S.P); S.MODEI = modei::VU; break;
    case 8: GETV(io, S.V); GETH(io, S.H); ESTT(io, S.T); ESTP(io, S.P); S.MODEI = modei::VH; break;
    case 9: GETV(io, S.V); GETS(io, S.S); ESTT(io, S.T); ESTP(io, S.P); S.MODEI = modei::VS; break;
    case 10: return ask_table(io, D, S) ? SET : RESTART;
    case 11:
        if (D.KSAME != 2) {  // the frozen option of the menu without "same as last run"
            GETFRZ(io, D, S);
            S.KFROZ = kfroz::GIVEN;
            return MENUAGAIN;
        }
        ESTT(io, S.T);  // P and H of the last run
        S.MODEI = modei::PH;
        break;
    case 12: ESTT(io, S.T); ESTP(io, S.P); S.MODEI = modei::VU; break;  // V and U of the last run
    case 13: GETT(io, S.T); ESTP(io, S.P); S.MODEI = modei::TS; break;  // S of the last run
    case 14: GETP(io, S.P); ESTT(io, S.T); S.MODEI = modei::PS; break;
    case 15: GETV(io, S.V); ESTT(io, S.T); ESTP(io, S.P); S.MODEI = modei::VS; break;
    case 16:
        S.KFROZ = kfroz::GIVEN;
        GETFRZ(io, D, S);
        return MENUAGAIN;
    case 17:
        S.KFROZ = kfroz::READY;
        WRITE(io, IUCON, "(/' The mol fractions will be frozen at their', ' values from the last run.')");
        return MENUAGAIN;
    }
    return SET;
}

}  // namespace

void RUNMOD(common::Channels& io, RunLoop& D, STATE& S)
{
    for (;;) {
        // 1. Equilibrium unless a frozen option says otherwise.
        S.KFROZ = kfroz::EQUILIBRIUM;
        S.IERR = 0;
        OPTRES RES = MENUAGAIN;
        while (RES == MENUAGAIN) {
            // 2., 3. The menu and the option.
            const int MAXOPT = run_menu(io, D, S);
            WRITE(io, IUCON, "(/' Enter run mode option: '$)");
            int IOPT = 0;
            const int IRD = common::READLD(io, IUCON, RLIST().i(IOPT));
            if (IRD == common::RDOK && IOPT == 0) {
                S.IERR = 1;
                return;
            }
            if (IRD != common::RDOK || IOPT < 1 || IOPT > MAXOPT) {
                WRITE(io, IUCON, "(/' Option input error; try again.')");
                continue;
            }
            // 4.
            RES = D.KMAN != 0 ? short_options(io, D, S, IOPT) : full_options(io, D, S, IOPT);
        }
        if (RES == SET) return;
    }
}

}  // namespace dialogue
