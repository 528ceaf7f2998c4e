// Output editing of the format interpreter.  The single-field tables were produced
// by gfortran on this machine (a WRITE of the same value with the same descriptor);
// the multi-value cases are the specifications of the programs themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>

#include "common/channel.h"
#include "common/format.h"

using common::FLIST;
using common::FMTSTR;

namespace {

// A value of a test list: a number (integer or real) or characters.
struct TV {
    char K;
    double R = 0;
    long long I = 0;
    const char* S = nullptr;
};
TV R(double X) { return TV{'R', X, 0, nullptr}; }
TV I(long long X) { return TV{'I', 0, X, nullptr}; }
TV A(const char* S) { return TV{'A', 0, 0, S}; }

std::string OUT(const char* FMT, std::initializer_list<TV> VALUES)
{
    FLIST L;
    for (const TV& V : VALUES) {
        if (V.K == 'R') L.r(V.R);
        else if (V.K == 'I') L.i(V.I);
        else L.a(V.S);
    }
    return FMTSTR(common::FMTSPEC::runtime(FMT), L);
}

struct REALCASE {
    const char* FMT;
    double X;
    const char* EXPECT;  // one record, without its line end
};

// Fixed and exponent forms, rounding of the binary value (ties to even), the
// optional 0, signs of negative zero and of values that round to zero, asterisks,
// the exponent without its E beyond 99, and the scale factor.
const REALCASE REALS[] = {
    {"(F5.2)", 0.125, " 0.12"},
    {"(F5.2)", 0.375, " 0.38"},
    {"(F8.3)", -0.0001, "  -0.000"},
    {"(F4.2)", 0.5, "0.50"},
    {"(F5.1)", -0.04, " -0.0"},
    {"(F4.1)", 9.96, "10.0"},
    {"(F3.0)", 0.0, " 0."},
    {"(F2.0)", 0.0, "0."},
    {"(F1.0)", 0.0, "*"},
    {"(F6.2)", 1e300, "******"},
    {"(F5.2)", -0.0, "-0.00"},
    {"(F6.1)", 1234.5, "1234.5"},
    {"(F5.1)", 1234.5, "*****"},
    {"(F10.5)", 18.01528, "  18.01528"},
    {"(F9.3)", -57.798, "  -57.798"},
    {"(F8.2)", 298.15, "  298.15"},
    {"(F4.2)", -0.5, "-.50"},
    {"(F5.2)", -0.5, "-0.50"},
    {"(F10.1)", -273.15, "    -273.1"},
    {"(F3.1)", 0.96, "1.0"},
    {"(1PF8.2)", 1.5, "   15.00"},
    {"(1PF8.3)", 0.0004, "   0.004"},
    {"(E11.4)", 0.12345, " 0.1235E+00"},
    {"(E10.4)", 0.12345, "0.1235E+00"},
    {"(E12.4)", 1e300, "  0.1000+301"},
    {"(E11.4)", -0.0, "-0.0000E+00"},
    {"(E12.4)", 0.0, "  0.0000E+00"},
    {"(E10.3)", 0.5, " 0.500E+00"},
    {"(E9.3)", -0.5, "-.500E+00"},
    {"(E8.3)", 0.5, ".500E+00"},
    {"(E10.3)", 1e-300, " 0.100-299"},
    {"(E10.3)", -1e-300, "-0.100-299"},
    {"(E11.3)", 1e-100, "  0.100E-99"},
    {"(E10.3)", 9.9996e99, " 0.100+101"},
    {"(E7.3)", 0.5, "*******"},
    {"(E15.7)", -101325.0, " -0.1013250E+06"},
    {"(E12.4)", 1e-5, "  0.1000E-04"},
    {"(E12.4)", 1e-99, "  0.1000E-98"},
    {"(E12.4)", 1e-100, "  0.1000E-99"},
    {"(E12.4)", 2.2250738585072014e-308, "  0.2225-307"},
    {"(1PE12.4)", 1234.5, "  1.2345E+03"},
    {"(1PE10.3)", 2.0, " 2.000E+00"},
    {"(1PE10.3)", 1e100, " 1.000+100"},
    {"(1PE10.3)", 9.9996e99, " 1.000+100"},
    {"(1PE12.4)", 0.0, "  0.0000E+00"},
    {"(1PE10.3)", -0.0, "-0.000E+00"},
    {"(1PE10.4)", 1e300, "1.0000+300"},
    {"(1PE11.4)", -1e300, "-1.0000+300"},
    {"(1PE9.3)", -1.0, "*********"},
    {"(1PE8.3)", -1.0, "********"},
    {"(1PE18.10)", 3.14159265358979, "  3.1415926536E+00"},
    {"(1PE14.5)", -2.5e-7, "  -2.50000E-07"},
    {"(1PE10.3)", 0.0004995, " 4.995E-04"},
    {"(-1PE12.4)", 1234.5, "  0.0123E+05"},
    {"(2PE12.4)", 1234.5, "  12.345E+02"},
    // Narrow fields: 1P on F (the rounding carries into a new digit, or overflows),
    // -kP on F and E, E fields one column short of the optional 0 or of the sign,
    // the three-digit exponent in a narrow field (gfortran on this machine).
    {"(1PF5.1)", 0.96, "  9.6"},
    {"(1PF4.1)", -0.96, "-9.6"},
    {"(1PF3.1)", 0.05, "0.5"},
    {"(1PF4.1)", 0.996, "10.0"},
    {"(1PF3.1)", 0.996, "***"},
    {"(1PF6.0)", -99.95, "-1000."},
    {"(1PF7.2)", -0.0, "  -0.00"},
    {"(2PF10.3)", -1.23456, "  -123.456"},
    {"(-1PF8.4)", 123.45, " 12.3450"},
    {"(-2PF6.1)", 0.04, "   0.0"},
    {"(E6.1)", 0.05, ".5E-01"},
    {"(E5.1)", 0.05, "*****"},
    {"(E7.1)", -0.05, "-.5E-01"},
    {"(E6.1)", -0.05, "******"},
    {"(E8.3)", -0.5, "********"},
    {"(E6.2)", 1e-100, "******"},
    {"(E9.2)", 9.95e99, " 0.10+101"},
    {"(1PE7.1)", 9.96, "1.0E+01"},
    {"(1PE6.1)", 9.96, "******"},
    {"(1PE8.2)", -9.996, "********"},
    {"(1PE9.1)", 1e-100, "  1.0-100"},
    {"(3PE12.3)", 123.45, "   123.5E+00"},
    {"(-2PE10.3)", 123.45, " 0.001E+05"},
    // Beyond gfortran's table: a subnormal value, and single-precision values
    // printed from their exact binary value.
    {"(E12.4)", 1e-310, "  0.1000-309"},
    {"(1PE12.4)", (double)3.1f, "  3.1000E+00"},
    {"(F12.8)", (double)0.1f, "  0.10000000"},
    {"(F12.9)", (double)0.1f, " 0.100000001"},
};

TEST(FormatOutput, RealFields)
{
    for (const REALCASE& C : REALS)
        EXPECT_EQ(OUT(C.FMT, {R(C.X)}), std::string(C.EXPECT) + "\n") << C.FMT << " " << C.X;
}

TEST(FormatOutput, NotANumberAndInfinity)
{
    const double INF = std::numeric_limits<double>::infinity();
    const double NAN_ = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(OUT("(F10.3,'|',E12.4,'|',F3.1,'|',F4.1)", {R(-INF), R(NAN_), R(-INF), R(INF)}),
              " -Infinity|         NaN|***| Inf\n");
}

TEST(FormatOutput, IntegerAndCharacterFields)
{
    struct {
        const char* FMT;
        std::initializer_list<TV> V;
        const char* EXPECT;
    } CASES[] = {
        {"(I5,I3,I2)", {I(42), I(-10), I(100)}, "   42-10**"},
        {"(I3,'|',I3,'|',I1)", {I(-99), I(0), I(-1)}, "-99|  0|*"},
        {"(I6)", {I(-32768)}, "-32768"},
        {"(I3,'|',I2,'|',I2,'|',I4,'|',I4)", {I(-100), I(-9), I(-10), I(-999), I(-1000)},
         "***|-9|**|-999|****"},  // a minus sign takes a column of the width
        {"(I5)", {I(-32768)}, "*****"},
        {"(' ',A,'|')", {A("ab")}, " ab|"},
        {"(A4,'|',A2,'|',A1)", {A("ab"), A("abcd"), A("xy")}, "ab  |ab|x"},
        {"(' It''s ''quoted''',A)", {A("!")}, " It's 'quoted'!"},
        {"('\"',A8,'\"')", {A("H2O")}, "\"H2O     \""},
    };
    for (const auto& C : CASES) EXPECT_EQ(OUT(C.FMT, C.V), std::string(C.EXPECT) + "\n") << C.FMT;
}

// Records, the '$' prompt, rule 1 (stop at the first descriptor without a value,
// literal pieces and slashes before it still written) and the blanks of nX.
TEST(FormatOutput, RecordsAndRule1)
{
    struct {
        const char* FMT;
        std::initializer_list<TV> V;
        const char* EXPECT;
    } CASES[] = {
        {"(/' Species data file: ',A/)", {A("comb.dat")}, "\n Species data file: comb.dat\n\n"},
        {"(' File name? '$)", {}, " File name? "},
        {"(' Enter T:',F8.2,$)", {R(300)}, " Enter T:  300.00"},
        {"(' Enter T:',F8.2,$)", {}, " Enter T:\n"},  // stopped before the '$'
        {"(' T =',F8.2,' K',' P =',F8.2)", {R(300)}, " T =  300.00 K P =\n"},
        {"(/' a'/' b',I3,' c')", {}, "\n a\n b\n"},
        {"(/' One'//' Two'///)", {}, "\n One\n\n Two\n\n\n\n"},
        {"(3/)", {}, "\n\n\n\n"},
        {"()", {}, "\n"},
        {"(6X,A2,4X,1PE18.8,2X,0PF13.4)", {A("H "), R(1.5e-3), R(12.34)},
         "      H         1.50000000E-03        12.3400\n"},
        {"(6X,A2,4X,1PE18.8,2X,0PF13.4)", {A("H ")}, "      H \n"},
        {"(6X,A2,4X,1PE18.8,2X,0PF13.4)", {}, "\n"},
        {"(' Name?',2X,$)", {}, " Name?"},
        {"(' a',3X/' b',2X,' c')", {}, " a\n b   c\n"},
        {"(' Molal mass =',F10.5,' g/mol ', '   Enth. form.(298.15K) =',F9.3,' kcal/mol',"
         "'  *=ext'/ 1X,3('   T       S0       H-H0  ')/ 1X,3('   K   cal/mol-K  kcal/mol'))",
         {R(18.01528), R(-57.798)},
         " Molal mass =  18.01528 g/mol    Enth. form.(298.15K) =  -57.798 kcal/mol  *=ext\n"
         "    T       S0       H-H0     T       S0       H-H0     T       S0       H-H0  \n"
         "    K   cal/mol-K  kcal/mol   K   cal/mol-K  kcal/mol   K   cal/mol-K  kcal/mol\n"},
    };
    for (const auto& C : CASES) EXPECT_EQ(OUT(C.FMT, C.V), C.EXPECT) << C.FMT;
}

void NAMES(int N, FLIST& L, std::string (&STORE)[40])
{
    for (int K = 0; K < N; ++K) {
        STORE[K] = "NAME" + std::to_string(K + 1);
        STORE[K].resize(8, ' ');
        L.a(STORE[K].c_str(), 8);
    }
}

// Rule 2: values left at the end restart the format specification at its last top-level
// group, with that group's repeat count, in a new record.
TEST(FormatOutput, ReversionToTheLastGroup)
{
    std::string S[40];
    FLIST L;
    NAMES(20, L, S);
    std::string GOT = FMTSTR("(8(2X,A8))", L);
    std::string LINE1, LINE2, LINE3;
    for (int K = 0; K < 20; ++K) {
        std::string& D = K < 8 ? LINE1 : K < 16 ? LINE2 : LINE3;
        D += "  " + S[K];
    }
    EXPECT_EQ(GOT, LINE1 + "\n" + LINE2 + "\n" + LINE3 + "\n");

    FLIST L2;
    L2.a("NAME");
    for (int K = 1; K <= 20; ++K) L2.i(K);
    EXPECT_EQ(FMTSTR("(' ',A,16(I4))", L2),
              " NAME   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15  16\n"
              "  17  18  19  20\n");

    // Without a group the whole specification is used again.
    EXPECT_EQ(OUT("(2I3)", {I(1), I(2), I(3), I(4), I(5)}), "  1  2\n  3  4\n  5\n");
    // The leading 1X is outside the group: the second record starts without it.
    EXPECT_EQ(OUT("(1X,3(A1,I5,F9.3,F9.3,2X))",
                  {A("a"), I(200), R(1.5), R(-2.25), A("b"), I(298), R(3.5), R(4.5), A("c"),
                   I(300), R(5), R(6), A("d"), I(400), R(7), R(8)}),
              " a  200    1.500   -2.250  b  298    3.500    4.500  c  300    5.000    6.000\n"
              "d  400    7.000    8.000\n");
    // The last top-level group is the one reverted to, not a nested one.
    EXPECT_EQ(OUT("(' V:',2(I2,2(I2)),' end')", {I(1), I(2), I(3), I(4), I(5), I(6), I(7)}),
              " V: 1 2 3 4 5 6 end\n 7\n");
    // An exact fill ends without an extra record.
    EXPECT_EQ(OUT("(2I3)", {I(1), I(2), I(3), I(4)}), "  1  2\n  3  4\n");
}

// The tables' heading labels: output stops at the A2 of the group's next pass, so
// the line ends with that pass's opening quote.
TEST(FormatOutput, TableHeadingsEndWithTheNextOpeningQuote)
{
    EXPECT_EQ(OUT("(' \"EQUIMIX\"'/ ' \"Atoms: \"',100('\"',A2,' mols=\"',1PE10.3,'\";       \"'))",
                  {A("H "), R(2.0), A("O "), R(1.0)}),
              " \"EQUIMIX\"\n"
              " \"Atoms: \"\"H  mols=\" 2.000E+00\";       \"\"O  mols=\" 1.000E+00\";       \"\"\n");
    EXPECT_EQ(OUT("( ' \"   T, K\"\"  P, atm\"\"m, g/mol\"\"V, m3/kg\"', '\" U, J/kg\"\" H, J/kg\"\"S, "
                  "J/kgK\"\" c, m/s \"', 100('\"',A8,'\"'))",
                  {A("H2      "), A("O2      "), A("H2O     ")}),
              " \"   T, K\"\"  P, atm\"\"m, g/mol\"\"V, m3/kg\"\" U, J/kg\"\" H, J/kg\"\"S, J/kgK\"\" "
              "c, m/s \"\"H2      \"\"O2      \"\"H2O     \"\"\n");
    // The template: the 1X after the third name is written, as the '|' follows it.
    EXPECT_EQ(OUT("(' x', 50(7('|',A8,1X),'|',A8,'|'))", {A("H2      "), A("O2      "), A("H2O     ")}),
              " x|H2       |O2       |H2O      |\n");
}

// kP holds for the E and F items after it, across groups and reversion, up to the
// next kP; every statement starts without a scale factor.
TEST(FormatOutput, ScaleFactorScope)
{
    EXPECT_EQ(OUT("(1PE12.4,'|',F8.2,'|',0PF8.2)", {R(1), R(1.5), R(1.5)}),
              "  1.0000E+00|   15.00|    1.50\n");
    EXPECT_EQ(OUT("(1PE12.4,2(F8.2))", {R(1), R(2), R(3), R(4), R(5), R(6)}),
              "  1.0000E+00   20.00   30.00\n   40.00   50.00\n   60.00\n");
    EXPECT_EQ(OUT("(1PE12.4,2(0PF8.2,1PE12.4))", {R(1), R(2), R(3), R(4), R(5), R(6), R(7)}),
              "  1.0000E+00    2.00  3.0000E+00    4.00  5.0000E+00\n"
              "    6.00  7.0000E+00\n");
    EXPECT_EQ(OUT("(1PE10.3)", {R(2)}), " 2.000E+00\n");
    EXPECT_EQ(OUT("(E10.3)", {R(2)}), " 0.200E+01\n");  // no scale carried over
    EXPECT_EQ(OUT("(' BZ,JBZ,BS,JBS:  ',2(E12.4,I4))", {R(1.5), I(3), R(-2.5e-3), I(4)}),
              " BZ,JBZ,BS,JBS:    0.1500E+01   3 -0.2500E-02   4\n");
    // A table row: 1P set before the group of three E items holds inside it; the F
    // after 0P is plain.
    EXPECT_EQ(OUT("(/F10.2,F10.6,F10.4,1PE10.3,3(E10.2), 0PF10.1,100(1PE10.3))",
                  {R(3000.5), R(1.234567), R(18.0153), R(1.234e3), R(-1.5e6), R(2.5e5), R(1.1e4),
                   R(1234.56), R(0.5), R(1e-5), R(0.25)}),
              "\n   3000.50  1.234567   18.0153 1.234E+03 -1.50E+06  2.50E+05  1.10E+04    1234.6"
              " 5.000E-01 1.000E-05 2.500E-01\n");
}

// Large lists: the atom symbols of a table, 26 to a line, each line ended by the
// group's slash; a record longer than the interpreter's piece buffer.
TEST(FormatOutput, LongListsAndRecords)
{
    FLIST L;
    static const char SYM[] = "H He Li Be";
    for (int K = 0; K < 30; ++K) L.a(SYM + 3 * (K % 4), 2);
    std::string GOT = FMTSTR("(' Use the symbols below if these atoms are', ' involved:'/' ',100(26(1X,A2)/))", L);
    std::string L1 = " ", L2;
    for (int K = 0; K < 30; ++K) (K < 26 ? L1 : L2) += " " + std::string(SYM + 3 * (K % 4), 2);
    EXPECT_EQ(GOT, " Use the symbols below if these atoms are involved:\n" + L1 + "\n" + L2 + "\n");

    FLIST M;
    for (int K = 0; K < 600; ++K) M.i(K % 10);
    std::string LONG = FMTSTR("(' ',600I3)", M);
    ASSERT_EQ(LONG.size(), 1u + 1800u + 1u);
    EXPECT_EQ(LONG.substr(1, 9), "  0  1  2");
    EXPECT_EQ(LONG.substr(1 + 1797), "  9\n");
}

// A list outgrows the values it holds in itself and moves to storage of its own,
// once or several times, with each adder: every value keeps its kind, its value
// and its place, up to the full capacity.
TEST(FormatOutput, ListsOutgrowingTheirInlineValuesKeepEveryValue)
{
    static const char* WORD[] = {"ab", "cd", "ef"};
    for (const int N : {FLIST::INLINE - 1, FLIST::INLINE, FLIST::INLINE + 1, 3 * FLIST::INLINE + 2,
                        FLIST::CAP - 1}) {
        FLIST L;
        std::string WANT;
        double RUN[FLIST::CAP];
        int K = 0;
        while (K < N) {
            // A triple of one-value adders, then a run of reals by the run adder.
            if (K % 7 < 3 || N - K < 4) {
                const int W = K % 3;
                if (W == 0) L.i(K);
                if (W == 1) L.r(K + 0.5);
                if (W == 2) L.a(WORD[K / 3 % 3]);
                WANT += W == 0   ? FMTSTR("(I8)", FLIST().i(K))
                        : W == 1 ? FMTSTR("(F8.1)", FLIST().r(K + 0.5))
                                 : FMTSTR("(A8)", FLIST().a(WORD[K / 3 % 3]));
                ++K;
            } else {
                const int M = 4 + K % 5 < N - K ? 4 + K % 5 : N - K;
                for (int J = 0; J < M; ++J) {
                    RUN[J] = -K - J - 0.25;
                    WANT += FMTSTR("(F8.2)", FLIST().r(RUN[J]));
                }
                L.reals(RUN, M);
                K += M;
            }
        }
        ASSERT_EQ(L.N, N);
        // Each value written alone ends its record: the list edited as one record
        // has the same fields without those line ends.
        std::string ONE;
        for (const char C : WANT)
            if (C != '\n') ONE += C;
        // Its specification: the descriptor of each value, runs of one counted.
        std::string FMT = "(";
        for (int J = 0; J < N;) {
            auto DESC = [&L](int X) {
                return L.V[X].K == 'I' ? "I8" : L.V[X].K == 'A' ? "A8" : L.V[X].R < 0 ? "F8.2" : "F8.1";
            };
            int E = J + 1;
            while (E < N && std::string(DESC(E)) == DESC(J)) ++E;
            FMT += std::to_string(E - J) + DESC(J) + (E < N ? "," : ")");
            J = E;
        }
        EXPECT_EQ(FMTSTR(common::FMTSPEC::runtime(FMT.c_str()), L), ONE + "\n") << N << " values";
    }
}
// WRITE on the console: the same records, and a '$' prompt left open so that the
// next WRITE continues the line.
TEST(FormatOutput, WriteOnTheConsole)
{
    common::Channels io;
    std::istringstream IN("");
    std::ostringstream O;
    common::CONSOLE(io, &IN, &O);
    common::WRITE(io, common::IUCON, "(' File name? '$)");
    common::WRITE(io, common::IUCON, "(A,I4)", FLIST().a("abc").i(12));
    common::WRITE(io, common::IUCON, "(/' Species data file: ',A/)", FLIST().a("comb.dat"));
    common::CONSOLE(io, nullptr, nullptr);
    EXPECT_EQ(O.str(), " File name? abc  12\n\n Species data file: comb.dat\n\n");
}

// A record edited once into text and then written on a channel comes out as WRITE
// writes it: a table row, the records of a reversion, empty records, and a '$' that
// leaves the last record open for the next write; the text is replaced each time.
TEST(FormatOutput, TextEditedOnceIsWrittenAsWriteWritesIt)
{
    FLIST ROW;
    ROW.r(2500.0).r(1.0).r(27.6321).r(7.581).r(-2.5e5).r(1.1e5).r(9.3e3).r(0.0);
    double X[18];
    for (int J = 0; J < 18; ++J) ROW.r(X[J] = std::pow(10.0, -J) * 0.71);
    // The same list filled by runs of reals.
    const double HEAD[8] = {2500.0, 1.0, 27.6321, 7.581, -2.5e5, 1.1e5, 9.3e3, 0.0};
    FLIST RUNS;
    RUNS.reals(HEAD, 8).reals(X, 18);
    ASSERT_EQ(RUNS.N, ROW.N);
    for (int K = 0; K < ROW.N; ++K) EXPECT_TRUE(RUNS.V[K].K == 'R' && RUNS.V[K].R == ROW.V[K].R) << K;
    FLIST FIVE;
    for (int J = 1; J <= 5; ++J) FIVE.i(J * 7);
    struct CASE {
        common::FMTSPEC F;
        const FLIST* L;
    };
    const FLIST NONE;
    const CASE CASES[] = {{"(F10.2,F10.6,F10.4,1PE10.3,3(E10.2), 0PF10.1,100(1PE10.3))", &ROW},
                          {"(' X',2(I3))", &FIVE},
                          {"(/' two'//)", &NONE},
                          {"(' Prompt? '$)", &NONE},
                          {"(I4)", &FIVE}};
    common::Channels A, B;
    std::istringstream IN("");
    std::ostringstream OA, OB;
    common::CONSOLE(A, &IN, &OA);
    common::CONSOLE(B, &IN, &OB);
    std::string TEXT = "left from before";
    for (const CASE& C : CASES) {
        common::WRITE(A, common::IUCON, C.F, *C.L);
        common::FMTSTR(B, TEXT, C.F, *C.L);
        EXPECT_EQ(TEXT, FMTSTR(C.F, *C.L)) << C.F.S;
        common::WRITETEXT(B, common::IUCON, TEXT);
    }
    common::CONSOLE(A, nullptr, nullptr);
    common::CONSOLE(B, nullptr, nullptr);
    EXPECT_EQ(OB.str(), OA.str());
    EXPECT_NE(OA.str().find("E-18\n X  7 14\n 21 28\n 35\n\n two\n\n\n Prompt?    7\n  14\n  21\n  28\n  35\n"), std::string::npos)
        << OA.str();
}

// The channels keep the parse of the last few specifications written: a text at the
// same place that has changed is parsed again, a long one is parsed each time, more
// specifications than are kept come back right, and a malformed one is never kept.
TEST(FormatOutput, KeptParsesFollowTheText)
{
    common::Channels io;
    std::istringstream IN("");
    std::ostringstream O;
    common::CONSOLE(io, &IN, &O);
    char F[32] = "(' A=',I2)";
    common::WRITE(io, common::IUCON, common::FMTSPEC::runtime(F), FLIST().i(1));
    F[3] = 'B';  // the same place and length, another text
    common::WRITE(io, common::IUCON, common::FMTSPEC::runtime(F), FLIST().i(2));
    std::snprintf(F, sizeof F, "(' C=',I3)");
    common::WRITE(io, common::IUCON, common::FMTSPEC::runtime(F), FLIST().i(3));
    std::string EXPECT = " A= 1\n B= 2\n C=  3\n";
    // Six specifications in turn, twice: more than are kept.
    const char* SIX[] = {"(I1)", "(I2)", "(I3)", "(I4)", "(I5)", "(I6)"};
    for (int R = 0; R < 2; ++R)
        for (int K = 0; K < 6; ++K) {
            common::WRITE(io, common::IUCON, common::FMTSPEC::runtime(SIX[K]), FLIST().i(K));
            EXPECT += std::string(K, ' ') + std::to_string(K) + "\n";
        }
    // A text too long to keep: 2000 blanks inside it.
    const std::string LONG = "(" + std::string(2000, ' ') + "' L',I2)";
    for (int R = 0; R < 2; ++R) {
        common::WRITE(io, common::IUCON, common::FMTSPEC::runtime(LONG.c_str()), FLIST().i(R));
        EXPECT += " L " + std::to_string(R) + "\n";
    }
    common::CONSOLE(io, nullptr, nullptr);
    EXPECT_EQ(O.str(), EXPECT);
}

}  // namespace
