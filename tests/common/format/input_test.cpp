// Input editing: formatted fields (A, Aw, Iw, Fw.d, nX, '/') and list-directed
// reads, from a list of lines and from the console.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/channel.h"
#include "common/format.h"
#include "common/text.h"

using common::LINESRC;
using common::RDEOF;
using common::RDERR;
using common::RDOK;
using common::READF;
using common::READLD;
using common::RLIST;

namespace {

// Lines handed out one by one, then the end of the file; USED counts the lines
// taken, so a test can see where a read left the input.
struct LINES {
    std::vector<std::string> L;
    size_t USED = 0;
    LINESRC SRC()
    {
        return [this](std::string& S) {
            if (USED >= L.size()) return RDEOF;
            S = L[USED++];
            return RDOK;
        };
    }
};

TEST(FormatInput, CharacterFields)
{
    common::FNAME32 F;
    LINES IN{{"comb.dat"}};
    ASSERT_EQ(READF(IN.SRC(), "(A)", RLIST().a(F)), RDOK);
    EXPECT_EQ(std::string(F.sv()), "comb.dat" + std::string(24, ' '));

    // A longer line is cut to the field.
    LINES LONG{{std::string(40, 'x') + "END"}};
    ASSERT_EQ(READF(LONG.SRC(), "(A)", RLIST().a(F)), RDOK);
    EXPECT_EQ(std::string(F.sv()), std::string(32, 'x'));

    // One character of a line; an empty line gives a blank.
    char C = '?';
    LINES YES{{"yes", ""}};
    ASSERT_EQ(READF(YES.SRC(), "(A1)", RLIST().a(&C, 1)), RDOK);
    EXPECT_EQ(C, 'y');
    ASSERT_EQ(READF(YES.SRC(), "(A1)", RLIST().a(&C, 1)), RDOK);
    EXPECT_EQ(C, ' ');

    // Eighty one-character fields of a line padded with blanks.
    char LINE80[80];
    std::memset(LINE80, '?', 80);
    RLIST L;
    for (int K = 0; K < 80; ++K) L.a(LINE80 + K, 1);
    LINES ABC{{"abc"}};
    ASSERT_EQ(READF(ABC.SRC(), "(80A1)", L), RDOK);
    EXPECT_EQ(std::string(LINE80, 80), "abc" + std::string(77, ' '));

    // nX skips; Aw wider than the target keeps the rightmost characters, narrower
    // pads on the right.
    common::SYM2 S1, S2, S3;
    LINES SKIP{{"abXYpqrsT"}};
    ASSERT_EQ(READF(SKIP.SRC(), "(2X,A2,A4,A1)", RLIST().a(S1).a(S2).a(S3)), RDOK);
    EXPECT_EQ(std::string(S1.sv()), "XY");
    EXPECT_EQ(std::string(S2.sv()), "rs");
    EXPECT_EQ(std::string(S3.sv()), "T ");
}

struct NUMCASE {
    const char* FMT;
    const char* LINE;
    int RESULT;
    double EXPECT;  // when RDOK
};

// Iw into a 16-bit and into a full integer; Fw.d into a double.  Blanks count as
// nothing; without a typed point the last d digits are the decimals; the exponent
// forms of Fortran input (E, D, a sign alone).
TEST(FormatInput, NumericFields)
{
    const NUMCASE INTS[] = {
        {"(I5)", "   42", RDOK, 42},
        {"(3X,I3)", "   -10", RDOK, -10},
        {"(I4)", " 1 2", RDOK, 12},
        {"(I4)", "    ", RDOK, 0},
        {"(I4)", "", RDOK, 0},
        {"(I3)", "  +7", RDERR, 0},  // the field is the first 3 columns: "  +", no digit
        {"(I3)", " - ", RDERR, 0},   // a sign alone is no integer (gfortran refuses it too)
        {"(I2)", "-17", RDOK, -1},   // the first 2 columns only
        {"(I6)", "-32768", RDOK, -32768},
        {"(I6)", " 32768", RDERR, 0},
        {"(I4)", "1.0 ", RDERR, 0},
        {"(I4)", "1-2 ", RDERR, 0},
        {"(I4)", "12ab", RDERR, 0},
        {"(I4)", "1E2 ", RDERR, 0},
    };
    for (const NUMCASE& C : INTS) {
        short H = -1;
        LINES IN{{C.LINE}};
        ASSERT_EQ(READF(IN.SRC(), common::FMTSPEC::runtime(C.FMT), RLIST().h(H)), C.RESULT) << C.FMT << " [" << C.LINE << "]";
        if (C.RESULT == RDOK) {
            EXPECT_EQ(H, (short)C.EXPECT) << C.FMT << " [" << C.LINE << "]";
        }
    }
    int BIG = 0;
    LINES IN{{"  40000"}};
    ASSERT_EQ(READF(IN.SRC(), "(I7)", RLIST().i(BIG)), RDOK);
    EXPECT_EQ(BIG, 40000);

    const NUMCASE REALS[] = {
        {"(F8.3)", "    1234", RDOK, 1.234},
        {"(F8.3)", " 1 2 3", RDOK, 0.123},
        {"(F8.3)", "   12.5", RDOK, 12.5},
        {"(F8.3)", "  -1234", RDOK, -1.234},
        {"(F8.3)", "  1.5E3", RDOK, 1500},
        {"(F8.3)", "  1.5+3", RDOK, 1500},
        {"(F8.3)", " 1.5D3", RDOK, 1500},
        {"(F8.3)", "1.5-3", RDOK, 0.0015},
        {"(F8.3)", " 1.5 E 2", RDOK, 150},
        {"(F8.3)", "    12E1", RDOK, 0.12},  // implied decimals, then the exponent
        {"(F8.3)", "", RDOK, 0},
        {"(F8.3)", "       -", RDOK, 0},
        {"(F8.3)", "       .", RDOK, 0},
        {"(E10.3)", "  -2.5E-7", RDOK, -2.5e-7},
        {"(F10.5)", "  298.15  ", RDOK, 298.15},
        {"(F8.3)", "  1.5e", RDERR, 0},
        {"(F8.3)", "  12E", RDERR, 0},
        {"(F8.3)", "12e+", RDERR, 0},
        {"(F8.3)", "1.2.3", RDERR, 0},
        {"(F8.3)", "  abc", RDERR, 0},
        {"(F8.3)", " E5", RDERR, 0},
        {"(F8.3)", " 1,5", RDERR, 0},
        {"(F8.3)", "1E999", RDERR, 0},  // beyond the range of a double
    };
    for (const NUMCASE& C : REALS) {
        double X = -99;
        LINES IN{{C.LINE}};
        ASSERT_EQ(READF(IN.SRC(), common::FMTSPEC::runtime(C.FMT), RLIST().d(X)), C.RESULT) << C.FMT << " [" << C.LINE << "]";
        if (C.RESULT == RDOK) {
            EXPECT_EQ(X, C.EXPECT) << C.FMT << " [" << C.LINE << "]";
        }
    }
}

// A single-precision field is the nearest float to its decimal text, not the float
// nearest to the nearest double: this text lies just above the midpoint between 1
// and the next float, and as a double it rounds onto that midpoint.
TEST(FormatInput, FloatsAreRoundedOnce)
{
    const char* TEXT = "1.0000000596046447753906251";
    ASSERT_EQ((float)std::strtod(TEXT, nullptr), 1.0f);  // the double-rounding trap
    float X = 0;
    LINES IN{{TEXT}};
    ASSERT_EQ(READF(IN.SRC(), "(F30.0)", RLIST().f(X)), RDOK);
    EXPECT_EQ(X, std::nextafter(1.0f, 2.0f));

    float Y = 0;
    double Z = 0;
    LINES IN2{{"    0.1    0.1"}};
    ASSERT_EQ(READF(IN2.SRC(), "(2F7.3)", RLIST().f(Y).d(Z)), RDOK);
    EXPECT_EQ(Y, 0.1f);
    EXPECT_EQ(Z, 0.1);
    // A value beyond the single-precision range does not fit its field.
    LINES IN3{{"   1E39"}};
    EXPECT_EQ(READF(IN3.SRC(), "(F7.0)", RLIST().f(Y)), RDERR);
}

// Records: '/' and reversion move to the next line; the end of the file before the
// first line is the end, in the middle of a record it is a fault of the data.
TEST(FormatInput, RecordsAndTheEndOfTheFile)
{
    double V[13] = {};
    LINES IN{{"   1.000   2.000   3.000   4.000   5.000   6.000   7.000   8.000   9.000  10.000",
              "  11.000  12.000  13.000", "next"}};
    ASSERT_EQ(READF(IN.SRC(), "(10F8.3)", RLIST().ds(V, 13)), RDOK);
    for (int K = 0; K < 13; ++K) EXPECT_EQ(V[K], K + 1.0);
    EXPECT_EQ(IN.USED, 2u);  // the rest of the second line is consumed with it

    int A = 0, B = 0;
    LINES TWO{{"  1", "  2"}};
    ASSERT_EQ(READF(TWO.SRC(), "(I3/I3)", RLIST().i(A).i(B)), RDOK);
    EXPECT_EQ(A, 1);
    EXPECT_EQ(B, 2);
    LINES SHORT{{"  1"}};
    EXPECT_EQ(READF(SHORT.SRC(), "(I3/I3)", RLIST().i(A).i(B)), RDERR);
    LINES NONE{};
    EXPECT_EQ(READF(NONE.SRC(), "(I3/I3)", RLIST().i(A).i(B)), RDEOF);
    EXPECT_EQ(READF(NONE.SRC(), "(A)", RLIST().i(A)), RDEOF);
    // Fewer characters than fields: the line is padded with blanks.
    LINES PAD{{"  5"}};
    ASSERT_EQ(READF(PAD.SRC(), "(I3,I3)", RLIST().i(A).i(B)), RDOK);
    EXPECT_EQ(A, 5);
    EXPECT_EQ(B, 0);
}

// A species record written with the file's own specification reads back to the
// same values, and writes again to the same text.
TEST(FormatInput, SpeciesRecordRoundTrip)
{
    const char* FMT = "(A,2X,A,F10.5,F10.3,I2,F8.3,6(I3,A),I2,12(/10F8.3))";
    common::NAME8 NAME("H2O"), REF("J 3/61");
    float WM = 18.01528f, HF = -57.798f, RHO = 0.0f;
    int NK = 2;
    int NAT[6] = {2, 1, 0, 0, 0, 0};
    common::SYM2 SYM[6] = {common::SYM2("H"), common::SYM2("O"), {}, {}, {}, {}};
    int LAST = 60;
    float TAB[120];
    for (int K = 0; K < 120; ++K) TAB[K] = (float)(0.125 * K - 3.3);
    common::FLIST OUT;
    OUT.a(NAME).a(REF).r(WM).r(HF).i(NK).r(RHO);
    for (int K = 0; K < 6; ++K) OUT.i(NAT[K]).a(SYM[K]);
    OUT.i(LAST).rs(TAB, 120);
    std::string TEXT = common::FMTSTR(common::FMTSPEC::runtime(FMT), OUT);

    LINES IN;
    std::istringstream SS(TEXT);
    for (std::string S; std::getline(SS, S);) IN.L.push_back(S);
    ASSERT_EQ(IN.L.size(), 13u);

    common::NAME8 NAME2, REF2;
    float WM2, HF2, RHO2, TAB2[120];
    int NK2, NAT2[6], LAST2;
    common::SYM2 SYM2[6];
    RLIST L;
    L.a(NAME2).a(REF2).f(WM2).f(HF2).i(NK2).f(RHO2);
    for (int K = 0; K < 6; ++K) L.i(NAT2[K]).a(SYM2[K]);
    L.i(LAST2).fs(TAB2, 120);
    ASSERT_EQ(READF(IN.SRC(), common::FMTSPEC::runtime(FMT), L), RDOK);
    EXPECT_EQ(NAME2, NAME);
    EXPECT_EQ(REF2, REF);
    EXPECT_EQ(WM2, WM);
    EXPECT_EQ(HF2, HF);
    EXPECT_EQ(NK2, NK);
    EXPECT_EQ(LAST2, LAST);
    for (int K = 0; K < 6; ++K) {
        EXPECT_EQ(NAT2[K], NAT[K]);
        EXPECT_EQ(SYM2[K], SYM[K]);
    }
    for (int K = 0; K < 120; ++K) EXPECT_EQ(TAB2[K], std::strtof(IN.L[1 + K / 10].substr(8 * (K % 10), 8).c_str(), nullptr));
    common::FLIST AGAIN;
    AGAIN.a(NAME2).a(REF2).r(WM2).r(HF2).i(NK2).r(RHO2);
    for (int K = 0; K < 6; ++K) AGAIN.i(NAT2[K]).a(SYM2[K]);
    AGAIN.i(LAST2).rs(TAB2, 120);
    EXPECT_EQ(common::FMTSTR(common::FMTSPEC::runtime(FMT), AGAIN), TEXT);

    // The same record cut short in its table is a fault, not an end of file.
    LINES CUT{std::vector<std::string>(IN.L.begin(), IN.L.begin() + 7)};
    EXPECT_EQ(READF(CUT.SRC(), common::FMTSPEC::runtime(FMT), L), RDERR);
}

struct LDCASE {
    std::vector<std::string> LINES;
    const char* KINDS;  // one letter a target: 'd' double, 'h' 16-bit integer, 'f' float
    int RESULT;
    std::vector<double> EXPECT;
};

// List-directed reads: separators, number forms, continuation lines, empty lines,
// values beyond those needed, and every kind of failure.
TEST(FormatInput, ListDirected)
{
    const LDCASE CASES[] = {
        {{"2,,1"}, "hh", RDOK, {2, 1}},
        {{"  300  1.5E3 "}, "dd", RDOK, {300, 1500}},
        {{"1E5 -2.5 300"}, "ddd", RDOK, {1e5, -2.5, 300}},
        {{"1.5D3,1.5+3,1.5-3"}, "ddd", RDOK, {1500, 1500, 0.0015}},
        {{".5 5. -.5e-1 +2d+2"}, "dddd", RDOK, {0.5, 5, -0.05, 200}},
        {{"1, 2", "3"}, "ddd", RDOK, {1, 2, 3}},
        {{"1,", "", "  ", "2"}, "dd", RDOK, {1, 2}},
        {{"", "", "4"}, "d", RDOK, {4}},
        {{"7 8 9"}, "h", RDOK, {7}},
        {{"5 abc / 3*1"}, "h", RDOK, {5}},  // the rest of the line is not looked at
        {{"-32768 32767"}, "hh", RDOK, {-32768, 32767}},
        {{"0.1"}, "f", RDOK, {(double)0.1f}},
        {{"1\t2"}, "dd", RDERR, {}},
        {{"1/2"}, "dd", RDERR, {}},
        {{"1 /"}, "dd", RDERR, {}},
        {{"3*1"}, "ddd", RDERR, {}},
        {{"NaN"}, "d", RDERR, {}},
        {{"Inf"}, "d", RDERR, {}},
        {{"abc"}, "d", RDERR, {}},
        {{"1.5.3"}, "d", RDERR, {}},
        {{"1E"}, "d", RDERR, {}},
        {{"1E+"}, "d", RDERR, {}},
        {{"+"}, "d", RDERR, {}},
        {{"."}, "d", RDERR, {}},
        {{"1e5x"}, "d", RDERR, {}},
        {{"'1'"}, "d", RDERR, {}},
        {{"1E39"}, "f", RDERR, {}},
        {{"1E400"}, "d", RDERR, {}},
        {{"2.0"}, "h", RDERR, {}},
        {{"1E2"}, "h", RDERR, {}},
        {{"32768"}, "h", RDERR, {}},
        {{"-32769"}, "h", RDERR, {}},
        {{"1 2", "x"}, "ddd", RDERR, {}},
        {{}, "d", RDEOF, {}},
        {{"", ""}, "d", RDEOF, {}},
        {{"1"}, "dd", RDERR, {}},
    };
    for (const LDCASE& C : CASES) {
        std::string WHAT = "[";
        for (const std::string& S : C.LINES) WHAT += S + "|";
        WHAT += "] ";
        WHAT += C.KINDS;
        const int N = (int)std::strlen(C.KINDS);
        double D[8];
        short H[8];
        float F[8];
        RLIST L;
        for (int K = 0; K < N; ++K) {
            D[K] = -99;
            H[K] = -99;
            F[K] = -99;
            if (C.KINDS[K] == 'd') L.d(D[K]);
            else if (C.KINDS[K] == 'h') L.h(H[K]);
            else L.f(F[K]);
        }
        LINES IN{C.LINES};
        ASSERT_EQ(READLD(IN.SRC(), L), C.RESULT) << WHAT;
        for (int K = 0; K < N; ++K) {
            double GOT = C.KINDS[K] == 'd' ? D[K] : C.KINDS[K] == 'h' ? H[K] : F[K];
            // A failed read leaves every target as it was.
            double WANT = C.RESULT == RDOK ? C.EXPECT[K] : -99;
            EXPECT_EQ(GOT, WANT) << WHAT << " value " << K + 1;
        }
    }
}

TEST(FormatInput, ListDirectedLeavesTheNextLine)
{
    LINES IN{{"1 2 3", "4"}};
    double A = 0;
    ASSERT_EQ(READLD(IN.SRC(), RLIST().d(A)), RDOK);
    EXPECT_EQ(A, 1);
    ASSERT_EQ(READLD(IN.SRC(), RLIST().d(A)), RDOK);
    EXPECT_EQ(A, 4);
    EXPECT_EQ(READLD(IN.SRC(), RLIST().d(A)), RDEOF);
}

// On the console the reads take their lines from standard input; at its end the
// read does not return a code to retry on but ends the dialogue.
TEST(FormatInput, ConsoleReadsAndTheEndOfInput)
{
    common::Channels io;
    std::istringstream IN("comb.dat\n1, 2\n\n3\n");
    std::ostringstream OUT;
    common::CONSOLE(io, &IN, &OUT);
    common::FNAME32 F;
    double X[3];
    EXPECT_EQ(common::READF(io, common::IUCON, "(A)", RLIST().a(F)), RDOK);
    EXPECT_EQ(F.trimmed(), "comb.dat");
    EXPECT_EQ(common::READLD(io, common::IUCON, RLIST().ds(X, 3)), RDOK);
    EXPECT_EQ(X[0], 1);
    EXPECT_EQ(X[2], 3);
    EXPECT_THROW(common::READLD(io, common::IUCON, RLIST().ds(X, 1)), common::ENDINPUT);
    EXPECT_THROW(common::READF(io, common::IUCON, "(A)", RLIST().a(F)), common::ENDINPUT);
    common::CONSOLE(io, nullptr, nullptr);
    EXPECT_EQ(OUT.str(), "");
}

}  // namespace
