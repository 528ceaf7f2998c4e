// table_test.cpp: the table of (P,T) cases solved on worker threads.  The console
// and the table file of a table must be the same, byte for byte, whatever the
// number of workers (0: the cases in turn, the reference), and the same as the
// program's own transcripts; a failed case ends the table the same way; the state
// the table leaves is the same.  And the claim that makes the workers possible: a
// case solved from a fresh estimate gives the same bits whatever the state solved
// before it.
//
// The set-up runs through the program's dialogue in this process, its answers ending
// at the run mode menu; the table itself is run by table_run with the number of
// workers chosen, its console on a string.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/channel.h"
#include "common/dialog.h"
#include "common/units.h"
#include "solver/dialogue/dialogue.h"
#include "solver/engine/engine.h"
#include "tests/support/harness.h"

namespace {

using engine::STATE;

// The worker counts compared with the cases in turn.
const int WORKERS[] = {1, 2, 3, 7, dialogue::TABLE_AUTO};

// A species set: its file (under data/ or a fixture) and the answers of the set-up
// dialogue, from the banner to the run mode menu, where they end.
struct SETUP {
    const char* FILE;
    std::string ANSWERS;
};

// A table: its pressures and temperatures, and the answers to its own questions
// (sound speed, table file, abort, monitor, the printer pause).
struct TABLE {
    std::vector<float> P;
    std::vector<float> T;
    std::string ANSWERS;
};

// (sound speed?, save?, the file name, old or new?, abort?, monitor?, the pause)
const std::string NOSOUND_FILE = "n\ny\nTAB.PRN\nn\nn\nn\n\n";
const std::string SOUND_FILE = "y\ny\nTAB.PRN\nn\nn\nn\n\n";

// The 18 gases of methane-air (the benchmark's set), in COMB.FRD.
const SETUP COMB18 = {"data/COMB.FRD",
                      "n\nCOMB.FRD\ny\nN2,O2,CO2,H2O,CO,H2,OH,H,O,NO,N,HO2,NO2,N2O,H2O2,HCO,CH4,C2H2\n\nn\n"
                      "r\nCH4,O2,N2\n1\n2\n7.52\nn\n"};
// Water in three phases: gas, liquid and ice, whose tables end at 600 K and 100 K
// (warnings).
const SETUP WATER = {"data/WATER.DAT", "n\nWATER.DAT\ny\nH2O,H2,O2,OH,H,O\nH2O(L)\nH2O(cr)\n\nn\na\n2,1\nn\n"};
// Aluminium and oxygen, 1:1: solid and liquid metal and oxide come and go.
const SETUP ALOX = {"data/ALOX.DAT",
                    "n\nALOX.DAT\ny\nO2,O,AL,ALO,AL2O,ALO2,AL2O2\nAL(cr)\nAL(L)\nAL2O3(a)\nAL2O3(L)\n\nn\na\n1,1\nn\n"};
// Methane-air products frozen: twelve gases of COMB.FRD at the frozen mols of
// CO2 + 2 H2O + 7.52 N2.
const SETUP FROZEN = {"data/COMB.FRD",
                      "n\nCOMB.FRD\ny\nCH4,O2,N2,CO2,H2O,CO,H2,OH,H,O,NO,N\n\nn\nr\nCH4,O2,N2\n1\n2\n7.52\nn\n"
                      "11\n0,0,7.52,1,2,0,0,0,0,0,0,0\n"};
// Hydrogen whose atom has a negative molal mass: once the gas dissociates (4000 K at
// 1 atm) the mass of the mixture is negative and the case fails.
const SETUP HNEG = {"tests/solver/dialogue/run/fixtures/HNEG.DAT", "n\nHNEG.DAT\ny\n*\n\nn\na\n1\nn\n"};
// Hydrogen that no oxygen compound can hold: impossible populations.
const SETUP IMPOSSIBLE = {"data/HYDOX.DAT", "n\nHYDOX.DAT\ny\nH2O,O2\n\nn\na\n2,0.1\nn\n"};

// N values from A to B, evenly spaced (as floats, as the dialogue reads them).
std::vector<float> SPAN(double A, double B, int N)
{
    std::vector<float> V;
    for (int K = 0; K < N; ++K) V.push_back((float)(N == 1 ? A : A + (B - A) * K / (N - 1)));
    return V;
}
// N pressures from A to B, evenly spaced in the logarithm.
std::vector<float> LOGSPAN(double A, double B, int N)
{
    std::vector<float> V;
    for (int K = 0; K < N; ++K) V.push_back((float)(A * std::pow(B / A, (double)K / (N - 1))));
    return V;
}

// The fields of the state that a case sets and that the rows, the warnings and
// anything after the table read: the composition, the mixture state, the codes and
// counts, the species properties of the last evaluation, and the engine's memory of
// it.  "" when A and B hold the same bits, else the first field that differs.
std::string DIFFERENCE(const STATE& A, const STATE& B)
{
#define EQ_FIELD(F) \
    if (std::memcmp(&A.F, &B.F, sizeof A.F) != 0) return #F;
    EQ_FIELD(PMOLS) EQ_FIELD(PWM) EQ_FIELD(X) EQ_FIELD(MOLS) EQ_FIELD(KB) EQ_FIELD(XMIX)
    EQ_FIELD(YMASS) EQ_FIELD(NB) EQ_FIELD(IB) EQ_FIELD(JB) EQ_FIELD(LAMDA) EQ_FIELD(PC)
    EQ_FIELD(C) EQ_FIELD(WM) EQ_FIELD(DHSP) EQ_FIELD(HSP) EQ_FIELD(SSP) EQ_FIELD(G)
    EQ_FIELD(T) EQ_FIELD(P) EQ_FIELD(V) EQ_FIELD(U) EQ_FIELD(H) EQ_FIELD(S) EQ_FIELD(CSOUND)
    EQ_FIELD(KSOUND) EQ_FIELD(IERR) EQ_FIELD(NPASS) EQ_FIELD(NTPIT) EQ_FIELD(NEQIT)
    EQ_FIELD(KFROZ) EQ_FIELD(MODEI) EQ_FIELD(MONOUT) EQ_FIELD(MONLEV) EQ_FIELD(IO)
    EQ_FIELD(KEEP.TLAST) EQ_FIELD(KEEP.PLAST) EQ_FIELD(KEEP.WT)
#undef EQ_FIELD
    return "";
}

// What a table leaves.
struct OUTCOME {
    std::string OUT;            // the console, from the table's first question on
    std::string PRN;            // the table file ("" when none)
    std::string MON;            // the monitor file ("" when none)
    int STATUS = 0;             // the session's exit status after the table
    std::unique_ptr<STATE> S;   // the problem state after the table
};

// The problem state and species table after the set-up answers of U (a scratch
// directory D holds the species file), in this process's channels.
struct SETSTATE {
    std::unique_ptr<thermo::FILETAB> F = std::make_unique<thermo::FILETAB>();
    std::unique_ptr<STATE> S = std::make_unique<STATE>();
    std::int16_t NHINT = 0, NPATH = 0;  // the dialogue's hint counters then
};
void SETUPRUN(const SETUP& U, SETSTATE& X)
{
    common::Channels& io = harness::FRESHIO();
    io.status = 0;
    io.opnfil = dialogue::opnfil_equimix;
    const harness::CONRES R = harness::CONRUN(U.ANSWERS, [&] { dialogue::DRIVER(io, *X.S, *X.F); });
    ASSERT_TRUE(R.ENDED) << R.OUT;  // the answers end at the run mode menu
    ASSERT_NE(R.OUT.rfind("Enter run mode option: "), std::string::npos) << R.OUT;
    X.NHINT = io.nhint;
    X.NPATH = io.npath;
}

// The table T of the set X (its state is copied: X stays for the next run) with
// WORKERS workers, in the scratch directory D.
OUTCOME TABLERUN(const harness::SCRATCH& D, const SETSTATE& X, const TABLE& T, int WORKERS)
{
    OUTCOME O;
    common::Channels& io = harness::IO();
    io.status = 0;
    io.nhint = X.NHINT;
    io.npath = X.NPATH;
    O.S = std::make_unique<STATE>(*X.S);
    dialogue::RunLoop L;
    L.NPT = (int)T.P.size();
    L.NTT = (int)T.T.size();
    for (int K = 1; K <= L.NPT; ++K) L.PTAB(K) = T.P[(size_t)K - 1];
    for (int K = 1; K <= L.NTT; ++K) L.TTAB(K) = T.T[(size_t)K - 1];
    const harness::CONRES R = harness::CONRUN(T.ANSWERS, [&] { dialogue::table_run(io, L, *O.S, WORKERS); });
    EXPECT_FALSE(R.ENDED) << R.OUT;
    O.OUT = R.OUT;
    O.STATUS = io.status;
    if (L.KSAVE != 0) {
        EXPECT_EQ(common::FCLOSE(io, dialogue::IUSAV), 0);
        O.PRN = D.get("TAB.PRN");
        std::filesystem::remove(D.path("TAB.PRN"));
    }
    if (O.S->MONOUT == dialogue::IUMFL) {
        EXPECT_EQ(common::FCLOSE(io, dialogue::IUMFL), 0);
        O.MON = D.get("MON.TXT");
        std::filesystem::remove(D.path("MON.TXT"));
        O.S->MONOUT = common::IUCON;
    }
    return O;
}

// The table T of U with the cases in turn, then with every worker count of WORKERS:
// the same console, table file, monitor file, status and state.  Returns the one in
// turn.
OUTCOME SAMEFOREVERYCOUNT(const SETUP& U, const TABLE& T)
{
    harness::SCRATCH D({{U.FILE}});
    harness::INDIR W(D.DIR);
    SETSTATE X;
    SETUPRUN(U, X);
    OUTCOME REF = TABLERUN(D, X, T, 0);
    for (int N : WORKERS) {
        SCOPED_TRACE("workers " + std::to_string(N));
        const OUTCOME O = TABLERUN(D, X, T, N);
        EXPECT_EQ(O.OUT, REF.OUT);
        EXPECT_EQ(O.PRN, REF.PRN);
        EXPECT_EQ(O.MON, REF.MON);
        EXPECT_EQ(O.STATUS, REF.STATUS);
        EXPECT_EQ(DIFFERENCE(*O.S, *REF.S), "");
    }
    return REF;
}

// The table rows of a transcript: the lines that start with a temperature in
// columns 1-10.
int ROWS(const std::string& TEXT)
{
    std::istringstream IN(TEXT);
    std::string L;
    int N = 0;
    while (std::getline(IN, L))
        if (L.size() >= 80 && L[7] == '.' && L.find_first_not_of(' ') < 7 && std::isdigit((unsigned char)L[6])) ++N;
    return N;
}

int COUNT(const std::string& TEXT, const std::string& WHAT)
{
    int N = 0;
    for (size_t K = TEXT.find(WHAT); K != std::string::npos; K = TEXT.find(WHAT, K + 1)) ++N;
    return N;
}

TEST(TableWorkers, MethaneAirBenchmarkTable)
{
    // The 40 x 40 table of the benchmark: 1600 cases from 0.01 to 100 atm and 600 to
    // 4500 K, written to its file.
    const OUTCOME R = SAMEFOREVERYCOUNT(COMB18, {LOGSPAN(0.01, 100.0, 40), SPAN(600.0, 4500.0, 40), NOSOUND_FILE});
    EXPECT_EQ(R.STATUS, 0);
    EXPECT_EQ(ROWS(R.OUT), 1600);
    EXPECT_EQ(ROWS(R.PRN), 1600);
}

TEST(TableWorkers, MethaneAirWithSoundSpeed)
{
    // The sound speed's evaluations move the composition; each row shows its case's.
    const OUTCOME R = SAMEFOREVERYCOUNT(COMB18, {LOGSPAN(0.1, 50.0, 12), SPAN(800.0, 4000.0, 12), SOUND_FILE});
    EXPECT_EQ(R.STATUS, 0);
    EXPECT_EQ(ROWS(R.PRN), 144);
}

TEST(TableWorkers, CondensedPhasesAndWarnings)
{
    // Water: ice, liquid and vapour over 200-1000 K and 0.01-200 atm, with the sound
    // speed.  The ice's table ends at 100 K and the liquid's at 600 K: the rows of
    // those cases carry warnings, on the console and in the file.
    const OUTCOME W = SAMEFOREVERYCOUNT(WATER, {LOGSPAN(0.01, 200.0, 8), SPAN(200.0, 1000.0, 17), SOUND_FILE});
    EXPECT_EQ(W.STATUS, 0);
    EXPECT_EQ(ROWS(W.PRN), 136);
    const std::string ICE = " WARNING! The thermochemical data for H2O(cr)   are extrapolated above  100 K.";
    EXPECT_GT(COUNT(W.PRN, ICE), 8);
    EXPECT_EQ(COUNT(W.OUT, ICE), COUNT(W.PRN, ICE));
    // Aluminium and oxygen: the metal and the oxide, solid and liquid, appear and
    // vanish along each row of temperatures.
    const OUTCOME A = SAMEFOREVERYCOUNT(ALOX, {LOGSPAN(0.1, 10.0, 5), SPAN(300.0, 4000.0, 38), NOSOUND_FILE});
    EXPECT_EQ(A.STATUS, 0);
    EXPECT_EQ(ROWS(A.PRN), 190);
}

TEST(TableWorkers, FrozenTable)
{
    // A frozen composition, with the (frozen) sound speed: the file's heading says so.
    const OUTCOME R = SAMEFOREVERYCOUNT(FROZEN, {LOGSPAN(0.1, 100.0, 6), SPAN(300.0, 5000.0, 10), SOUND_FILE});
    EXPECT_EQ(R.STATUS, 0);
    EXPECT_EQ(ROWS(R.PRN), 60);
    EXPECT_NE(R.OUT.find("These runs were made with frozen mol fractions."), std::string::npos);
}

TEST(TableWorkers, FailedCaseInTheMiddle)
{
    // Three pressures of 40 temperatures, the 31st of which (4000 K) fails at 1 atm:
    // the 30 rows before it, the message, the request, and nothing after, although
    // the workers have solved cases beyond it.  Status 3.
    std::vector<float> T = SPAN(1000.0, 3500.0, 30);
    T.push_back(4000.0f);
    for (float X : SPAN(1100.0, 1900.0, 9)) T.push_back(X);
    const OUTCOME R = SAMEFOREVERYCOUNT(HNEG, {{1.0f, 2.0f, 5.0f}, T, NOSOUND_FILE});
    EXPECT_EQ(R.STATUS, dialogue::EXIT_RUNFAILED);
    EXPECT_EQ(ROWS(R.OUT), 30);
    EXPECT_EQ(ROWS(R.PRN), 30);
    const std::string FAIL = "\n The calculation FAILED for T = 4000.00   P =  1.0000E+00 atm.\n";
    const size_t K = R.OUT.find(FAIL);
    ASSERT_NE(K, std::string::npos);
    EXPECT_EQ(R.OUT.find("FAILED", K + FAIL.size()), std::string::npos);
    EXPECT_TRUE(R.OUT.ends_with(" us improve your EQUIMIX!\n\n"));
    // The state is that of the failed case.
    EXPECT_EQ(R.S->T, 4000.0);
    EXPECT_NE(R.S->IERR, 0);
}

TEST(TableWorkers, ImpossiblePopulationsEndTheTableAtOnce)
{
    const OUTCOME R = SAMEFOREVERYCOUNT(IMPOSSIBLE, {SPAN(1.0, 4.0, 4), SPAN(1000.0, 3000.0, 10), NOSOUND_FILE});
    EXPECT_EQ(R.STATUS, dialogue::EXIT_RUNFAILED);
    EXPECT_EQ(ROWS(R.OUT), 0);
    EXPECT_TRUE(R.OUT.ends_with("\n  IMPOSSIBLE populations; try again.\n\n"));
}

TEST(TableWorkers, MonitorRunsTheCasesInTurn)
{
    // Level 1 writes the state iteration of every case in its place, on the console
    // or in the monitor file; level 0 with a monitor file writes nothing there.
    const TABLE T = {{1.0f, 10.0f}, SPAN(1000.0, 3000.0, 12), "n\ny\nTAB.PRN\nn\nn\ny\n1\nn\n\n\n"};
    const OUTCOME C = SAMEFOREVERYCOUNT(COMB18, T);
    EXPECT_EQ(COUNT(C.OUT, "Start of run monitor output"), 24);
    const OUTCOME F = SAMEFOREVERYCOUNT(COMB18, {T.P, T.T, "n\ny\nTAB.PRN\nn\nn\ny\n1\ny\nMON.TXT\nn\n\n\n"});
    EXPECT_EQ(COUNT(F.MON, "Start of run monitor output"), 24);
    const OUTCOME Z = SAMEFOREVERYCOUNT(COMB18, {T.P, T.T, "n\ny\nTAB.PRN\nn\nn\ny\n0\ny\nMON.TXT\nn\n\n\n"});
    EXPECT_EQ(Z.MON, "");
    EXPECT_EQ(ROWS(Z.PRN), 24);
}

// The answers of a program transcript fixture split at the table: the set-up before
// the run mode option 10, the table's pressures and temperatures, and the answers
// after them.
struct SPLIT {
    SETUP U;
    TABLE T;
};
SPLIT SPLITFIXTURE(const char* FILE, const std::string& IN)
{
    std::vector<std::string> L;
    std::istringstream S(IN);
    for (std::string X; std::getline(S, X);) L.push_back(X);
    SPLIT R{{FILE, ""}, {}};
    size_t K = 0;
    while (K < L.size() && L[K] != "10") R.U.ANSWERS += L[K++] + "\n";
    auto LIST = [](const std::string& X) {
        std::vector<float> V;
        std::istringstream Y(X);
        for (std::string Z; std::getline(Y, Z, ',');) V.push_back(std::strtof(Z.c_str(), nullptr));
        return V;
    };
    EXPECT_LT(K + 4, L.size());
    R.T.P = LIST(L[K + 2]);
    R.T.T = LIST(L[K + 4]);
    for (K += 5; K < L.size(); ++K) R.T.ANSWERS += L[K] + "\n";
    return R;
}

TEST(TableWorkers, ProgramTranscriptFixtures)
{
    // The table runs of the program's transcript fixtures, on every number of workers:
    // the console is the program's from the sound-speed question to the last row (or
    // the failure), the file the program's.
    struct FIX {
        const char* NAME;
        const char* FILE;
    };
    for (const FIX& F : {FIX{"table_2x3", "data/HYDOX.DAT"}, FIX{"table_sound", "data/COMB.FRD"},
                         FIX{"table_fail3", "tests/solver/dialogue/run/fixtures/HNEG.DAT"}}) {
        SCOPED_TRACE(F.NAME);
        const std::string DIR = std::string("tests/solver/dialogue/run/fixtures/") + F.NAME;
        const SPLIT X = SPLITFIXTURE(F.FILE, harness::READFILE(harness::SRCPATH(DIR + ".in")));
        const std::string OUT = harness::READFILE(harness::SRCPATH(DIR + ".out"));
        const std::string PRN = harness::READFILE(harness::SRCPATH(DIR + ".prn"));
        const OUTCOME R = SAMEFOREVERYCOUNT(X.U, X.T);
        EXPECT_NE(OUT.find(R.OUT), std::string::npos);
        EXPECT_EQ(R.PRN, PRN);
    }
}

TEST(TableWorkers, ProgramOnItsOwnNumberOfWorkers)
{
    // The program, with the number of workers it chooses, writes the table of the
    // cases in turn: 40 x 40 methane-air with the sound speed at 10 x 10 of them.
    for (int SOUND = 0; SOUND <= 1; ++SOUND) {
        const int N = SOUND ? 10 : 40;
        const TABLE T = {LOGSPAN(0.01, 100.0, N), SPAN(600.0, 4500.0, N), SOUND ? SOUND_FILE : NOSOUND_FILE};
        harness::SCRATCH D({{COMB18.FILE}});
        OUTCOME REF;
        {
            harness::INDIR W(D.DIR);
            SETSTATE X;
            SETUPRUN(COMB18, X);
            REF = TABLERUN(D, X, T, 0);
        }
        std::ostringstream LISTS;
        LISTS.precision(9);  // the floats exactly
        auto LIST = [&](const std::vector<float>& V) {
            for (size_t K = 0; K < V.size(); ++K) LISTS << (K ? "," : "") << V[K];
            LISTS << "\n";
        };
        LISTS << "10\n" << N << "\n";
        LIST(T.P);
        LISTS << N << "\n";
        LIST(T.T);
        // The end of the run: LOTUS help? the pause; quit?
        const std::string IN = COMB18.ANSWERS + LISTS.str() + T.ANSWERS + "n\n\ny\n";
        const harness::RUNRES R = harness::RUN(harness::PROGPATH("equimix"), D.DIR, IN);
        EXPECT_FALSE(R.TIMEDOUT);
        EXPECT_EQ(R.STATUS, 0);
        EXPECT_EQ(R.ERR, "");
        EXPECT_NE(R.OUT.find(REF.OUT), std::string::npos);
        EXPECT_EQ(D.get("TAB.PRN"), REF.PRN);
    }
}

// One case as the table solves it, in S at (T, PATM): SPROP from a fresh estimate,
// then the sound speed, the case's composition kept.  Returns SPROP's code.
int SOLVE(STATE& S, double T, double PATM)
{
    S.IERR = 0;
    S.T = T;
    S.P = common::ATM * PATM;
    engine::SPROP(S, engine::emode::FRESH);
    if (S.IERR != 0) return S.IERR;
    const engine::COMPOSITION CASE = S;
    engine::GSOUND(S);
    if (S.KSOUND != 0) static_cast<engine::COMPOSITION&>(S) = CASE;
    return 0;
}

TEST(TableWorkers, CaseDoesNotDependOnTheCasesBefore)
{
    // The engine's memos return only what it would compute again, and a fresh
    // estimate reads nothing the case before left: each case gives the same bits in
    // a fresh state, after the cases before it in order, in reverse order, and in a
    // random order, with and without the sound speed.
    struct SET {
        SETUP U;
        std::vector<float> P, T;
    };
    const std::vector<SET> SETS = {
        {COMB18, LOGSPAN(0.01, 100.0, 7), SPAN(600.0, 4500.0, 9)},
        {WATER, LOGSPAN(0.01, 200.0, 5), SPAN(200.0, 1000.0, 9)},
        {ALOX, LOGSPAN(0.1, 10.0, 3), SPAN(300.0, 4000.0, 15)},
        {FROZEN, LOGSPAN(0.1, 100.0, 3), SPAN(300.0, 5000.0, 6)},
    };
    std::mt19937 RNG(13);
    int FAILED = 0;  // cases that fail (of ALOX at 0.1 atm)
    for (const SET& C : SETS) {
        SCOPED_TRACE(C.U.FILE);
        harness::SCRATCH D({{C.U.FILE}});
        harness::INDIR W(D.DIR);
        SETSTATE X;
        SETUPRUN(C.U, X);
        X.S->MODEI = engine::modei::TP;
        std::vector<std::pair<double, double>> CASES;  // (T, P atm), pressures outer
        for (float P : C.P)
            for (float T : C.T) CASES.emplace_back(T, P);
        for (int SOUND = 0; SOUND <= 1; ++SOUND) {
            X.S->KSOUND = SOUND;
            // Each case in a fresh copy of the state after the set-up.
            std::vector<std::unique_ptr<STATE>> FRESH;
            std::vector<int> CODE;
            for (const auto& [T, P] : CASES) {
                FRESH.push_back(std::make_unique<STATE>(*X.S));
                CODE.push_back(SOLVE(*FRESH.back(), T, P));
                if (CODE.back() != 0) ++FAILED;
            }
            std::vector<size_t> ORDER(CASES.size());
            for (size_t K = 0; K < ORDER.size(); ++K) ORDER[K] = K;
            for (int PASS = 0; PASS < 3; ++PASS) {
                if (PASS == 1) std::reverse(ORDER.begin(), ORDER.end());
                if (PASS == 2) std::shuffle(ORDER.begin(), ORDER.end(), RNG);
                STATE S = *X.S;
                for (size_t K : ORDER) {
                    const int E = SOLVE(S, CASES[K].first, CASES[K].second);
                    // A failed case fails in every order; what it leaves of the state
                    // is partly the case's before (the masses of the last evaluation
                    // that reached them).
                    EXPECT_EQ(CODE[K] != 0 ? (E == CODE[K] ? "" : "the code") : DIFFERENCE(S, *FRESH[K]), "")
                        << "case " << K << " (" << CASES[K].first << " K, " << CASES[K].second
                        << " atm), pass " << PASS << ", sound " << SOUND;
                }
            }
        }
    }
    EXPECT_GT(FAILED, 0);
}

TEST(TableWorkers, FailedSoundSpeedDoesNotFailTheNextCase)
{
    // A frozen table whose first case's sound speed fails (a species table with an
    // infinite enthalpy at 2200 K, which 1.005 x 1995 K reaches and 1995 K does not):
    // that row shows no sound speed, and the next case, at 1000 K, is solved as it
    // is alone.  (The failure's code was once left in the state, and the next frozen
    // evaluation, which sets no code when it succeeds, reported it as its own.)
    harness::SCRATCH D({{FROZEN.FILE}});
    harness::INDIR W(D.DIR);
    SETSTATE X;
    SETUPRUN(FROZEN, X);
    X.F->FDH(X.S->IFILE(1), 22) = INFINITY;
    const TABLE T = {{1.0f}, {1995.0f, 1000.0f}, SOUND_FILE};
    const OUTCOME REF = TABLERUN(D, X, T, 0);
    EXPECT_EQ(REF.STATUS, 0);
    EXPECT_EQ(REF.OUT.find("FAILED"), std::string::npos);
    EXPECT_EQ(ROWS(REF.PRN), 2);
    EXPECT_NE(REF.PRN.find("\n   1995.00  1.000000 "), std::string::npos);
    EXPECT_EQ(REF.PRN.substr(REF.PRN.find("\n   1995.00") + 71, 10), "       0.0");
    for (int N : WORKERS) {
        const OUTCOME O = TABLERUN(D, X, T, N);
        EXPECT_EQ(O.OUT, REF.OUT);
        EXPECT_EQ(O.PRN, REF.PRN);
        EXPECT_EQ(DIFFERENCE(*O.S, *REF.S), "");
    }
}

}  // namespace
