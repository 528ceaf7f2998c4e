// routines_test.cpp: SPECKIT's routines in this process, with the console on strings:
// the temperature question, the table-value questions and their retype rule, the
// atomic composition, the name order and the sorted save, the range update after a
// correction with the extrapolation it redoes, the atom-type list at its limit, and
// a save that fails to write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <string>

#include <sys/resource.h>

#include "common/channel.h"
#include "common/dialog.h"
#include "common/format.h"
#include "manager/opnfil.h"
#include "manager/manager.h"
#include "species/extrap.h"
#include "species/spfile.h"
#include "tests/manager/sk.h"
#include "tests/support/harness.h"

using namespace manager;
using namespace sktest;

namespace {

int COUNT(const std::string& TEXT, const std::string& WHAT)
{
    int N = 0;
    for (size_t P = TEXT.find(WHAT); P != std::string::npos; P = TEXT.find(WHAT, P + 1)) ++N;
    return N;
}

template <class F>
harness::CONRES RUNIN(const std::string& INPUT, F&& BODY)
{
    harness::RESETHINTS();
    harness::IO().opnfil = OPNFSK;
    return harness::CONRUN(INPUT, BODY);
}

// The records of a sample file, read as the manager reads them.
int LOADFILE(Memory& G, const std::string& SAMPLE)
{
    harness::INDIR W(harness::SRCPATH("data"));
    EXPECT_EQ(common::FOPEN(harness::IO(), IUFIN, SAMPLE.c_str(), (int)SAMPLE.size(), false, false, false), 0);
    SPREC R;
    while (G.NSPM < MAXSPM && species::SPREAD(harness::IO(), IUFIN, R, true) == common::RDOK) G.SP(++G.NSPM) = R;
    common::FCLOSE(harness::IO(), IUFIN);
    return G.NSPM;
}

}  // namespace

// ASKT: 298.15 and 298 select the 298.15 K point; a temperature between points the
// point below it, under its own label; 201 to 297 and 299 ask again silently; below
// 200 or above 6000 the range message; what cannot be read asks again.
TEST(Askt, LabelsAndIndices)
{
    struct CASE { const char* IN; int L, J, PROMPTS, RANGEMSG; };
    const CASE CASES[] = {
        {"298.15\n", 298, 2, 1, 0},
        {"298\n", 298, 2, 1, 0},
        {"297.99999\n", 298, 2, 1, 0},  // single precision: 298.0 exactly
        {"250\n300\n", 300, 3, 2, 0},
        {"299\n350\n", 350, 3, 2, 0},
        {"199\n200\n", 200, 1, 2, 1},
        {"6001\n6000\n", 6000, 60, 2, 1},
        {"5999.9\n", 5999, 59, 1, 0},
        {"abc\nnan\ninf\n1e40\n400\n", 400, 4, 5, 0},
    };
    for (const CASE& C : CASES) {
        int L = -1, J = -1;
        const harness::CONRES R = RUNIN(C.IN, [&] { ASKT(harness::IO(), L, J); });
        EXPECT_FALSE(R.ENDED) << C.IN;
        EXPECT_EQ(L, C.L) << C.IN;
        EXPECT_EQ(J, C.J) << C.IN;
        EXPECT_EQ(COUNT(R.OUT, " Enter T, K:  "), C.PROMPTS) << C.IN;
        EXPECT_EQ(COUNT(R.OUT, " T must be in the range 200-6000"), C.RANGEMSG) << C.IN;
    }
}

// ASKS0 and ASKDH: the hard rules first, then the window, whose refusal a retyped
// value overrides; a different value is judged afresh.
TEST(AskTable, RetypeRule)
{
    struct CASE {
        bool S;  // ASKS0, else ASKDH
        int L;
        float LOW, HIGH;
        const char* IN;
        AskResult RES;
        float ENTRY;
        int UNEXPECTED;
        const char* ALSO;  // a message that must appear, or null
    };
    const CASE CASES[] = {
        // An entropy of 250 at 200 K, outside [0, 100]: refused, then accepted
        // typed again; 251 instead is judged afresh and refused again.
        {true, 200, 0, 100, "250\n250\n", ENTERED, 250, 1, nullptr},
        {true, 200, 0, 100, "250\n251\n251\n", ENTERED, 251, 2, nullptr},
        // The retype state survives a value of 0 whose extrapolation is declined.
        {true, 200, 0, 100, "250\n0\n\n250\n", ENTERED, 250, 1, " S must be larger than 0; try again."},
        {true, 298, 40, 50, "0\ny\n", EXTRAPOLATE, 7.5f, 0, " at 298.15 K (0 to extrapolate): "},
        {true, 400, 40, 50, "-3\nn\n45\n", ENTERED, 45, 0, " S must be larger than 0; try again."},
        {true, 400, 40, 50, "nan\nInf\n1e39\n45\n", ENTERED, 45, 0, nullptr},
        {true, 400, 40, 50, "40\n", ENTERED, 40, 0, nullptr},  // the window's ends belong to it
        // +1 at 200 K is refused by the sign rule before the window is looked at.
        {false, 200, -10, 10, "1\n-1\n", ENTERED, -1, 0, " H - H(298.15) must be negative for T < 298.15K; try again."},
        {false, 300, 0, 0.5f, "-1\n0.3\n", ENTERED, 0.3f, 0, " H - H(298.15) must be positive for T > 298.15K; try again."},
        {false, 300, 0, 0.5f, "0\n\n0.3\n", ENTERED, 0.3f, 0, " value can not be 0; try again."},
        {false, 400, 1, 2, "5\n5\n", ENTERED, 5, 1, nullptr},
        {false, 400, 1, 2, "0\ny\n", EXTRAPOLATE, 7.5f, 0, nullptr},
        // At 298.15 K nothing is asked: the entry is 0.
        {false, 298, 1, 2, "", ENTERED, 0, 0, " H-H(298.15) = 0 (kcal/mol) for H2O     \n"},
    };
    for (const CASE& C : CASES) {
        float ENTRY = 7.5f;
        AskResult RES = ENTERED;
        const NAME8 NAME("H2O");
        const harness::CONRES R = RUNIN(C.IN, [&] {
            RES = C.S ? ASKS0(harness::IO(), NAME, C.L, ENTRY, C.LOW, C.HIGH) : ASKDH(harness::IO(), NAME, C.L, ENTRY, C.LOW, C.HIGH);
        });
        EXPECT_FALSE(R.ENDED) << C.IN;
        EXPECT_EQ(RES, C.RES) << C.IN;
        EXPECT_EQ(ENTRY, C.ENTRY) << C.IN;
        EXPECT_EQ(COUNT(R.OUT, " Unexpected value; retype"), C.UNEXPECTED) << C.IN;
        if (C.ALSO) {
            EXPECT_NE(R.OUT.find(C.ALSO), std::string::npos) << C.IN << "\n" << R.OUT;
        }
    }
}

// ASKATM: terms of 1 to 3 digits and a symbol; a negative count only for e-; a data
// error asks again; a seventh atom type, or a full atom list, aborts.
TEST(Askatm, Terms)
{
    struct SLOT { int N; const char* SYM; };
    struct CASE {
        std::string IN;
        bool DONE;
        std::vector<SLOT> SLOTS;
        int ERRORS;
    };
    const std::string AT80 = std::string(78, ' ') + "1H\n";  // a symbol ending in column 80
    const std::vector<CASE> CASES = {
        {"2H 1O\n", true, {{2, "H"}, {1, "O"}}, 0},
        {"1Na -1e-\n", true, {{1, "Na"}, {-1, "e-"}}, 0},
        {"-1H\n2H\n", true, {{2, "H"}}, 1},
        {"H2O\n2H 1O\n", true, {{2, "H"}, {1, "O"}}, 1},
        {"1234H\n999H\n", true, {{999, "H"}}, 1},
        {"0H\n- 1H\n2 H\n-e-\n1H\n", true, {{1, "H"}}, 4},
        {"1Hex  2H\n", true, {{1, "He"}, {2, "H"}}, 0},  // the same symbol twice takes two slots
        {"\n", true, {}, 0},                           // no atoms
        {"2H 1O 1C 1N 1S 1Cl 1F\n", false, {{2, "H"}, {1, "O"}, {1, "C"}, {1, "N"}, {1, "S"}, {1, "Cl"}}, 0},
        {AT80 + "3H\n", true, {{3, "H"}}, 1},
        {"1H\x01\x1b 2O\n", true, {{1, "H\x01"}, {2, "O"}}, 0},  // control characters are characters
    };
    for (const CASE& C : CASES) {
        Memory G;
        G.NSPM = 0;
        G.SP(1).SPNAME.set("X1");
        bool DONE = false;
        const harness::CONRES R = RUNIN(C.IN, [&] { DONE = ASKATM(harness::IO(), G, 1); });
        EXPECT_FALSE(R.ENDED) << C.IN;
        EXPECT_EQ(DONE, C.DONE) << C.IN;
        EXPECT_EQ(COUNT(R.OUT, " Data error; try again"), C.ERRORS) << C.IN;
        for (int I = 1; I <= 6; ++I) {
            const int N = I <= (int)C.SLOTS.size() ? C.SLOTS[I - 1].N : 0;
            const SYM2 S(I <= (int)C.SLOTS.size() ? C.SLOTS[I - 1].SYM : "");
            EXPECT_EQ(G.SP(1).SPNAT(I), N) << C.IN << " slot " << I;
            EXPECT_EQ(G.SP(1).SPSYM(I), S) << C.IN << " slot " << I;
        }
        if (!C.DONE) {
            EXPECT_NE(R.OUT.find(" Molecules with more than 6 atom types are not allowed. Input terminated."),
                      std::string::npos);
        }
    }
    // A symbol that ends in column 80 is listed before the data error is found.
    {
        Memory G;
        const harness::CONRES R = RUNIN(AT80 + "\n", [&] { ASKATM(harness::IO(), G, 1); });
        EXPECT_EQ(G.NATM, 1);
        EXPECT_NE(R.OUT.find(" Use the symbols below if these atoms are involved:\n  H \n"), std::string::npos)
            << R.OUT;
    }
    // A full atom list refuses a new symbol.
    {
        Memory G;
        for (int M = 1; M <= MAXATM; ++M) G.ATLIST(M).set(std::string(1, (char)('!' + M)));
        G.NATM = MAXATM;
        const harness::CONRES R = RUNIN("1Zz\n", [&] { EXPECT_FALSE(ASKATM(harness::IO(), G, 1)); });
        EXPECT_NE(R.OUT.find(" Too many atom types in this file (max 100): input aborted"), std::string::npos);
        // 26 symbols to a line: 100 symbols make four lines.
        EXPECT_NE(R.OUT.find(" involved:\n  \" "), std::string::npos) << R.OUT;
    }
}

// NAMELT: digits sort after blanks, upper-case letters and signs, before lower case.
TEST(Namelt, Order)
{
    const char* ORDERS[][5] = {
        {"H", "HO", "H2", "H2O", "He"},
        {"C", "CH4", "CO", "C2H2", "Cl"},
        {"N2", "N2+", "N2O", "Na", "Na+"},
    };
    for (const auto& O : ORDERS) {
        for (int A = 0; A < 5; ++A)
            for (int B = 0; B < 5; ++B)
                EXPECT_EQ(NAMELT(NAME8(O[A]), NAME8(O[B])), A < B) << O[A] << " " << O[B];
    }
    EXPECT_FALSE(NAMELT(NAME8("H2O"), NAME8("H2O")));
    EXPECT_TRUE(NAMELT(NAME8("e-"), NAME8("e1")));           // a sign before a digit
    EXPECT_TRUE(NAMELT(NAME8("H2"), NAME8("Hz")));           // digit before lower case
    EXPECT_TRUE(NAMELT(NAME8("HZ"), NAME8("H2")));           // upper case before digit
}

// SAVESP: the selected species in name order; the others are not written.
TEST(Savesp, SortsByName)
{
    struct CASE { std::vector<const char*> TABLE, WANT; };
    const CASE CASES[] = {
        {{"CO", "C", "C2H2", "Cl", "CH4"}, {"C", "CH4", "CO", "C2H2", "Cl"}},
        {{"H2O", "He", "H", "HO", "H2"}, {"H", "HO", "H2", "H2O", "He"}},
    };
    for (const CASE& C : CASES) {
        Memory G;
        arr1<int, MAXSPM> KSAVE{};
        for (int K = 1; K <= 5; ++K) {
            G.SP(K).SPNAME.set(C.TABLE[K - 1]);
            KSAVE(K) = 1;
        }
        G.SP(6).SPNAME.set("A");  // not selected
        G.NSPM = 6;
        harness::SCRATCH D;
        harness::INDIR W(D.DIR);
        const common::FNAME32 FN("OUT.DAT");
        ASSERT_EQ(common::FOPEN(harness::IO(), IUFOUT, FN.C, 32, true, false, true), 0);
        SaveResult RES = NOTSAVED;
        const harness::CONRES R = RUNIN("", [&] { RES = SAVESP(harness::IO(), G, KSAVE, FN); });
        EXPECT_EQ(RES, SAVED);
        std::string WANT = "\n Saving your file " + std::string(FN.sv()) + "  PLEASE WAIT!\n";
        for (const char* N : C.WANT) WANT += " " + std::string(NAME8(N).sv()) + "\n";
        WANT += "\n Saved file " + std::string(FN.sv()) + "\n\n";
        EXPECT_EQ(R.OUT, WANT);
        const std::vector<std::string> REC = RECORDS(D.get("OUT.DAT"));
        ASSERT_EQ(REC.size(), C.WANT.size());
        for (size_t K = 0; K < REC.size(); ++K) EXPECT_EQ(REC[K].substr(0, 8), NAME8(C.WANT[K]).sv());
    }
}

// XRANGE and EXTRAP on water tabulated from 500 K or to 5000 K: the examples of the
// extrapolation at a constant heat capacity and of the range corrections.
namespace {

SPREC WATER()
{
    Memory G;
    LOADFILE(G, "COMB.DAT");
    for (int K = 1; K <= G.NSPM; ++K)
        if (G.SP(K).SPNAME == NAME8("H2O")) return G.SP(K);
    ADD_FAILURE() << "no H2O";
    return SPREC{};
}

// The constant-heat-capacity continuation from the point M with the slope of the
// step M..M2, in double precision: what the single-precision tables must show.
void EXPECTCP(const SPREC& R, const SPREC& SRC, int M, int M2, int FROM, int TO, const char* WHAT)
{
    const double CP = (SRC.SPDH(std::max(M, M2)) - (double)SRC.SPDH(std::min(M, M2))) * 1000.0 / 100.0;
    const double T0 = 100.0 * M;
    for (int N = FROM; N <= TO; ++N) {
        const double TN = N == 1 ? 200.0 : N == 2 ? 298.15 : 100.0 * N;
        EXPECT_NEAR(R.SPDH(N), SRC.SPDH(M) + (TN - T0) * CP / 1000.0, 2e-5 * (1 + std::fabs(R.SPDH(N))))
            << WHAT << " H(" << N << ")";
        EXPECT_NEAR(R.SPS0(N), SRC.SPS0(M) + CP * std::log(TN / T0), 2e-5 * R.SPS0(N)) << WHAT << " S(" << N << ")";
    }
}

}  // namespace

TEST(Xrange, ExtrapolationExamples)
{
    const SPREC W = WATER();
    {   // a = 2: from 300 K with the slope of 300-400 K, never across 298.15 K.
        SPREC R = W;
        R.SPILOW = 2;
        species::EXTRAP(R, species::XBOTH);
        EXPECTCP(R, W, 3, 4, 1, 1, "a=2");
        EXPECT_EQ(R.SPS0(2), W.SPS0(2));
    }
    {   // a = 5: 400, 300, 298.15 and 200 K from 500 K with the slope of 500-600 K.
        SPREC R = W;
        R.SPILOW = 5;
        species::EXTRAP(R, species::XBOTH);
        EXPECTCP(R, W, 5, 6, 1, 4, "a=5");
        for (int J = 5; J <= 60; ++J) EXPECT_EQ(R.SPS0(J), W.SPS0(J));
    }
    {   // b = 50: 5100 ... 6000 K from 5000 K with the slope of 4900-5000 K.
        SPREC R = W;
        R.SPIHI = 50;
        species::EXTRAP(R, species::XBOTH);
        EXPECTCP(R, W, 50, 49, 51, 60, "b=50");
    }
    {   // a = 1 and b = 60: nothing changes.
        SPREC R = W;
        species::EXTRAP(R, species::XBOTH);
        for (int J = 1; J <= 60; ++J) EXPECT_EQ(R.SPDH(J), W.SPDH(J));
    }
}

TEST(Xrange, RangeCorrections)
{
    const SPREC W = WATER();
    auto SETUP = [&](Memory& G, int A, int B) {
        G.NSPM = 1;
        G.SP(1) = W;
        G.SP(1).SPILOW = (int16_t)A;
        G.SP(1).SPIHI = (int16_t)B;
        species::EXTRAP(G.SP(1), species::XBOTH);
    };
    {   // A value typed at 400 K of a species tabulated from 500 K (c = a - 1): the
        // range starts at 400 K and 200-300 K are made again from it.
        Memory G;
        SETUP(G, 5, 60);
        G.SP(1).SPS0(4) = W.SPS0(4);
        G.SP(1).SPDH(4) = W.SPDH(4);
        const harness::CONRES R = RUNIN("", [&] { XRANGE(harness::IO(), G, 1, 400, ENTERED); });
        EXPECT_EQ(R.OUT, "");
        EXPECT_EQ(G.SP(1).SPILOW, 4);
        EXPECTCP(G.SP(1), W, 4, 5, 1, 3, "c=a-1");
    }
    {   // At 300 K (c < a - 1): advice only; nothing is made again.
        Memory G;
        SETUP(G, 5, 60);
        SPREC BEFORE = G.SP(1);
        G.SP(1).SPS0(3) = 44.0f;
        const harness::CONRES R = RUNIN("\n", [&] { XRANGE(harness::IO(), G, 1, 300, ENTERED); });
        EXPECT_EQ(R.OUT, "To lower *, correct the highest low-* data.\nPlease press <return> to continue.\n");
        EXPECT_EQ(G.SP(1).SPILOW, 5);
        EXPECT_EQ(G.SP(1).SPS0(3), 44.0f);  // stays until the next extrapolation
        EXPECT_EQ(G.SP(1).SPS0(1), BEFORE.SPS0(1));
    }
    {   // Above the high end by more than one point: the other advice.
        Memory G;
        SETUP(G, 1, 50);
        const harness::CONRES R = RUNIN("\n", [&] { XRANGE(harness::IO(), G, 1, 5500, ENTERED); });
        EXPECT_EQ(R.OUT, "To raise *, correct the lowest high-* data.\nPlease press <return> to continue.\n");
        EXPECT_EQ(G.SP(1).SPIHI, 50);
    }
    {   // 5000 K declined of a species tabulated to 5000 K, answered a (after an
        // answer that is neither): tabulated to 4900 K, 5000 K on made again.
        Memory G;
        SETUP(G, 1, 50);
        const harness::CONRES R = RUNIN("x\na\n", [&] { XRANGE(harness::IO(), G, 1, 5000, EXTRAPOLATE); });
        EXPECT_EQ(COUNT(R.OUT, " Extrapolate above or below in T (a/b)? \n"), 2);
        EXPECT_EQ(G.SP(1).SPIHI, 49);
        EXPECT_EQ(G.SP(1).SPILOW, 1);
        EXPECTCP(G.SP(1), W, 49, 48, 50, 60, "declined at b");
    }
    {   // 500 K declined of a species tabulated from 500 K, answered b: from 600 K.
        Memory G;
        SETUP(G, 5, 60);
        RUNIN("b\n", [&] { XRANGE(harness::IO(), G, 1, 500, EXTRAPOLATE); });
        EXPECT_EQ(G.SP(1).SPILOW, 6);
        EXPECTCP(G.SP(1), W, 6, 7, 1, 5, "declined at a");
    }
}

// MKATLS: the distinct symbols in order of first appearance; beyond 100 the list
// stops growing and says so once.
TEST(Mkatls, LimitOfTheList)
{
    Memory G;
    for (int K = 1; K <= 17; ++K) {  // 17 species of 6 new symbols each: 102 in all
        SPREC& R = G.SP(K);
        R.SPNAME.set("S" + std::to_string(K));
        for (int I = 1; I <= 6; ++I) {
            const int N = 6 * (K - 1) + I;
            R.SPSYM(I).set(std::string{(char)('A' + N / 26), (char)('a' + N % 26)});
            R.SPNAT(I) = 1;
        }
    }
    G.NSPM = 17;
    G.SP(2).SPSYM(6).blank();  // a blank slot is skipped
    const harness::CONRES R = RUNIN("", [&] { MKATLS(harness::IO(), G); });
    EXPECT_EQ(G.NATM, 100);
    EXPECT_EQ(G.ATLIST(1), G.SP(1).SPSYM(1));
    EXPECT_EQ(G.ATLIST(12), G.SP(3).SPSYM(1));
    EXPECT_EQ(COUNT(R.OUT, "atom types in memory"), 1) << R.OUT;
    // Below the limit nothing is said.
    G.NSPM = 16;
    const harness::CONRES R2 = RUNIN("", [&] { MKATLS(harness::IO(), G); });
    EXPECT_EQ(G.NATM, 95);
    EXPECT_EQ(R2.OUT, "");
}

// A save whose writing fails (here a file-size limit) prints the write-error text,
// leaves the file without its end mark and memory as it was; the change flag stays
// set, so that the quit still offers a save: the species are not on the disk.
TEST(Saveq, WriteErrorIsNotASave)
{
    for (const char* NAME : {"BIG.DAT", "BIG.FRD"}) {
        SCOPED_TRACE(NAME);
        harness::SCRATCH D({{"data/COMB.DAT"}});
        harness::INDIR W(D.DIR);
        Memory G;
        const std::string IN = std::string("3\nCOMB.DAT\n2\nH2O\nx\n\n4\n*\n") + NAME + "\nn\n6\nn\n";
        struct rlimit OLD;
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &OLD), 0);
        void (*OLDSIG)(int) = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit LIM = OLD;
        LIM.rlim_cur = 3000;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &LIM), 0);
        const harness::CONRES R = RUNIN(IN, [&] { TASKS(harness::IO(), G); });
        ::setrlimit(RLIMIT_FSIZE, &OLD);
        std::signal(SIGXFSZ, OLDSIG);
        EXPECT_FALSE(R.ENDED);
        const std::string FORM = std::string(NAME).find(".FRD") != std::string::npos ? "frd" : "dat";
        EXPECT_TRUE(harness::MATCHES(R.OUT, FIX + "write_error_" + FORM + ".out"));
        EXPECT_NE(R.OUT.find(std::string(" Write error: probably have broken file ") + NAME), std::string::npos);
        EXPECT_EQ(R.OUT.find(" Saved file "), std::string::npos);
        // The quit after it asks for a save.
        EXPECT_NE(R.OUT.find(" No data on hand to save\n\n Do you want to do a save? "), std::string::npos);
        EXPECT_EQ(G.NSPM, 20);
        EXPECT_EQ(G.KCHANG, 1);
        const std::string F = D.get(NAME);
        EXPECT_LE(F.size(), 3000u);
        if (std::string(NAME).find(".FRD") != std::string::npos) {
            ASSERT_FALSE(F.empty());
            EXPECT_NE((unsigned char)F.back(), 0x82);
        }
    }
}

// SHOWSP marks the extrapolated entries: entries 1 to 4 of a species tabulated from
// 500 K (200, 298, 300 and 400 K in the first column), and above 5800 K of one
// tabulated to 5800 K; SPIHI = 0 marks nothing above.  Every slot whose symbol is not
// blank is shown, a count of 0 too.
TEST(Showsp, Marks)
{
    Memory G;
    G.NSPM = 1;
    SPREC& R = G.SP(1);
    R.SPNAME.set("X");
    R.SPREF.set("ref");
    R.SPSYM(1).set("H");
    R.SPNAT(1) = 2;
    R.SPSYM(3).set("Zz");  // a count of 0 with a symbol
    struct CASE { int A, B; std::vector<int> MARKED; };
    const CASE CASES[] = {
        {5, 0, {1, 2, 3, 4}},
        {5, 60, {1, 2, 3, 4}},
        {1, 58, {59, 60}},
        {2, 60, {1}},
        {1, 60, {}},
    };
    for (const CASE& C : CASES) {
        R.SPILOW = (int16_t)C.A;
        R.SPIHI = (int16_t)C.B;
        const harness::CONRES O = RUNIN("", [&] { SHOWSP(harness::IO(), G, 1); });
        const std::vector<std::string> L = LINES(O.OUT);
        ASSERT_EQ(L.size(), 25u) << O.OUT;
        EXPECT_EQ(L[1], " X         ref       gas species              2H    0Zz");
        for (int J = 1; J <= 60; ++J) {
            const std::string& ROW = L[5 + (J - 1) % 20];
            const char MARK = ROW[1 + 26 * ((J - 1) / 20)];  // A1,I5,F9.3,F9.3,2X: 26 columns
            const bool WANT = std::find(C.MARKED.begin(), C.MARKED.end(), J) != C.MARKED.end();
            EXPECT_EQ(MARK, WANT ? '*' : ' ') << C.A << "-" << C.B << " j=" << J << "\n" << ROW;
        }
    }
}

// LISTSP: eight names to a line, in table order; nine make a line of eight and one.
TEST(Listsp, EightToALine)
{
    Memory G;
    for (int K = 1; K <= 9; ++K) G.SP(K).SPNAME.set("S" + std::to_string(K));
    G.NSPM = 9;
    const harness::CONRES O = RUNIN("", [&] { LISTSP(harness::IO(), G); });
    EXPECT_EQ(O.OUT, "\n Here are the species in memory\n\n"
                     "  S1        S2        S3        S4        S5        S6        S7        S8      \n"
                     "  S9      \n");
    G.NSPM = 0;
    EXPECT_EQ(RUNIN("", [&] { LISTSP(harness::IO(), G); }).OUT, "\n No species in memory\n");
}
