// The run set-up dialogues end to end: phase and species selection, atom
// populations, reactants, frozen mixtures and the run-mode menus.  Each case runs
// one routine with the answers of fixtures/<case>.in on the console and compares
// the whole transcript with fixtures/<case>.out; then the state it leaves is checked.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "common/dialog.h"
#include "solver/dialogue/dialogue.h"
#include "tests/support/harness.h"

namespace {

// A problem state with the run loop's memory beside it, as the run loop keeps both.
struct STATE : engine::STATE {
    dialogue::RunLoop L;
};
using thermo::FILETAB;

const std::string FIX = "tests/solver/dialogue/setup/fixtures/";

// A file species: name, density (0 = gas) and up to three (symbol, count) pairs.
struct ATM { const char* SYM; int N; };
struct FSP {
    const char* NAME;
    float DENS;
    std::initializer_list<ATM> ATOMS;
};

// The file table as the loader leaves it: atom symbols in order of first appearance.
FILETAB MAKEF(const char* FNAME, std::initializer_list<FSP> SPECIES)
{
    FILETAB F{};
    F.SPFNAM.set(FNAME);
    for (const FSP& X : SPECIES) {
        const int K = ++F.FNS;
        F.FSNAME(K).set(X.NAME);
        F.FDENS(K) = X.DENS;
        F.FWMOL(K) = 10.0f + K;
        F.FHFOR(K) = -1.5f * K;
        F.FILOW(K) = 1;
        F.FIHI(K) = 40 + K;
        for (const ATM& A : X.ATOMS) {
            int I = 1;
            while (I <= F.FNA && F.FATSYM(I) != common::SYM2(A.SYM)) ++I;
            if (I > F.FNA) F.FATSYM(++F.FNA).set(A.SYM);
            F.FNAT(I, K) = A.N;
        }
    }
    return F;
}

// Atoms H, O, C, Na, e-, K in this order.
FILETAB COMB()
{
    return MAKEF("COMB.DAT", {
        {"H2O", 0.0f, {{"H", 2}, {"O", 1}}},
        {"OH", 0.0f, {{"O", 1}, {"H", 1}}},
        {"H2", 0.0f, {{"H", 2}}},
        {"O2", 0.0f, {{"O", 2}}},
        {"H2O(L)", 1.0f, {{"H", 2}, {"O", 1}}},
        {"C(gr)", 2.26f, {{"C", 1}}},
        {"CO2", 0.0f, {{"C", 1}, {"O", 2}}},
        {"Na+", 0.0f, {{"Na", 1}, {"e-", -1}}},
        {"e-", 0.0f, {{"e-", 1}}},
        {"Na", 0.0f, {{"Na", 1}}},
        {"K+", 0.0f, {{"K", 1}, {"e-", -1}}},
    });
}

FILETAB NOFILE() { return MAKEF("no data file", {}); }

STATE MIXTURE();  // H2O, H2, O2 of a last run (below)

// Run BODY on the answers of fixtures/NAME.in; the transcript must be NAME.out.
template <class F>
void RUNFIX(const std::string& NAME, F&& BODY, bool ENDS = false)
{
    harness::RESETHINTS();
    const std::string IN = harness::READFILE(harness::SRCPATH(FIX + NAME + ".in"));
    const harness::CONRES C = harness::CONRUN(IN, BODY);
    EXPECT_EQ(C.ENDED, ENDS) << NAME;
    EXPECT_TRUE(harness::MATCHES(C.OUT, FIX + NAME + ".out")) << NAME;
}

std::string NAMES(const STATE& S)  // "H2O,OH|H2O(L)": phases split by |
{
    std::string R;
    for (int M = 1; M <= S.NP; ++M) {
        if (M > 1) R += "|";
        for (int J = engine::FIRSTJ(S, M); J <= engine::LASTJ(S, M); ++J) {
            if (J > engine::FIRSTJ(S, M)) R += ",";
            R += S.SNAME(J).trimmed();
            EXPECT_EQ(S.MPH(J), M);
        }
    }
    return R;
}

std::string ATOMS(const STATE& S)
{
    std::string R;
    for (int I = 1; I <= S.NA; ++I) R += (I > 1 ? "," : "") + S.ANAME(I).trimmed();
    return R;
}

// ---------------------------------------------------------------- SELSPC

// Separators and continuation: "H2O, ,OH" gives two species; a trailing comma
// continues on the next line without a prompt, empty lines after it are skipped;
// a name typed twice in a phase is kept once, in two phases twice; * and # add the
// file's gases or condensates not yet in the phase.  Then the listings.
TEST(Selspc, SeparatorsAndContinuation)
{
    FILETAB F = COMB();
    STATE S{};
    RUNFIX("sel_lines", [&] {
        dialogue::SELSPC(harness::IO(), S.L, S, F);
        dialogue::LSTPHS(harness::IO(), S, common::IUCON);
        dialogue::LSTATM(harness::IO(), S, common::IUCON);
    });
    EXPECT_EQ(S.IERR, 0);
    EXPECT_EQ(NAMES(S), "H2O,OH,H2|H2O(L),C(gr)|H2O(L)");
    EXPECT_EQ(S.NSP(1), 3);
    EXPECT_EQ(ATOMS(S), "H,O,C");  // the file's order, only atoms used
    EXPECT_EQ(S.N(1, 1), 2);
    EXPECT_EQ(S.N(2, 2), 1);
    EXPECT_EQ(S.N(3, 5), 1);
    EXPECT_EQ(S.N(1, 5), 0);
    EXPECT_EQ(S.IFILE(4), 5);
    EXPECT_EQ(S.DENS(5), (double)2.26f);
    EXPECT_EQ(S.WMOL(5), 16.0);
    EXPECT_EQ(S.HFORM(5), -9.0);
    EXPECT_EQ(S.ILOW(5), 1);
    EXPECT_EQ(S.IHIGH(5), 46);
    EXPECT_EQ(S.L.KMAN, 0);
    EXPECT_EQ(S.L.KSAME, 0);  // no last run
    EXPECT_EQ(S.FT, &F);

    STATE T{};
    RUNFIX("sel_star", [&] {
        dialogue::SELSPC(harness::IO(), T.L, T, F);
        dialogue::LSTPHS(harness::IO(), T, common::IUCON);  // nine names: eight to a line
    });
    EXPECT_EQ(NAMES(T), "H2O,OH,H2,O2,CO2,Na+,e-,Na,K+|C(gr),H2O(L)");
    EXPECT_EQ(ATOMS(T), "H,O,C,Na,e-,K");
}

// Column 80: a comma in column 80 right after an item continues the list; an item
// that runs through column 80 ends it; a line beyond 80 columns is cut.
TEST(Selspc, Column80)
{
    FILETAB F = COMB();
    STATE S{};
    RUNFIX("sel_col80", [&] { dialogue::SELSPC(harness::IO(), S.L, S, F); });
    EXPECT_EQ(NAMES(S), "OH,H2|H2O(L)|C(gr)");
}

TEST(Selspc, NothingSelected)
{
    FILETAB F = COMB();
    STATE S{};
    RUNFIX("sel_none", [&] { dialogue::SELSPC(harness::IO(), S.L, S, F); });
    EXPECT_EQ(S.IERR, 1);
    FILETAB E = NOFILE();  // * with no file loaded adds nothing
    STATE T{};
    RUNFIX("sel_star_nofile", [&] { dialogue::SELSPC(harness::IO(), T.L, T, E); });
    EXPECT_EQ(T.IERR, 1);
}

// A seventh phase, a 21st species, a condensed species in the gas phase and a second
// gas phase: each message, "Input aborted", and the selection from the start.
TEST(Selspc, LimitsAndPhaseKinds)
{
    FILETAB F = COMB();
    STATE S{};
    RUNFIX("sel_limits", [&] { dialogue::SELSPC(harness::IO(), S.L, S, F); });
    EXPECT_EQ(S.IERR, 0);
    EXPECT_EQ(NAMES(S), "C(gr)|H2O");  // a gas phase after a condensed one is fine
    EXPECT_EQ(S.L.KMAN, 0);              // the species typed by hand were dropped
}

// Species typed by hand: g/c/e, the compositions "1Na -1e-" and "2He3" and the data
// errors "2 H", "-1H", "1000H", "0H", "1H 2": counts set before an error stay; the
// constant data with their refusals.
TEST(Selspc, TypedSpecies)
{
    FILETAB F = COMB();
    STATE S{};
    RUNFIX("sel_typed", [&] {
        dialogue::SELSPC(harness::IO(), S.L, S, F);
        dialogue::LSTATM(harness::IO(), S, common::IUCON);
    });
    EXPECT_EQ(S.IERR, 0);
    EXPECT_EQ(NAMES(S), "H2O,XNa+,XHe|XS");
    EXPECT_EQ(S.L.KMAN, 1);
    EXPECT_EQ(ATOMS(S), "H,O,Na,e-,He,S");
    EXPECT_EQ(S.IFILE(2), -1);
    EXPECT_EQ(S.IFILE(4), -2);
    EXPECT_EQ(S.N(3, 2), 1);   // Na
    EXPECT_EQ(S.N(4, 2), -1);  // e-
    EXPECT_EQ(S.N(1, 2), 3);   // 3H, typed before the data error, stays
    EXPECT_EQ(S.N(5, 3), 2);   // 2He3: He = 2
    EXPECT_EQ(S.N(6, 4), 999);
    EXPECT_EQ(S.WMOL(2), 23.0);
    EXPECT_EQ(S.HFORM(2), 145.25);
    EXPECT_EQ(S.DENS(2), 0.0);
    EXPECT_EQ(S.DENS(4), 2.5);
    EXPECT_EQ(S.ILOW(2), 0);
    EXPECT_EQ(S.IHIGH(4), 0);
}

// "e" (entry error) and "@" in a composition start the selection again without a
// message; a ninth atom kind aborts it with the limit 8.  A name longer than 8
// characters keeps its first 8.
TEST(Selspc, RedoAndAtomLimit)
{
    FILETAB F = COMB();
    STATE S{};
    RUNFIX("sel_redo", [&] { dialogue::SELSPC(harness::IO(), S.L, S, F); });
    EXPECT_EQ(NAMES(S), "H2O");
    EXPECT_EQ(S.L.KMAN, 0);
    EXPECT_EQ(ATOMS(S), "H,O");
}

// The atoms of the last run in another order: KSAME = 1 and each atom takes its own
// population; other atoms: KSAME = 0 and the populations stay.
TEST(Selspc, SameAtomsAsLastRun)
{
    FILETAB F = COMB();
    struct CASE { const char* IN; int KSAME; double A1, A2; };
    const CASE CASES[] = {
        {"H2O\n\n", 1, 7.0, 3.0},       // H, O against the last run's O, H
        {"H2\n\n", 0, -1.0, -2.0},      // one atom kind
        {"H2O,CO2\n\n", 0, -1.0, -2.0}, // three
    };
    for (const CASE& C : CASES) {
        STATE S{};
        S.L.LNA = 2;
        S.L.LANAME(1).set("O");
        S.L.LANAME(2).set("H");
        S.L.LA(1) = 3.0;
        S.L.LA(2) = 7.0;
        S.A(1) = -1.0;
        S.A(2) = -2.0;
        harness::CONRUN(C.IN, [&] { dialogue::SELSPC(harness::IO(), S.L, S, F); });
        EXPECT_EQ(S.L.KSAME, C.KSAME) << C.IN;
        EXPECT_EQ(S.A(1), C.A1) << C.IN;
        EXPECT_EQ(S.A(2), C.A2) << C.IN;
    }
}

TEST(Selspc, EndOfInputInAContinuation)
{
    FILETAB F = COMB();
    STATE S{};
    RUNFIX("sel_eof", [&] { dialogue::SELSPC(harness::IO(), S.L, S, F); }, true);
}

// Every read of these dialogues ends at the end of input instead of asking again.
TEST(Setup, EndOfInputAtEveryKindOfRead)
{
    FILETAB F = COMB();
    struct CASE { const char* WHAT; const char* IN; int ROUTINE; };  // 1 SELSPC 2 GETPOP
    const CASE CASES[] = {                                             // 3 GETRCT 4 GETFRZ 5 RUNMOD
        {"g/c/e", "Xx\n\nq\n", 1},
        {"composition", "Xx\n\ng\n2 H\n", 1},
        {"molal mass", "Xx\n\ng\n1H\n-1\n", 1},
        {"enthalpy of formation", "Xx\n\ng\n1H\n1\nx\n", 1},
        {"density", "Xx\n\nc\n1H\n1\n1\n0\n", 1},
        {"populations", "1,0\n", 2},
        {"reactant names", "H2,\n\n", 3},
        {"reactant mols", "H2,O2\n-1\n", 3},
        {"frozen mols", "0,0,0\n", 4},
        {"frozen question", "1,1,0\n", 4},
        {"option", "99\n", 5},
        {"T", "1\n100\n", 5},
        {"matrix count", "10\n41\n", 5},
        {"matrix values", "10\n2\n1\n", 5},
    };
    for (const CASE& C : CASES) {
        STATE S = C.ROUTINE >= 2 ? MIXTURE() : STATE{};
        const harness::CONRES R = harness::CONRUN(C.IN, [&] {
            switch (C.ROUTINE) {
            case 1: dialogue::SELSPC(harness::IO(), S.L, S, F); break;
            case 2: dialogue::GETPOP(harness::IO(), S); break;
            case 3: dialogue::GETRCT(harness::IO(), S, F); break;
            case 4: dialogue::GETFRZ(harness::IO(), S.L, S); break;
            case 5: dialogue::RUNMOD(harness::IO(), S.L, S); break;
            }
        });
        EXPECT_TRUE(R.ENDED) << C.WHAT;
    }
}

// ---------------------------------------------------------------- populations

STATE SYSTEM(std::initializer_list<const char*> ATOMS)
{
    STATE S{};
    for (const char* A : ATOMS) S.ANAME(++S.NA).set(A);
    return S;
}

// 2, 0 gives the must-be-positive message for O; a typing error; values continued
// on a second line; an electron population of 0 or below is accepted.
TEST(Getpop, Populations)
{
    STATE S = SYSTEM({"H", "O"});
    RUNFIX("pop_ho", [&] {
        dialogue::GETPOP(harness::IO(), S);
        dialogue::LSTPOP(harness::IO(), S, common::IUCON);
    });
    EXPECT_EQ(S.A(1), 2.0);
    EXPECT_EQ(S.A(2), 1.0);
    STATE E = SYSTEM({"Na", "e-"});
    RUNFIX("pop_elec", [&] {
        dialogue::GETPOP(harness::IO(), E);
        dialogue::GETPOP(harness::IO(), E);
    });
    EXPECT_EQ(E.A(1), 2.0);
    EXPECT_EQ(E.A(2), -0.5);
}

// Na+ and e- at 1 mol each: e- sums to exactly 0.  Na+, K+ and e- at 0.1, 0.2, 0.3:
// the electrons leave -5.6E-17 in a plain sum, flushed to exactly 0.
TEST(Getrct, IonsAndElectronsCancel)
{
    FILETAB F = COMB();
    STATE S = SYSTEM({"Na", "e-"});
    S.A(1) = S.A(2) = 9.0;
    RUNFIX("rct_ions", [&] { dialogue::GETRCT(harness::IO(), S, F); });
    EXPECT_EQ(S.IERR, 0);
    EXPECT_EQ(S.A(1), 1.0);
    EXPECT_EQ(S.A(2), 0.0);

    STATE T = SYSTEM({"Na", "e-", "K"});
    harness::CONRUN("Na+,K+,e-\n0.1\n0.2\n0.3\n", [&] { dialogue::GETRCT(harness::IO(), T, F); });
    EXPECT_EQ(T.IERR, 0);
    EXPECT_EQ(T.A(1), 0.1);
    EXPECT_EQ(T.A(3), 0.2);
    EXPECT_NE(-0.1 - 0.2 + 0.3, 0.0);
    EXPECT_EQ(T.A(2), 0.0);
}

// A reactant typed twice is asked once; refused mols; the populations summed.
TEST(Getrct, RepeatedReactantAndMols)
{
    FILETAB F = COMB();
    STATE S = SYSTEM({"H", "O"});
    RUNFIX("rct_twice", [&] { dialogue::GETRCT(harness::IO(), S, F); });
    EXPECT_EQ(S.IERR, 0);
    EXPECT_EQ(S.A(1), 4.0 + 2.0);  // 2 H2 and 1 H2O
    EXPECT_EQ(S.A(2), 0.5 * 2.0 + 1.0);
}

// Abort, a name not in the file, foreign atoms, a missing atom, too many names.
TEST(Getrct, Refusals)
{
    FILETAB F = COMB();
    struct CASE { const char* NAME; double A1; };
    const CASE CASES[] = {
        {"rct_abort", 5.0},  // nothing typed: the populations stay
        {"rct_notfile", 0.0},
        {"rct_foreign", 0.0},
        {"rct_missing", 0.0},
    };
    for (const CASE& C : CASES) {
        STATE S = SYSTEM({"H", "O"});
        S.A(1) = S.A(2) = 5.0;
        RUNFIX(C.NAME, [&] { dialogue::GETRCT(harness::IO(), S, F); });
        EXPECT_EQ(S.IERR, 1) << C.NAME;
        EXPECT_EQ(S.A(1), C.A1) << C.NAME;
    }
    STATE S = SYSTEM({"H", "O"});
    RUNFIX("rct_toomany", [&] { dialogue::GETRCT(harness::IO(), S, F); });
    EXPECT_EQ(S.IERR, 0);
    EXPECT_EQ(S.A(1), 2.0);
}

// ---------------------------------------------------------------- GETFRZ

STATE MIXTURE()  // H2O, H2, O2 with populations H = 2, O = 1 of a last run
{
    FILETAB F = COMB();
    STATE S{};
    harness::CONRUN("H2O,H2,O2\n\n", [&] { dialogue::SELSPC(harness::IO(), S.L, S, F); });
    S.FT = nullptr;
    S.A(1) = 2.0;
    S.A(2) = 1.0;
    S.L.KSAME = 2;
    return S;
}

// Proportional to the old populations (factor 2): no question, KSAME stays.
TEST(Getfrz, ProportionalPassesWithoutAQuestion)
{
    STATE S = MIXTURE();
    RUNFIX("frz_prop", [&] { dialogue::GETFRZ(harness::IO(), S.L, S); });
    EXPECT_EQ(S.MOLS(1), 2.0);
    EXPECT_EQ(S.A(1), 4.0);
    EXPECT_EQ(S.A(2), 2.0);
    EXPECT_EQ(S.L.KSAME, 2);
}

// Different populations: "no" lists the old ones and asks the mols again; "yes"
// takes them and lowers KSAME.  All zeros, a typing error, and a zero atom warned.
TEST(Getfrz, ChangedPopulations)
{
    STATE S = MIXTURE();
    RUNFIX("frz_changed", [&] { dialogue::GETFRZ(harness::IO(), S.L, S); });
    EXPECT_EQ(S.A(1), 2.0);
    EXPECT_EQ(S.A(2), 0.0);
    EXPECT_EQ(S.L.KSAME, 1);
}

// Ions and electrons: the electron sum of 0.1 Na+, 0.2 K+ and 0.3 e- cancels to
// exactly 0, so the old populations (1, 2, 0) are matched to the factor 10.
TEST(Getfrz, ElectronCancellation)
{
    FILETAB F = COMB();
    STATE S{};
    harness::CONRUN("Na+,K+,e-\n\n", [&] { dialogue::SELSPC(harness::IO(), S.L, S, F); });
    ASSERT_EQ(ATOMS(S), "Na,e-,K");
    S.A(1) = 1.0;
    S.A(2) = 0.0;
    S.A(3) = 2.0;
    S.L.KSAME = 2;
    const harness::CONRES C = harness::CONRUN("0.1,0.2,0.3\n", [&] { dialogue::GETFRZ(harness::IO(), S.L, S); });
    EXPECT_FALSE(C.ENDED);
    EXPECT_EQ(C.OUT.find("not the same"), std::string::npos);
    EXPECT_EQ(C.OUT.find("WARNING"), std::string::npos);  // e- may be 0
    EXPECT_EQ(S.A(2), 0.0);
    EXPECT_EQ(S.L.KSAME, 2);
}

// ---------------------------------------------------------------- RUNMOD

// Short menu (species typed by hand): 0-3 after a run with the same mixture, 4 is
// refused; the (T,P) prompts with their ranges.
TEST(Runmod, ShortMenu)
{
    STATE S = MIXTURE();
    S.L.KMAN = 1;
    S.L.KLAST = 1;
    RUNFIX("mode_short3", [&] { dialogue::RUNMOD(harness::IO(), S.L, S); });
    EXPECT_EQ(S.IERR, 0);
    EXPECT_EQ(S.MODEI, 1);
    EXPECT_EQ(S.KFROZ, 2);
    EXPECT_EQ(S.T, 200.0);
    EXPECT_EQ(S.P, 101325.0 * 2.5);

    STATE T = MIXTURE();  // 0-2 otherwise; 2 asks the frozen mols, then T and P
    T.L.KMAN = 1;
    T.L.KSAME = 1;
    RUNFIX("mode_short2", [&] { dialogue::RUNMOD(harness::IO(), T.L, T); });
    EXPECT_EQ(T.KFROZ, 1);
    EXPECT_EQ(T.MODEI, 1);
    EXPECT_EQ(T.T, 6000.0);
    EXPECT_EQ(T.MOLS(1), 1.0);
}

// Full menu before any run: 0-11; 11 asks the frozen mols and shows 0-10.  After a
// run with the same setup: 0-17; 17 writes its message and shows 0-15.  Option 0
// aborts.
TEST(Runmod, FullMenu)
{
    STATE S = MIXTURE();
    S.L.KSAME = 0;
    RUNFIX("mode_full11", [&] { dialogue::RUNMOD(harness::IO(), S.L, S); });
    EXPECT_EQ(S.KFROZ, 1);
    EXPECT_EQ(S.MODEI, 1);

    STATE T = MIXTURE();
    T.L.KLAST = 1;
    T.H = 77.0;
    RUNFIX("mode_full17", [&] { dialogue::RUNMOD(harness::IO(), T.L, T); });
    EXPECT_EQ(T.KFROZ, 2);
    EXPECT_EQ(T.MODEI, 5);
    EXPECT_EQ(T.P, 0.5 * 101325.0);
    EXPECT_EQ(T.H, -1.5E6);  // H may be negative
    EXPECT_EQ(T.T, 1500.0);

    // 16 with a changed population: KSAME falls to 1, the menu then shows 0-10.
    STATE U = MIXTURE();
    RUNFIX("mode_full16", [&] { dialogue::RUNMOD(harness::IO(), U.L, U); });
    EXPECT_EQ(U.KFROZ, 1);
    EXPECT_EQ(U.L.KSAME, 1);
    EXPECT_EQ(U.MODEI, 4);

    STATE A = MIXTURE();
    RUNFIX("mode_abort", [&] { dialogue::RUNMOD(harness::IO(), A.L, A); });
    EXPECT_EQ(A.IERR, 1);
}

// Every pair: the prompts in order and what they fill; a value not asked keeps what
// the last run left.
TEST(Runmod, EveryPair)
{
    struct CASE { int OPT; const char* IN; int MODEI; double T, P, V, U, H, S; };
    const double K = 101325.0;
    const double L = -9.0;  // the last run's values
    const CASE CASES[] = {
        {1, "1\n300\n2\n", 1, 300, 2 * K, L, L, L, L},
        {2, "2\n300\n0.5\n3\n", 2, 300, 3 * K, 0.5, L, L, L},
        {3, "3\n300\n7000\n3\n", 3, 300, 3 * K, L, L, L, 7000},
        {4, "4\n2\n0.5\n900\n", 4, 900, 2 * K, 0.5, L, L, L},
        {5, "5\n2\n-3E5\n900\n", 5, 900, 2 * K, L, L, -3E5, L},
        {6, "6\n2\n7000\n900\n", 6, 900, 2 * K, L, L, L, 7000},
        {7, "7\n0.5\n-2E6\n900\n4\n", 7, 900, 4 * K, 0.5, -2E6, L, L},
        {8, "8\n0.5\n-2E6\n900\n4\n", 8, 900, 4 * K, 0.5, L, -2E6, L},
        {9, "9\n0.5\n7000\n900\n4\n", 9, 900, 4 * K, 0.5, L, L, 7000},
        {11, "11\n900\n", 5, 900, L, L, L, L, L},
        {12, "12\n900\n4\n", 7, 900, 4 * K, L, L, L, L},
        {13, "13\n300\n4\n", 3, 300, 4 * K, L, L, L, L},
        {14, "14\n2\n900\n", 6, 900, 2 * K, L, L, L, L},
        {15, "15\n0.5\n900\n4\n", 9, 900, 4 * K, 0.5, L, L, L},
    };
    for (const CASE& C : CASES) {
        STATE S = MIXTURE();
        S.L.KLAST = 1;
        S.T = S.P = S.V = S.U = S.H = S.S = L;
        const harness::CONRES R = harness::CONRUN(C.IN, [&] { dialogue::RUNMOD(harness::IO(), S.L, S); });
        EXPECT_FALSE(R.ENDED) << C.OPT;
        EXPECT_EQ(S.MODEI, C.MODEI) << C.OPT;
        EXPECT_EQ(S.KFROZ, 0) << C.OPT;
        EXPECT_EQ(S.T, C.T) << C.OPT;
        EXPECT_EQ(S.P, C.P) << C.OPT;
        EXPECT_EQ(S.V, C.V) << C.OPT;
        EXPECT_EQ(S.U, C.U) << C.OPT;
        EXPECT_EQ(S.H, C.H) << C.OPT;
        EXPECT_EQ(S.S, C.S) << C.OPT;
    }
}

// The value prompts' ranges and messages: T at 199.99, 6000.01, 200 and 6000; P, V,
// S at 0; a typing error; the estimate of P with its own message.
TEST(Runmod, ValueRanges)
{
    STATE S = MIXTURE();
    RUNFIX("mode_ranges", [&] {
        dialogue::RUNMOD(harness::IO(), S.L, S);  // option 9: V, S, estimated T and P
        dialogue::RUNMOD(harness::IO(), S.L, S);  // option 2: T, V, estimated P
    });
    EXPECT_EQ(S.MODEI, 2);
    EXPECT_EQ(S.T, 6000.0);
    EXPECT_EQ(S.V, 1.0E-3);
    EXPECT_EQ(S.P, 1.0E-6 * 101325.0);
    EXPECT_EQ(S.S, 1.0E4);
}

// The matrix of cases: a count of 41 asked again, refused pressures and
// temperatures, a temperature list with 150 asks the count again while the
// pressures stay; a count of 0 starts the menu over and clears KFROZ.
TEST(Runmod, Matrix)
{
    STATE S = MIXTURE();
    RUNFIX("mode_matrix", [&] { dialogue::RUNMOD(harness::IO(), S.L, S); });
    EXPECT_EQ(S.MODEI, 11);
    ASSERT_EQ(S.L.NPT, 3);
    EXPECT_EQ(S.L.PTAB(1), 1.0f);
    EXPECT_EQ(S.L.PTAB(3), 100.0f);
    ASSERT_EQ(S.L.NTT, 2);
    EXPECT_EQ(S.L.TTAB(1), 200.0f);
    EXPECT_EQ(S.L.TTAB(2), 6000.0f);

    STATE T = MIXTURE();
    T.L.KSAME = 0;
    RUNFIX("mode_matrix0", [&] { dialogue::RUNMOD(harness::IO(), T.L, T); });
    EXPECT_EQ(T.IERR, 1);
    EXPECT_EQ(T.KFROZ, 0);
}

}  // namespace
