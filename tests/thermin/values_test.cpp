// values_test.cpp: what THERMIN refuses to write and what it warns of: values a
// record cannot hold or a text field cannot print (refused with file, line and
// reason, nothing written), species and densities given twice (the first taken, the
// second warned of), and the failures of a species named by its file and line.
#include <gtest/gtest.h>

#include <cfloat>

#include "tests/thermin/th.h"

using namespace thtest;
using thermin::MKREC;
using thermin::THOPT;

namespace {

std::vector<std::string> LINES(const std::string& TEXT)
{
    std::vector<std::string> V;
    std::istringstream S(TEXT);
    std::string L;
    while (std::getline(S, L)) V.push_back(L);
    return V;
}

std::string JOIN(const std::vector<std::string>& V)
{
    std::string S;
    for (const std::string& L : V) S += L + "\n";
    return S;
}

// small.inp with the text of line LINE from column COL replaced.
std::string SMALLWITH(int LINE, int COL, const std::string& TEXT)
{
    std::vector<std::string> V = LINES(harness::READFILE(FIXPATH("small.inp")));
    V[LINE - 1].replace(COL - 1, TEXT.size(), TEXT);
    return JOIN(V);
}

// A condensed species of constant heat capacity (Cp = R) over 200-6000 K, molal mass
// WM and density RHO: its record's every value but those two is small.
thermin::THSPEC CONSTCP(double WM)
{
    thermin::THSPEC S;
    S.NAME = "X(cr)";
    S.FILE = "x.inp";
    S.LINE = 7;
    S.COND = true;
    S.HAVEWM = true;
    S.WMOL = WM;
    S.HAVEHF = true;
    S.ATOMS = {{"C", 1.0}};
    thermin::THINT I;
    I.TLO = 200.0;
    I.THI = 6000.0;
    I.NT = 1;
    I.A[0] = 1.0;
    I.B1 = -298.15;
    S.INTS = {I};
    return S;
}

}  // namespace

// Ar's entropy constant b2 of its first interval (line 19, columns 65-80) made large:
// 1e30 gives entropies near 2e30 cal/(mol K), which single precision holds but F8.3
// cannot print; 1e99 gives entropies beyond single precision.  Each refusal names the
// file, the line of the species' entry and the value, and writes nothing.
TEST(Values, AValueTheFileCannotHoldIsRefusedAndNothingIsWritten)
{
    struct VCASE {
        const char* B2;
        const char* OUT;
        const char* MSG;  // null: written
    };
    const VCASE CASES[] = {
        {" 1.000000000D+30", "X.DAT",
         "thermin: small.inp:15: species Ar: the entropy at 200 K (cal/(mol K)), 1.987216e+30, is too "
         "wide for the text form's F8.3 field (write the .FRD form)\n"},
        {" 1.000000000D+30", "X.FRD", nullptr},
        {" 1.000000000D+99", "X.DAT",
         "thermin: small.inp:15: species Ar: the entropy at 200 K (cal/(mol K)) is 1.987216e+99, which a "
         "species record cannot hold (not a finite single-precision number)\n"},
        {" 1.000000000D+99", "X.FRD",
         "thermin: small.inp:15: species Ar: the entropy at 200 K (cal/(mol K)) is 1.987216e+99, which a "
         "species record cannot hold (not a finite single-precision number)\n"},
        {"-1.000000000D+39", "X.FRD",
         "thermin: small.inp:15: species Ar: the entropy at 200 K (cal/(mol K)) is -1.987216e+39, which a "
         "species record cannot hold (not a finite single-precision number)\n"},
    };
    for (const VCASE& C : CASES) {
        SCOPED_TRACE(std::string(C.B2) + " " + C.OUT);
        harness::SCRATCH D;
        D.put("small.inp", SMALLWITH(19, 65, C.B2));
        D.put("OLD.DAT", "keep\r\n");
        harness::INDIR W(D.DIR);
        const THRES R = THRUN({"-i", "small.inp", C.OUT, "e-", "Ar"});
        if (!C.MSG) {
            EXPECT_EQ(R.STATUS, 0) << R.ERR;
            int RC;
            const std::vector<SPREC> V = READALL(D.DIR, C.OUT, true, RC);
            ASSERT_EQ(V.size(), 2u);
            EXPECT_NEAR(V[1].SPS0(1), 1.987216e30f, 1e24f);
            continue;
        }
        EXPECT_EQ(R.STATUS, 1);
        EXPECT_EQ(R.ERR, C.MSG);
        EXPECT_FALSE(D.exists(C.OUT));
        // An existing output is not touched either.
        const THRES Q = THRUN({"-i", "small.inp", "OLD.DAT", "e-", "Ar"});
        EXPECT_EQ(Q.STATUS, 1);
        EXPECT_EQ(D.get("OLD.DAT"), "keep\r\n");
    }
}

// The field limits themselves, on the values of one record: a value is refused for
// the text form exactly when the writer would print asterisks (the density in F8.3:
// 9999.9996 rounds to 10000.000), and in either form when single precision cannot
// hold it; values of 2^63 and more, which no integer type holds, are judged too.
TEST(Values, FieldLimitsOfTheTextFormAndOfSinglePrecision)
{
    struct FCASE {
        double WM, RHO;
        bool TEXT, FRD;  // accepted in each form
    };
    const FCASE CASES[] = {
        {12.0, 9999.999, true, true},       {12.0, 9999.9996, false, true},
        {12.0, 0.0004, true, true},         {12.0, 1.0e30, false, true},
        {12.0, 9.2233720368547758e18, false, true}, {12.0, 3.0e38, false, true},
        {12.0, 1.0e39, false, false},       {12.0, 1.0e300, false, false},
        {9999.99902, 1.0, true, true},      {99999.0, 1.0, false, true},
        {1.0e40, 1.0, false, false},
    };
    for (const FCASE& C : CASES) {
        for (bool TEXT : {true, false}) {
            THOPT O;
            O.HAVERO = true;
            O.DENS = C.RHO;
            O.TEXT = TEXT;
            SPREC REC;
            const bool WANT = TEXT ? C.TEXT : C.FRD;
            try {
                MKREC(CONSTCP(C.WM), O, thermin::DENTAB{}, REC);
                EXPECT_TRUE(WANT) << C.WM << " " << C.RHO << " accepted, text " << TEXT;
                if (TEXT) {  // and written, it has no asterisks
                    const std::string F = common::FMTSTR("(F10.5,F8.3)", common::FLIST().r(REC.SPWMOL).r(REC.SPDENS));
                    EXPECT_EQ(F.find('*'), std::string::npos) << F;
                }
            } catch (const thermin::THFAIL& F) {
                EXPECT_FALSE(WANT) << C.WM << " " << C.RHO << " refused, text " << TEXT << ": " << F.MSG;
                EXPECT_EQ(F.MSG.rfind("x.inp:7: species X(cr): the ", 0), 0u) << F.MSG;
            }
        }
    }
}

// A species given twice in the data, or a density given twice in the table: the
// first is used and the second warned of, naming both lines.
TEST(Values, ASpeciesOrADensityGivenTwiceIsWarnedOfAndTheFirstUsed)
{
    std::vector<std::string> V = LINES(harness::READFILE(FIXPATH("small.inp")));
    // A second Ar (lines 15-25 again) before END PRODUCTS, with another entropy constant.
    std::vector<std::string> AR(V.begin() + 14, V.begin() + 25);
    AR[4].replace(64, 16, " 9.379674910D+00");
    const auto END = std::find_if(V.begin(), V.end(), [](const std::string& L) { return L.rfind("END PRODUCTS", 0) == 0; });
    const int AGAIN = (int)(END - V.begin()) + 1;
    V.insert(END, AR.begin(), AR.end());
    harness::SCRATCH D;
    D.put("two.inp", JOIN(V));
    D.put("d.tsv", "# densities\nH2O(L)\t1.000\nAL2O3(L) 3.0\nH2O(L)\t2.000\n");
    harness::INDIR W(D.DIR);
    const THRES R = THRUN({"-i", "two.inp", "-d", "d.tsv", "T.FRD", "Ar", "H2O(L)"});
    ASSERT_EQ(R.STATUS, 0) << R.ERR;
    EXPECT_EQ(R.ERR, "thermin: warning: d.tsv:4: H2O(L) is given again; its first density, on line 2, is used\n"
                     "thermin: warning: two.inp:" + std::to_string(AGAIN) +
                         ": Ar is given again; its first entry, on line 15, is used\n");
    int RC;
    const std::vector<SPREC> RECS = READALL(D.DIR, "T.FRD", true, RC);
    ASSERT_EQ(RECS.size(), 2u);
    const SPREC FIRST = [] {
        SPREC X;
        MKREC(FIND(FIXDATA("small.inp"), "Ar"), THOPT{}, thermin::DENTAB{}, X);
        return X;
    }();
    EXPECT_EQ(BITS(RECS[0].SPS0(1)), BITS(FIRST.SPS0(1)));
    EXPECT_EQ(RECS[1].SPDENS, 1.0f);
    // The listing shows both entries and which is used.
    const THRES L = THRUN({"--list", "Ar", "-i", "two.inp"});
    EXPECT_EQ(L.OUT, "Ar                  gas        Ar            200-20000 K\n"
                     "Ar                  gas        Ar            200-20000 K  (given again: line 15 is used)\n");
}

// The failures of a species name the data file and the line of its entry, as the
// failures of a line do.
TEST(Values, FailuresOfASpeciesNameItsFileAndLine)
{
    struct SCASE {
        std::vector<std::string> ARGS;
        std::string MSG;
    };
    const std::string INP = FIXPATH("small.inp"), CK = FIXPATH("small.thermo");
    const SCASE CASES[] = {
        {{"-i", INP, "X.DAT", "B2H6(L)"},
         "small.inp:75: species B2H6(L): the data have no temperature intervals (an assigned enthalpy only)"},
        {{"-i", INP, "X.DAT", "Air"}, "small.inp:67: species Air: atom count 1.561700 of N is not a whole number"},
        {{"-i", INP, "X.DAT", "H2O(L)"},
         "small.inp:58: species H2O(L) is condensed and has no density: give one with --density H2O(L)=RHO "
         "or in the densities table"},
        {{"-i", INP, "-d", FIXPATH("dens.tsv"), "X.DAT", "H2O(cr)"},
         "small.inp:53: species H2O(cr) is condensed and has no density: give one with --density "
         "H2O(cr)=RHO or in the densities table (" + FIXPATH("dens.tsv") + " has none)"},
        {{"-i", INP, "--density", "Ar=1", "X.DAT", "Ar"}, "small.inp:15: species Ar is a gas"},
        {{"-i", CK, "X.DAT", "BIG"}, "small.thermo:26: species BIG: more than six atom types"},
    };
    for (const SCASE& C : CASES) {
        harness::SCRATCH D;
        harness::INDIR W(D.DIR);
        const THRES R = THRUN(C.ARGS);
        EXPECT_EQ(R.STATUS, 1);
        EXPECT_EQ(R.ERR.rfind("thermin: " + (C.ARGS[1] == INP ? INP : CK) + ":", 0), 0u) << R.ERR;
        EXPECT_NE(R.ERR.find(C.MSG), std::string::npos) << R.ERR;
        EXPECT_FALSE(D.exists("X.DAT"));
    }
}
