// steps_test.cpp: which step the element-potential iteration takes, and how far.
//
// Path: on the peer states, on iterations started from another temperature and
// from perturbed states, each run is written as one line of step letters, pass by
// pass, read from the monitor, so that a changed threshold, test or limit of the
// step-kind control, the descent, the Newton steps or the phase-mol step shows as
// another sequence of steps even where the iteration still reaches the same
// equilibrium.  No numbers are kept: the letters depend only on which branch each
// pass took.
//
// Steps: small two-phase states made by hand, where the mol-fraction-sum error of
// an absent phase and the limits of the phase-mol step can be read off one pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "solver/engine/engine.h"
#include "solver/thermo/spprop.h"
#include "tests/solver/engine/iteration/fixture.h"
#include "tests/support/harness.h"

namespace {

using namespace iterfix;

// The monitor lines that name a step or an event, and their letters.
struct EVENT {
    const char* TEXT;
    char CODE;
};
const EVENT EVENTS[] = {
    {" EQUIL pass ", ' '},
    {" Element potentials adjusted by steepest descent in W", 'D'},
    {" Element potentials adjusted by Newton-Raphson", 'N'},
    {" Element potentials and phase mols adjusted by Newton-Raphson", 'F'},
    {" Phase mols adjusted by steepest ascent in W*", 'A'},
    {" W overshoot; halving LAMDA changes.", 'H'},
    {" W increased: going back to last good point.", 'U'},
    {" W valley interpolation", 'V'},
    {" W* ridge interpolation", 'R'},
    {" Attempted Newton-Raphson for element potentials; changes too large.", 'n'},
    {" Attempted full Newton-Raphson; changes excessive", 'f'},
    {" Singular matrix in Newton-Raphson adjustment of element potentials", 's'},
    {" Singular matrix in full Newton-Raphson", 'S'},
    {" Rebasing impossible; reducing PMOLS changes", 'b'},
    {" Rebasing:", 'B'},
    {" Avoiding singularity for base ", 'Z'},
    {" DLX =", 'X'},
    {" dW*/dS = 0", '0'},
    {" QHSOB2 = 0", 'Q'},
    {" matrix for E is singular", 'E'},
    {" Final distribution:", '.'},
};

// The letters of a level-3 monitor, one per event, a blank before each pass.
std::string PATH(const std::string& MON)
{
    std::string OUT;
    std::istringstream IS(MON);
    std::string LINE;
    while (std::getline(IS, LINE))
        for (const EVENT& E : EVENTS)
            if (LINE.compare(0, std::string(E.TEXT).size(), E.TEXT) == 0) {
                OUT += E.CODE;
                break;
            }
    return OUT;
}

struct RUN {
    engine::STATE S;
    thermo::FILETAB FT;
    explicit RUN(const PROBLEM& PR) { SETUP(S, FT, PR); }
    // EPROP at T and P (atm); with MON, at monitor level 3 and its letters returned.
    std::string EPROP(int MODE, double T, double PATM, bool MON)
    {
        double V, U, H, SS, WM;
        std::ostringstream OS;
        if (MON) {
            common::CONSOLE(harness::IO(), nullptr, &OS);
            S.MONOUT = common::IUCON;
            S.MONLEV = 3;
        }
        S.P = PATM * 101325.0;
        engine::EPROP(S, MODE, T, S.P, V, U, H, SS, WM);
        common::CONSOLE(harness::IO(), nullptr, nullptr);
        S.MONLEV = 0;
        return PATH(OS.str());
    }
};

std::string LINE(const std::string& LABEL, const RUN& R, const std::string& P)
{
    std::ostringstream OS;
    OS << LABEL << ": NPASS " << R.S.NPASS << " IERR " << R.S.IERR << " |" << P;
    return OS.str();
}

TEST(Path, StepsOfTheIterationAreThoseOfTheReferenceRuns)
{
    const std::vector<PEERCASE> CASES = PEERCASES();
    std::ostringstream OUT;
    // A fresh estimate at every peer state.
    for (const PEERCASE& C : CASES) {
        RUN R(C.PR);
        const std::string P = R.EPROP(1, C.T, C.PATM, true);
        std::ostringstream L;
        L << C.TAG << " " << C.T << " K " << C.PATM << " atm";
        OUT << LINE(L.str(), R, P) << "\n";
    }
    // From the equilibrium at T0 (1 atm) to T: MODE 3 iterates from the old state,
    // MODE 2 restarts with ESTEP when T0 is near.  Phases appear and vanish here.
    struct TCASE {
        const char* TAG;
        double T0, T;
        int MODE;
    };
    const TCASE TCASES[] = {
        {"VAN", 960, 900, 3},   {"VAN", 1500, 900, 3},  {"WAT", 360, 330, 3},
        {"VAN", 1500, 1000, 3}, {"VAN", 920, 960, 2},   {"VAN", 920, 960, 3},
        {"VAN", 960, 920, 3},   {"WAT", 330, 360, 3},   {"SOOT", 1500, 800, 3},
        {"SOOT", 800, 1500, 3},
    };
    for (const TCASE& TC : TCASES) {
        const PEERCASE* PC = nullptr;
        for (const PEERCASE& C : CASES)
            if (C.TAG == TC.TAG) {
                PC = &C;
                break;
            }
        ASSERT_NE(PC, nullptr);
        RUN R(PC->PR);
        R.EPROP(1, TC.T0, 1.0, false);
        ASSERT_EQ(R.S.IERR, 0);
        const std::string P = R.EPROP(TC.MODE, TC.T, 1.0, true);
        std::ostringstream L;
        L << TC.TAG << " " << TC.T0 << " K to " << TC.T << " K MODE " << TC.MODE;
        OUT << LINE(L.str(), R, P) << "\n";
    }
    // From a converged state with the mols of the first phase multiplied by F: far
    // from the solution, where the descent, its halvings and the refused Newton
    // steps take over (and some runs end at a limit).
    struct PCASE {
        const char* TAG;
        double T, PATM, F;
    };
    const PCASE PCASES[] = {
        {"SOOT", 1000, 1, 30},   {"SOOT", 1000, 1, 3},  {"SOOT", 1000, 1, 0.3},
        {"H2O2", 3000, 1, 1e-100}, {"H2O2", 3000, 1, 3}, {"H2O2", 3000, 1, 0.1},
        {"AIRI", 5000, 1, 3},    {"AIRI", 5000, 1, 0.3}, {"WAT", 330, 1, 3},
        {"WAT", 330, 1, 0.3},    {"VAN", 920, 1, 3},     {"VAN", 920, 1, 0.3},
    };
    for (const PCASE& PCs : PCASES) {
        const PEERCASE* PC = nullptr;
        for (const PEERCASE& C : CASES)
            if (C.TAG == PCs.TAG && C.T == PCs.T && C.PATM == PCs.PATM) PC = &C;
        ASSERT_NE(PC, nullptr);
        RUN R(PC->PR);
        R.EPROP(1, PCs.T, PCs.PATM, false);
        ASSERT_EQ(R.S.IERR, 0);
        R.S.PMOLS(1) *= PCs.F;
        const std::string P = R.EPROP(3, PCs.T, PCs.PATM, true);
        std::ostringstream L;
        L << PCs.TAG << " " << PCs.T << " K " << PCs.PATM << " atm, gas mols x " << PCs.F;
        OUT << LINE(L.str(), R, P) << "\n";
    }
    EXPECT_TRUE(harness::MATCHES(OUT.str(), "tests/solver/engine/iteration/fixtures/paths.out"));
}

}  // namespace

namespace {

// H2 gas (phase 1) and graphite (phase 2), atoms H and C, bases H2 and C(gr),
// conditioned by hand (C = diag(1/2, 1)).  LAMDA(1) gives the gas Z = ZG, LAMDA(2)
// gives graphite X = ZC; the populations are those of PMOLS (PG, PC) times X, with
// H offset by DH.
struct TWOPH {
    RUN R{PROBLEM{{{"H", 2.0}, {"C", 0.0}}, {{"H2"}, {"C(gr)"}}}};
    engine::STATE& S = R.S;
    TWOPH(double ZG, double ZC, double PG, double PCG, double DH)
    {
        thermo::SPPROP(S, 1000.0, 101325.0);
        S.NB = 2;
        S.IB(1) = 1; S.IB(2) = 2;
        S.JB(1) = 1; S.JB(2) = 2;
        S.KB(1) = 1; S.KB(2) = 1;
        S.C(1, 1) = 0.5; S.C(1, 2) = 0.0;
        S.C(2, 1) = 0.0; S.C(2, 2) = 1.0;
        S.PMOLS(1) = PG;
        S.PMOLS(2) = PCG;
        S.LAMDA(1) = (S.G(1) + std::log(ZG)) / 2;
        S.LAMDA(2) = S.G(2) + std::log(ZC);
        const double XG = engine::EXPG(-S.G(1) + 2 * S.LAMDA(1));
        const double XC = engine::EXPG(-S.G(2) + S.LAMDA(2));
        S.A(1) = 2 * XG * PG + DH;
        S.A(2) = XC * PCG;
        S.PC(1) = 0.5 * S.A(1);
        S.PC(2) = S.A(2);
    }
    // The level-4 monitor of EQUIL.
    std::string MONITOR()
    {
        std::ostringstream OS;
        common::CONSOLE(harness::IO(), nullptr, &OS);
        S.MONOUT = common::IUCON;
        S.MONLEV = 4;
        engine::EQUIL(S);
        common::CONSOLE(harness::IO(), nullptr, nullptr);
        S.MONLEV = 0;
        return OS.str();
    }
};

// The monitor of the first pass.
std::string PASS1(const std::string& MON) { return MON.substr(0, MON.find(" EQUIL pass   2;")); }

std::string STEPLINE(const std::string& MON)
{
    const size_t P = MON.find(" DYDS,DSP0,DSP,FDY = ");
    if (P == std::string::npos) return "";
    return MON.substr(P, MON.find('\n', P) - P);
}

TEST(Steps, ZerrOfAnAbsentPhaseIsAssignedNotCompared)
{
    // Gas Z = 1.5 (error 0.5) and H population 3 % off, graphite absent.  An error
    // above 0.3 sends the first pass from the full Newton step to the Newton step
    // for the element potentials.  With graphite's Z at 1.01 the absent phase,
    // later in the order, sets ZERR = 0.01 in place of the gas's 0.5, and the full
    // Newton step is made; with graphite's Z below 1 ZERR stays 0.5.
    struct TCASE {
        double ZC;
        const char* STEP;
    };
    const TCASE CASES[] = {
        {1.01, " Element potentials and phase mols adjusted by Newton-Raphson\n"},
        {0.99, " Element potentials adjusted by Newton-Raphson\n"},
    };
    for (const TCASE& TC : CASES) {
        SCOPED_TRACE("graphite Z = " + std::to_string(TC.ZC));
        TWOPH T(1.5, TC.ZC, 1.0, 0.0, -0.1);
        const std::string MON = PASS1(T.MONITOR());
        EXPECT_NE(MON.find(TC.STEP), std::string::npos) << MON;
    }
}

TEST(Steps, PhaseMolStepLimits)
{
    // Populations met (the full Newton pass hands over to the phase-mol step).
    struct TCASE {
        const char* WHAT;
        double ZC, PG, PCG;
        const char* LINE;   // DYDS, DSP0, DSP, FDY of the first step
        bool REBASED;       // a phase appeared or vanished
        double PM2;         // graphite's mols after the step
    };
    const TCASE CASES[] = {
        // Absent graphite with Z = e^0.5: DSP0 = (Z - 1)/Z^2 = 0.2387 from the
        // curvature, within 0.3 of the largest phase (1 mol) ...
        {"appears", std::exp(0.5), 1.0, 0.0,
         " DYDS,DSP0,DSP,FDY =   6.4872E-01  2.3865E-01  2.3865E-01  1.0000E+00", true,
         (std::exp(0.5) - 1.0) / std::exp(1.0)},
        // ... but with 0.1 mol of gas it may gain only 0.03.
        {"appears, limited", std::exp(0.5), 0.1, 0.0,
         " DYDS,DSP0,DSP,FDY =   6.4872E-01  2.3865E-01  3.0000E-02  1.0000E+00", true, 0.03},
        // Graphite present with Z = 0.4: the step PMOLS (1 - Z)/Z = 1.5 PMOLS would
        // reverse it.  Below 2 % of the largest phase it is emptied exactly; without
        // graphite no species carries C, the new basis is refused, and the phase
        // gets back 10 % of its step ...
        {"emptied, no new basis", 0.4, 1.0, 0.01,
         " DYDS,DSP0,DSP,FDY =   6.0000E-01  1.5000E-02  1.0000E-02  1.0000E+00", true, 1e-3},
        // ... above, it loses 80 % of its mols.
        {"80 %", 0.4, 1.0, 0.05,
         " DYDS,DSP0,DSP,FDY =   6.0000E-01  7.5000E-02  4.0000E-02  1.0000E+00", false, 0.01},
        // Z = 0.8: the step 0.25 PMOLS is within half the phase's mols.
        {"within half", 0.8, 1.0, 0.05,
         " DYDS,DSP0,DSP,FDY =   2.0000E-01  1.2500E-02  1.2500E-02  1.0000E+00", false, 0.0375},
        // Z = 0.6: the step 0.667 PMOLS is cut to half of them.
        {"half", 0.6, 1.0, 0.05,
         " DYDS,DSP0,DSP,FDY =   4.0000E-01  3.3333E-02  2.5000E-02  1.0000E+00", false, 0.025},
    };
    for (const TCASE& TC : CASES) {
        SCOPED_TRACE(TC.WHAT);
        TWOPH T(1.0, TC.ZC, TC.PG, TC.PCG, 0.0);
        const std::string ALL = T.MONITOR();
        const std::string MON = PASS1(ALL);
        EXPECT_NE(MON.find(" Phase mols adjusted by steepest ascent in W*"), std::string::npos);
        EXPECT_EQ(STEPLINE(MON), TC.LINE) << MON;
        EXPECT_EQ(MON.find(" Rebasing:") != std::string::npos, TC.REBASED);
        EXPECT_EQ(MON.find(" Rebasing impossible; reducing PMOLS changes") != std::string::npos,
                  TC.REBASED && TC.PCG > 0.0);
        // Graphite's mols as the second pass shows them.
        const std::string KEY = "   phase  2 mols =";
        const size_t P = ALL.find(KEY, MON.size());
        ASSERT_NE(P, std::string::npos);
        EXPECT_NEAR(std::strtod(ALL.c_str() + P + KEY.size(), nullptr), TC.PM2, 1e-6 * TC.PM2);
    }
}

}  // namespace
