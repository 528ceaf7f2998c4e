// iteration_test.cpp: the paths of EQUIL, AVSING, REBASE and EPROP, on problems made
// from the NASA-table species of the peer comparison.  Where a path can only be
// seen in what the iteration did, the method-study monitor (level 2 and above)
// names each step, and the test reads it.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "solver/engine/avsing.h"
#include "solver/thermo/spprop.h"
#include "tests/solver/engine/iteration/fixture.h"
#include "tests/support/harness.h"

namespace {

using namespace iterfix;

// Run F with the monitor on the console at level LEV; return what it wrote.
template <class FN>
std::string MONITOR(engine::STATE& S, int LEV, FN F)
{
    std::ostringstream OS;
    common::CONSOLE(harness::IO(), nullptr, &OS);
    S.MONOUT = common::IUCON;
    S.MONLEV = LEV;
    F();
    common::CONSOLE(harness::IO(), nullptr, nullptr);
    S.MONLEV = 0;
    return OS.str();
}

int COUNT(const std::string& S, const std::string& W)
{
    int N = 0;
    for (size_t P = S.find(W); P != std::string::npos; P = S.find(W, P + 1)) ++N;
    return N;
}

const PEERCASE& PEER(const std::string& TAG, double T, double PATM)
{
    static const std::vector<PEERCASE> CASES = PEERCASES();
    for (const PEERCASE& C : CASES)
        if (C.TAG == TAG && C.T == T && C.PATM == PATM) return C;
    throw std::runtime_error("no peer case " + TAG);
}

struct RUN {
    engine::STATE S;
    thermo::FILETAB FT;
    double V = 0, U = 0, H = 0, SS = 0, WM = 0;
    explicit RUN(const PROBLEM& PR) { SETUP(S, FT, PR); }
    void EPROP(int MODE, double T, double PATM)
    {
        S.P = PATM * 101325.0;
        engine::EPROP(S, MODE, T, S.P, V, U, H, SS, WM);
    }
};

int SPECIES(const engine::STATE& S, const std::string& NM)
{
    for (int J = 1; J <= S.NS; ++J)
        if (S.SNAME(J).trimmed() == NM) return J;
    return 0;
}

// --- EQUIL -------------------------------------------------------------------

TEST(Equil, ConvergedStartEndsInTheFirstPass)
{
    // One species H2 holding all the H: the estimate puts LAMDA = G/2 exactly, so
    // X = exp(-G + 2 LAMDA) = 1 and every error is 0 in the first evaluation.
    RUN R(PROBLEM{{{"H", 2.0}}, {{"H2"}}});
    std::string MON = MONITOR(R.S, 2, [&] { R.EPROP(1, 1500.0, 1.0); });
    EXPECT_EQ(R.S.IERR, 0);
    EXPECT_EQ(R.S.NPASS, 1);
    EXPECT_EQ(COUNT(MON, " EQUIL pass "), 1);
    EXPECT_NE(MON.find(" EQUIL pass   1;"), std::string::npos);
    EXPECT_NE(MON.find(" Final distribution:"), std::string::npos);
    EXPECT_EQ(R.S.MOLS(1), 1.0);

    // A second call from the converged state ends in its first pass as well.
    engine::EQUIL(R.S);
    EXPECT_EQ(R.S.IERR, 0);
    EXPECT_EQ(R.S.NPASS, 1);
}

TEST(Equil, PassLimitAndNewtonStepTooLarge)
{
    // Graphite-rich mixture at 1000 K, converged, then the gas phase given 30 times
    // its mols: from there the iteration does not settle within the pass limit.
    const PEERCASE& C = PEER("SOOT", 1000.0, 1.0);
    RUN R(C.PR);
    R.EPROP(1, C.T, C.PATM);
    ASSERT_EQ(R.S.IERR, 0);
    R.S.PMOLS(1) *= 30.0;
    std::string MON = MONITOR(R.S, 2, [&] { engine::EQUIL(R.S); });
    EXPECT_EQ(R.S.IERR, 2);
    EXPECT_EQ(R.S.NPASS, 201);
    EXPECT_NE(MON.find(" EQUIL pass 201;"), std::string::npos);
    EXPECT_EQ(MON.find(" EQUIL pass 202;"), std::string::npos);
    EXPECT_EQ(MON.find(" Final distribution:"), std::string::npos);

    // On the way, a Newton step with an element-potential change above 2.0 is
    // refused, and the same pass (no new evaluation) descends in W instead.
    const std::string REFUSED =
        " Attempted Newton-Raphson for element potentials; changes too large.\n";
    size_t P = MON.find(REFUSED);
    ASSERT_NE(P, std::string::npos);
    const std::string DESCENT = " Element potentials adjusted by steepest descent in W\n";
    EXPECT_EQ(MON.compare(P + REFUSED.size(), DESCENT.size(), DESCENT), 0) << MON.substr(P, 400);
}

TEST(Equil, PersistentOvershootEndsAfterElevenHalvings)
{
    // H2/O2 at 3000 K with the gas mols made 1e-100 of their value: the descent in W
    // overshoots and every halving of the change still leaves W above WLAST.
    const PEERCASE& C = PEER("H2O2", 3000.0, 1.0);
    RUN R(C.PR);
    R.EPROP(1, C.T, C.PATM);
    ASSERT_EQ(R.S.IERR, 0);
    R.S.PMOLS(1) *= 1e-100;
    std::string MON = MONITOR(R.S, 2, [&] { engine::EQUIL(R.S); });
    EXPECT_EQ(R.S.IERR, 2);
    EXPECT_LT(R.S.NPASS, 201);
    // The run ends with eleven consecutive halvings and the next overshoot.
    const std::string HALF = " W overshoot; halving LAMDA changes.\n";
    size_t LAST = MON.rfind(HALF);
    ASSERT_NE(LAST, std::string::npos);
    const std::string TAIL = MON.substr(LAST + HALF.size());  // the final pass only
    EXPECT_EQ(COUNT(TAIL, " EQUIL pass "), 1);
    EXPECT_EQ(TAIL.find("adjusted"), std::string::npos);
    int RUNLEN = 0;
    for (size_t P = LAST;; ) {
        ++RUNLEN;
        size_t PREV = MON.rfind(HALF, P - 1);
        if (PREV == std::string::npos) break;
        // consecutive: between two halvings there is only a pass evaluation
        if (MON.substr(PREV + HALF.size(), P - PREV - HALF.size()).find("adjusted") != std::string::npos)
            break;
        P = PREV;
    }
    EXPECT_EQ(RUNLEN, 11);
}

TEST(Equil, AvsingReplacesAnAllZeroRowByTheBaseComposition)
{
    // H2O and CO2 bases of H, O, C; row 2 all zero, row 1 and 3 not.
    RUN R(PROBLEM{{{"H", 2.0}, {"O", 3.0}, {"C", 1.0}}, {{"H2O", "CO2", "CO"}}});
    engine::STATE& S = R.S;
    S.NB = 3;
    S.IB(1) = 1; S.IB(2) = 2; S.IB(3) = 3;
    S.JB(1) = 1; S.JB(2) = 2; S.JB(3) = 3;  // H2O, CO2, CO
    for (int K = 1; K <= 3; ++K)
        for (int L = 1; L <= 5; ++L) S.AMAT(K, L) = (K == 2) ? 0.0 : K + 0.5 * L;
    S.AMAT(2, engine::MAXM + 1) = 7.0;
    S.AMAT(1, 4) = 0.0;
    std::string MON = MONITOR(S, 3, [&] { engine::AVSING(S, 5); });
    // Row 2: the atoms (H, O, C) of CO2 = (0, 2, 1), then zeros up to column 5.
    EXPECT_EQ(S.AMAT(2, 1), 0.0);
    EXPECT_EQ(S.AMAT(2, 2), 2.0);
    EXPECT_EQ(S.AMAT(2, 3), 1.0);
    EXPECT_EQ(S.AMAT(2, 4), 0.0);
    EXPECT_EQ(S.AMAT(2, 5), 0.0);
    EXPECT_EQ(S.AMAT(2, engine::MAXM + 1), 7.0);  // right-hand side kept
    EXPECT_EQ(S.AMAT(1, 2), 2.0);                 // other rows untouched
    EXPECT_EQ(S.AMAT(3, 5), 5.5);
    EXPECT_EQ(MON, " Avoiding singularity for base CO2     \n");  // the name's 8 characters

    // A row with a single non-zero entry beyond NB is not replaced.
    for (int L = 1; L <= 5; ++L) S.AMAT(2, L) = 0.0;
    S.AMAT(2, 5) = 1e-300;
    EXPECT_EQ(MONITOR(S, 3, [&] { engine::AVSING(S, 5); }), "");
    EXPECT_EQ(S.AMAT(2, 2), 0.0);

    // Every diagonal coefficient non-zero, zeros elsewhere (the first column all
    // zero, row 3 zero but for its diagonal): nothing replaced, nothing written.
    for (int K = 1; K <= 3; ++K)
        for (int L = 1; L <= 5; ++L) S.AMAT(K, L) = (K == L) ? -0.25 * K : (L == 1 || K == 3 ? 0.0 : 1.0);
    const engine::STATE BEFORE = S;
    EXPECT_EQ(MONITOR(S, 3, [&] { engine::AVSING(S, 5); }), "");
    for (int K = 1; K <= 3; ++K)
        for (int L = 1; L <= 5; ++L) EXPECT_EQ(S.AMAT(K, L), BEFORE.AMAT(K, L)) << K << "," << L;
    // The same rows with row 3's diagonal made 0: row 3 alone is replaced, by CO's
    // atoms (0, 1, 1).
    S.AMAT(3, 3) = 0.0;
    EXPECT_EQ(MONITOR(S, 3, [&] { engine::AVSING(S, 5); }), " Avoiding singularity for base CO      \n");
    EXPECT_EQ(S.AMAT(3, 1), 0.0);
    EXPECT_EQ(S.AMAT(3, 2), 1.0);
    EXPECT_EQ(S.AMAT(3, 3), 1.0);
    EXPECT_EQ(S.AMAT(3, 4), 0.0);
    EXPECT_EQ(S.AMAT(1, 1), -0.25);
    EXPECT_EQ(S.AMAT(2, 1), 0.0);
}

TEST(Equil, VanishingPhaseIsEmptiedAndItsSpeciesBecomeOrdinary)
{
    // CH4/air at three times the stoichiometric fuel: graphite at 920 K, none at
    // 960 K.  The restart from 920 K (4.3 % away) must empty the graphite phase.
    const PEERCASE& C = PEER("VAN", 960.0, 1.0);
    RUN R(C.PR);
    R.EPROP(1, 920.0, 1.0);
    ASSERT_EQ(R.S.IERR, 0);
    const int JC = SPECIES(R.S, "C(gr)");
    ASSERT_GT(R.S.PMOLS(2), 0.0);
    std::string MON = MONITOR(R.S, 3, [&] { R.EPROP(2, 960.0, 1.0); });
    ASSERT_EQ(R.S.IERR, 0);
    EXPECT_EQ(MON.find(" Initialization:"), std::string::npos);  // a restart
    EXPECT_NE(MON.find(" Rebasing:"), std::string::npos);
    EXPECT_EQ(R.S.PMOLS(2), 0.0);
    EXPECT_EQ(R.S.KB(JC), 0);  // ordinary again, not excluded
    EXPECT_EQ(R.S.X(JC), 0.0);
    EXPECT_EQ(R.S.MOLS(JC), 0.0);
    EXPECT_EQ(R.S.PWM(2), 0.0);
    for (int K = 1; K <= R.S.NB; ++K) EXPECT_NE(R.S.JB(K), JC);
    EXPECT_LT(POPERR(R.S), 1e-8);
    EXPECT_LT(PHSUMERR(R.S), 1e-8);
    // The same state as a fresh evaluation at 960 K, and as CEA's.
    for (int J = 1; J <= R.S.NS; ++J) {
        const double XR = C.X.at(R.S.SNAME(J).trimmed());
        if (XR > 1e-6) {
            EXPECT_NEAR(R.S.XMIX(J) / XR, 1.0, 5e-4) << R.S.SNAME(J).trimmed();
        }
    }
}

// --- REBASE ------------------------------------------------------------------

TEST(Rebase, FewerIndependentAtomsIsRefused)
{
    // C and O in equal populations.  With graphite and O2 gone only CO is left,
    // which carries both atoms in the same ratio: the candidate basis has one
    // independent atom instead of two, and is refused.
    RUN R(PROBLEM{{{"C", 1.0}, {"O", 1.0}}, {{"CO"}, {"C(gr)"}, {"O2"}}});
    engine::STATE& S = R.S;
    thermo::SPPROP(S, 1000.0, 101325.0);
    S.PMOLS(1) = 1.0;
    S.PMOLS(2) = 0.0;
    S.PMOLS(3) = 0.0;
    S.NB = 2;
    S.IB(1) = 1; S.IB(2) = 2;
    S.JB(1) = 2; S.JB(2) = 3;  // graphite for C, O2 for O
    S.KB(1) = 0; S.KB(2) = 1; S.KB(3) = 1;
    for (int K = 1; K <= 2; ++K) {
        S.PC(K) = 10.0 + K;
        for (int L = 1; L <= 2; ++L) S.C(K, L) = K * 3 + L;
    }
    const engine::STATE BEFORE = S;
    common::arr1<int, engine::MAXP> IPRES{};
    IPRES(1) = 1;
    engine::REBASE(S, IPRES);
    EXPECT_EQ(S.IERR, 1);
    EXPECT_EQ(S.NB, 2);
    for (int K = 1; K <= 2; ++K) {
        EXPECT_EQ(S.IB(K), BEFORE.IB(K));
        EXPECT_EQ(S.JB(K), BEFORE.JB(K));
        EXPECT_EQ(S.PC(K), BEFORE.PC(K));
        for (int L = 1; L <= 2; ++L) EXPECT_EQ(S.C(K, L), BEFORE.C(K, L));
    }
    for (int J = 1; J <= 3; ++J) EXPECT_EQ(S.KB(J), BEFORE.KB(J));

    // With O2 present again the basis (CO, O2) has two atoms and is installed;
    // graphite, in the vanished phase, is an ordinary species; an excluded species
    // stays excluded.
    IPRES(3) = 1;
    S.PMOLS(3) = 0.5;
    S.A(2) = 2.0;
    engine::REBASE(S, IPRES);
    EXPECT_EQ(S.IERR, 0);
    EXPECT_EQ(S.NB, 2);
    EXPECT_EQ(S.KB(1), 1);
    EXPECT_EQ(S.KB(2), 0);
    EXPECT_EQ(S.KB(3), 1);
    // C is the inverse of the base-species atom matrix.
    for (int K = 1; K <= 2; ++K)
        for (int KK = 1; KK <= 2; ++KK) {
            double SUM = 0.0;
            for (int L = 1; L <= 2; ++L) SUM += S.C(K, L) * S.N(S.IB(L), S.JB(KK));
            EXPECT_NEAR(SUM, K == KK ? 1.0 : 0.0, 1e-14);
        }
    S.KB(3) = 4;
    S.KB(1) = 1;
    S.NB = 1;
    S.IB(1) = 1;
    S.JB(1) = 1;
    S.A(2) = 1.0;
    IPRES(3) = 1;
    engine::REBASE(S, IPRES);
    EXPECT_EQ(S.KB(3), 4);
}

// --- EPROP -------------------------------------------------------------------

TEST(Eprop, FrozenCompositionIsTakenAsGiven)
{
    const PEERCASE& C = PEER("WAT", 360.0, 1.0);  // gas H2O N2 H2 O2; H2O(L)
    RUN R(C.PR);
    engine::STATE& S = R.S;
    S.KFROZ = 1;
    S.MOLS(1) = 2.0;  // H2O
    S.MOLS(2) = 1.0;  // N2
    S.MOLS(3) = 0.5;  // H2
    S.MOLS(4) = 0.0;  // O2
    S.MOLS(5) = 0.0;  // H2O(L): the condensed phase is given no mols
    std::string MON = MONITOR(S, 2, [&] { R.EPROP(1, 1200.0, 2.0); });
    EXPECT_EQ(S.IERR, 0);
    EXPECT_EQ(S.KFROZ, 2);
    EXPECT_EQ(S.NPASS, 0);
    EXPECT_EQ(S.NB, S.NA);
    for (int I = 1; I <= S.NA; ++I) EXPECT_EQ(S.IB(I), I);
    for (int K = 1; K <= S.NB; ++K) EXPECT_EQ(S.LAMDA(K), engine::HUGE);
    EXPECT_EQ(S.PMOLS(1), 3.5);
    EXPECT_EQ(S.PMOLS(2), 0.0);
    EXPECT_EQ(S.X(1), 2.0 / 3.5);
    EXPECT_EQ(S.X(3), 0.5 / 3.5);
    EXPECT_EQ(S.X(5), 0.0);
    EXPECT_EQ(S.PWM(2), 0.0);
    // No equilibrium routine ran: neither the estimate nor the iteration spoke.
    EXPECT_EQ(MON.find("Initialization"), std::string::npos);
    EXPECT_EQ(MON.find("Equilibrium solution monitor"), std::string::npos);
    EXPECT_NE(MON.find("Properties for T"), std::string::npos);

    // The sums by hand: ideal gases at 2 atm with ideal mixing.
    const double RG = 1.987165, P = 2.0 * 101325.0;
    double WT = 0, HS = 0, SS = 0;
    for (int J = 1; J <= 4; ++J) {
        WT += S.MOLS(J) * S.WMOL(J);
        HS += S.HSP(J) * S.MOLS(J);
        double SJ = S.SSP(J);
        if (S.X(J) > 1.0 / engine::HUGE) SJ -= RG * std::log(S.X(J));
        SJ -= RG * std::log(P / 101325.0);
        SS += SJ * S.MOLS(J);
    }
    EXPECT_NEAR(R.H, 4184000.0 * HS / WT, 1e-9 * std::fabs(R.H));
    EXPECT_NEAR(R.SS, 4184.0 * SS / WT, 1e-9 * R.SS);
    EXPECT_NEAR(R.V, 1000.0 * 3.5 * (double)4.184f * 1200.0 * RG / P / WT, 1e-12 * R.V);
    EXPECT_EQ(R.U, R.H - P * R.V);
    EXPECT_NEAR(R.WM, WT / 3.5, 1e-12 * R.WM);
    EXPECT_NEAR(S.XMIX(2), 1.0 / 3.5, 1e-15);
    EXPECT_NEAR(S.YMASS(2), S.WMOL(2) / WT, 1e-15);
}

// Properties that are no numbers are a breakdown (IERR 1) and leave the state of the
// last evaluation: a gas volume RT/P that overflows at 5e-319 Pa and meets the 0 mols
// of an absent species as NaN, and an infinite molal mass (a damaged fast-read file
// passes one on) that makes the mixture mass infinite.
TEST(Eprop, PropertiesBeyondTheNumberRangeAreABreakdown)
{
    struct CASE { const char* WHAT; double PPA; double WMOL1; };
    const CASE CASES[] = {
        {"pressure near 0", 5.0e-319, 0.0},
        {"infinite molal mass", 101325.0, HUGE_VAL},
    };
    for (const CASE& C : CASES) {
        SCOPED_TRACE(C.WHAT);
        RUN R(PEER("H2O2", 3000.0, 1.0).PR);
        engine::STATE& S = R.S;
        S.KFROZ = 1;
        for (int J = 1; J <= S.NS; ++J) S.MOLS(J) = J == 2 ? 0.0 : 0.25 * J;
        if (C.WMOL1 != 0.0) S.WMOL(1) = C.WMOL1;
        R.V = R.U = R.H = R.SS = 7.0;
        S.P = C.PPA;
        engine::EPROP(S, 1, 2000.0, S.P, R.V, R.U, R.H, R.SS, R.WM);
        EXPECT_EQ(S.IERR, 1);
        EXPECT_EQ(R.V, 7.0);
        EXPECT_EQ(R.U, 7.0);
        EXPECT_EQ(R.H, 7.0);
        EXPECT_EQ(R.SS, 7.0);
    }
}

TEST(Eprop, MixingEntropyOnlyAboveOneOverHuge)
{
    // A frozen composition made ready (KFROZ = 2) with the mol fraction of H2 set
    // apart from its mols: at 1e-301 the -R ln X term is left out, at 1e-299 it is in.
    const PEERCASE& C = PEER("H2O2", 3000.0, 1.0);
    RUN R(C.PR);
    engine::STATE& S = R.S;
    S.KFROZ = 1;
    for (int J = 1; J <= S.NS; ++J) S.MOLS(J) = 0.25 * J;
    R.EPROP(1, 2000.0, 1.0);
    ASSERT_EQ(S.IERR, 0);
    ASSERT_EQ(S.KFROZ, 2);
    const int JH2 = SPECIES(S, "H2");
    double WT = 0;
    for (int J = 1; J <= S.NS; ++J) WT += S.MOLS(J) * S.WMOL(J);
    S.X(JH2) = 1e-301;
    R.EPROP(1, 2000.0, 1.0);
    const double SBELOW = R.SS;
    S.X(JH2) = 1e-299;
    R.EPROP(1, 2000.0, 1.0);
    const double SABOVE = R.SS;
    EXPECT_NEAR(SABOVE - SBELOW, 4184.0 * S.MOLS(JH2) * (-1.987165 * std::log(1e-299)) / WT,
                1e-9 * SABOVE);
}

TEST(Eprop, RestartThresholdsInTemperatureAndPressure)
{
    // From an equilibrium at 2000 K and 1 atm: a MODE 2 evaluation restarts with
    // ESTEP when T is within 5 % and P is at least half the last one, otherwise it
    // makes a fresh estimate ("Initialization:" at monitor level 2).
    const PEERCASE& C = PEER("STOI", 2000.0, 1.0);
    struct TCASE { double T, PATM; bool FRESH; };
    const TCASE CASES[] = {
        {2100.0, 1.0, false},   // +5 %
        {1900.0, 1.0, false},   // -5 %
        {2120.0, 1.0, true},    // +6 %
        {1880.0, 1.0, true},    // -6 %
        {2000.0, 10.0, false},  // any rise of pressure
        {2000.0, 0.5, false},   // half the pressure
        {2000.0, 0.49, true},   // below half
    };
    for (const TCASE& TC : CASES) {
        SCOPED_TRACE("T=" + std::to_string(TC.T) + " P=" + std::to_string(TC.PATM));
        RUN R(C.PR);
        R.EPROP(1, 2000.0, 1.0);
        ASSERT_EQ(R.S.IERR, 0);
        std::string MON = MONITOR(R.S, 2, [&] { R.EPROP(2, TC.T, TC.PATM); });
        EXPECT_EQ(R.S.IERR, 0);
        EXPECT_EQ(MON.find(" Initialization:") != std::string::npos, TC.FRESH);
        EXPECT_NE(MON.find(" Final distribution:"), std::string::npos);
        EXPECT_LT(POPERR(R.S), 1e-8);
        EXPECT_LT(PHSUMERR(R.S), 1e-8);
    }
}

TEST(Eprop, FailedEstimateIsPassedOn)
{
    // Carbon with no species to carry it: the estimate reports impossible
    // populations, and EPROP returns that code without computing properties.
    RUN R(PROBLEM{{{"H", 2.0}, {"C", 1.0}}, {{"H2", "H"}}});
    R.H = 123.0;
    R.EPROP(1, 1500.0, 1.0);
    EXPECT_EQ(R.S.IERR, 3);
    EXPECT_EQ(R.H, 123.0);
}

}  // namespace

namespace {

TEST(Equil, AppearingPhaseEntersThroughThePhaseMolStep)
{
    // The reverse of the vanishing case: from 960 K, without graphite, down to
    // 920 K, where graphite must appear.  Its Z exceeds 1 from the first pass: the
    // absent phase takes part in the full Newton step, which brings it into being
    // (a gain within 0.3 of the largest phase; this step makes no new basis).
    const PEERCASE& C = PEER("VAN", 920.0, 1.0);
    RUN R(C.PR);
    R.EPROP(1, 960.0, 1.0);
    ASSERT_EQ(R.S.IERR, 0);
    ASSERT_EQ(R.S.PMOLS(2), 0.0);
    std::string MON = MONITOR(R.S, 3, [&] { R.EPROP(2, 920.0, 1.0); });
    ASSERT_EQ(R.S.IERR, 0);
    EXPECT_EQ(MON.find(" Initialization:"), std::string::npos);
    EXPECT_NE(MON.find("   phase  2 mols = 0.00000000E+00;  mol fraction sum Z =  2.1"),
              std::string::npos);
    EXPECT_NE(MON.find(" Element potentials and phase mols adjusted by Newton-Raphson"),
              std::string::npos);
    EXPECT_EQ(MON.find(" Rebasing:"), std::string::npos);
    EXPECT_GT(R.S.PMOLS(2), 0.0);
    EXPECT_LT(POPERR(R.S), 1e-8);
    EXPECT_LT(PHSUMERR(R.S), 1e-8);
    for (int J = 1; J <= R.S.NS; ++J) {
        const double XR = C.X.at(R.S.SNAME(J).trimmed());
        if (XR > 1e-6) {
            EXPECT_NEAR(R.S.XMIX(J) / XR, 1.0, 5e-4) << R.S.SNAME(J).trimmed();
        }
    }
}

TEST(Equil, NoMolsAnywhereIsABreakdown)
{
    // Every phase empty: W has no curvature along the descent direction.
    const PEERCASE& C = PEER("H2O2", 3000.0, 1.0);
    RUN R(C.PR);
    R.EPROP(1, C.T, C.PATM);
    ASSERT_EQ(R.S.IERR, 0);
    R.S.PMOLS(1) = 0.0;
    const engine::STATE BEFORE = R.S;
    std::string MON = MONITOR(R.S, 3, [&] { engine::EQUIL(R.S); });
    EXPECT_EQ(R.S.IERR, 1);
    EXPECT_EQ(R.S.NPASS, 1);
    EXPECT_NE(MON.find("\n QHSOB2 = 0\n"), std::string::npos);
    EXPECT_EQ(MON.find("Final distribution"), std::string::npos);
    // The failing pass leaves MOLS as they were (not in final-distribution form).
    for (int J = 1; J <= R.S.NS; ++J) EXPECT_EQ(R.S.MOLS(J), BEFORE.MOLS(J));
}

TEST(Equil, MonitorOfAShortIteration)
{
    // The whole monitor at level 4 of a restart a little away from the solution:
    // every line of the pass evaluation, the steps and the final distribution.
    const PEERCASE& C = PEER("H2O2", 3000.0, 1.0);
    RUN R(C.PR);
    R.EPROP(1, C.T, C.PATM);
    ASSERT_EQ(R.S.IERR, 0);
    R.S.LAMDA(1) += 0.01;
    R.S.PMOLS(1) *= 1.01;
    std::string MON = MONITOR(R.S, 4, [&] { engine::EQUIL(R.S); });
    EXPECT_EQ(R.S.IERR, 0);
    EXPECT_TRUE(harness::MATCHES(MON, "tests/solver/engine/iteration/fixtures/monitor4.out"));
}

}  // namespace

namespace {

TEST(Equil, IterationFromAnotherTemperatureReachesTheSameState)
{
    // EPROP MODE 3 iterates from the state left at T0, with no new estimate.  A
    // condensed phase that must appear comes in through the phase-mol step and a
    // new basis; the state is the one a fresh estimate gives.
    struct TCASE { const char* TAG; double T0, T; };
    const TCASE CASES[] = {
        {"VAN", 960.0, 900.0},   // graphite appears
        {"VAN", 1500.0, 900.0},  // ... from far away
        {"WAT", 360.0, 330.0},   // water condenses
        {"VAN", 1500.0, 1000.0}, // nothing appears, from far away
    };
    for (const TCASE& TC : CASES) {
        SCOPED_TRACE(std::string(TC.TAG) + " from " + std::to_string(TC.T0) + " K");
        const PEERCASE& C = PEER(TC.TAG, TC.T, 1.0);
        RUN F(C.PR);
        F.EPROP(1, TC.T, 1.0);
        ASSERT_EQ(F.S.IERR, 0);
        RUN R(C.PR);
        R.EPROP(1, TC.T0, 1.0);
        ASSERT_EQ(R.S.IERR, 0);
        ASSERT_EQ(R.S.PMOLS(2), 0.0);
        std::string MON = MONITOR(R.S, 3, [&] { R.EPROP(3, TC.T, 1.0); });
        ASSERT_EQ(R.S.IERR, 0);
        EXPECT_EQ(MON.find(" Initialization:"), std::string::npos);
        const bool APPEARS = F.S.PMOLS(2) > 0.0;
        if (APPEARS && TC.T0 == 960.0) {
            EXPECT_NE(MON.find(" Phase mols adjusted by steepest ascent in W*"), std::string::npos);
            EXPECT_NE(MON.find(" Rebasing:"), std::string::npos);
        }
        EXPECT_EQ(R.S.PMOLS(2) > 0.0, APPEARS);
        EXPECT_NEAR(R.S.PMOLS(2), F.S.PMOLS(2), 1e-7 * F.S.PMOLS(1));
        EXPECT_LT(POPERR(R.S), 1e-8);
        EXPECT_LT(PHSUMERR(R.S), 1e-8);
        for (int J = 1; J <= R.S.NS; ++J)
            if (F.S.XMIX(J) > 1e-6) {
                EXPECT_NEAR(R.S.XMIX(J) / F.S.XMIX(J), 1.0, 1e-6) << R.S.SNAME(J).trimmed();
            }
        EXPECT_NEAR(R.H, F.H, 1e-7 * std::fabs(F.H) + 1e-3);
    }
}

}  // namespace

namespace {

TEST(Equil, AvsingKeepsTheSolveForAnEmptyPhaseRegular)
{
    // H2 gas, graphite absent, no carbon: the row of C in QC has no term at all
    // (carbon is only in the empty phase), so the solve for E of the phase-mol
    // step would be singular.  AVSING puts the atoms of graphite in that row for
    // each of the two phases' solves, and the step goes on to a new basis.
    RUN R(PROBLEM{{{"H", 2.0}, {"C", 0.0}}, {{"H2"}, {"C(gr)"}}});
    engine::STATE& S = R.S;
    thermo::SPPROP(S, 1000.0, 101325.0);
    S.NB = 2;
    S.IB(1) = 1; S.IB(2) = 2;
    S.JB(1) = 1; S.JB(2) = 2;
    S.KB(1) = 1; S.KB(2) = 1;
    S.C(1, 1) = 0.5; S.C(2, 2) = 1.0;
    S.PC(1) = 1.0; S.PC(2) = 0.0;
    S.PMOLS(1) = 1.0;
    S.PMOLS(2) = 0.0;
    S.LAMDA(1) = S.G(1) / 2;    // H2 at X = 1: the populations are met
    S.LAMDA(2) = S.G(2) + 0.5;  // graphite's Z = e^0.5: it wants to appear
    std::string MON = MONITOR(S, 3, [&] { engine::EQUIL(S); });
    const size_t P2 = MON.find(" EQUIL pass   2;");
    ASSERT_NE(P2, std::string::npos);
    const std::string PASS1 = MON.substr(0, P2);
    EXPECT_EQ(COUNT(PASS1, " Avoiding singularity for base C(gr)   \n"), 2);
    EXPECT_EQ(PASS1.find("matrix for E is singular"), std::string::npos);
    EXPECT_NE(PASS1.find(" Rebasing:"), std::string::npos);
    EXPECT_NE(PASS1.find(" Phase mols adjusted by steepest ascent in W*"), std::string::npos);
}

}  // namespace
