// Problem files: each kind of fault named with its file, line and column and what
// was expected, exit status 2 and nothing written; the exit statuses of a run; units.
#include "tests/batch/batch.h"

namespace {

using nlohmann::json;

const std::string GOOD =
    "species = \"HYDOX.DAT\"\n"   // 1
    "phases = [[\"*\"]]\n"        // 2
    "[reactants]\n"               // 3
    "H2 = 2.0\n"                  // 4
    "O2 = 1.0\n"                  // 5
    "[[case]]\n"                  // 6
    "pair = \"TP\"\n"             // 7
    "T = 3000.0\n"                // 8
    "P = 1.0\n";                  // 9

std::string REPLACE(std::string S, const std::string& A, const std::string& B)
{
    const size_t K = S.find(A);
    EXPECT_NE(K, std::string::npos) << A;
    if (K != std::string::npos) S.replace(K, A.size(), B);
    return S;
}

struct BAD {
    const char* WHAT;
    std::string TEXT;
    const char* EXPECT;  // the message after "eqbatch: p.toml:"
};

TEST(ProblemFile, EachFaultNamesLineColumnAndWhatWasExpected)
{
    const BAD CASES[] = {
        {"TOML syntax", REPLACE(GOOD, "T = 3000.0", "T = 3000.0.0"), "8:"},
        {"unknown key", REPLACE(GOOD, "P = 1.0", "Q = 1.0"), "9:1: unknown key 'Q' in a [[case]] of pair TP"},
        {"key of another pair", REPLACE(GOOD, "P = 1.0", "P = 1.0\nT_estimate = 300.0"),
         "10:1: unknown key 'T_estimate'"},
        {"no species", REPLACE(GOOD, "species = \"HYDOX.DAT\"", "#"), "1:1: expected the key 'species'"},
        {"species file missing", REPLACE(GOOD, "HYDOX.DAT", "NONE.DAT"), "1:11: expected an existing species file"},
        {"pair", REPLACE(GOOD, "\"TP\"", "\"TQ\""), "7:8: expected the pair as one of TP TV"},
        {"missing value of the pair", REPLACE(GOOD, "P = 1.0", ""), "6:1: expected the key 'P'"},
        {"T out of range", REPLACE(GOOD, "T = 3000.0", "T = 6000.5"), "8:5: expected T in the range 200-6000 K"},
        {"P not positive", REPLACE(GOOD, "P = 1.0", "P = [1.0, 0.0]"), "9:5: expected a positive value"},
        {"string for a number", REPLACE(GOOD, "P = 1.0", "P = \"one\""), "9:5: expected P as a number"},
        {"range step", REPLACE(GOOD, "T = 3000.0", "T = { from = 3000.0, to = 2000.0, step = 100.0 }"),
         "8:42: expected a step that leads from 'from' to 'to'"},
        {"range key", REPLACE(GOOD, "T = 3000.0", "T = { from = 3000.0, to = 2000.0 }"), "8:5: expected the key 'step'"},
        {"mols", REPLACE(GOOD, "O2 = 1.0", "O2 = -1.0"), "5:6: expected mols greater than zero"},
        {"T and h", REPLACE(GOOD, "O2 = 1.0", "O2 = { mols = 1.0, T = 300.0, h = 0.0 }"),
         "5:35: expected either T or h for reactant O2"},
        {"reactant not in the file", REPLACE(GOOD, "O2 = 1.0", "O2 = 1.0\nCH4 = 1.0"), "6:1: reactant CH4 is not in HYDOX.DAT"},
        {"species not in the file", REPLACE(GOOD, "[[\"*\"]]", "[[\"H2\", \"XX\"]]"),
         "2:18: expected a species of HYDOX.DAT; 'XX' is not in it"},
        {"reactants lack an atom", REPLACE(GOOD, "O2 = 1.0\n", ""), "4:1: the reactants must include O atoms"},
        {"H of the reactants without T", REPLACE(GOOD, "pair = \"TP\"\nT = 3000.0", "pair = \"PH\"\nH = \"reactants\""),
         "6:1: H = \"reactants\" needs the T"},
        {"both reactants and atoms", GOOD + "[atoms]\nH = 1.0\n", "10:1: expected either [reactants] or [atoms]"},
        {"no case", GOOD.substr(0, GOOD.find("[[case]]")), "1:1: expected at least one [[case]]"},
        {"atoms incomplete",
         REPLACE(GOOD, "[reactants]\nH2 = 2.0\nO2 = 1.0\n", "[atoms]\nH = 2.0\n"), "3:1: expected the mols of O atoms in [atoms]"},
        {"frozen without reactants",
         REPLACE(REPLACE(GOOD, "[reactants]\nH2 = 2.0\nO2 = 1.0\n", "[atoms]\nH = 2.0\nO = 1.0\n"), "P = 1.0",
                 "P = 1.0\nfrozen = true"),
         "10:10: expected [reactants] for a frozen case"},
        {"unit", REPLACE(GOOD, "[reactants]", "[units]\nP = \"torr\"\n[reactants]"), "4:5: expected the unit of P as one of"},
    };
    harness::SCRATCH D({{"data/HYDOX.DAT"}});
    for (const BAD& B : CASES) {
        SCOPED_TRACE(B.WHAT);
        harness::WRITEFILE(D.DIR / "p.toml", B.TEXT);
        const bt::BRES R = bt::EQBATCH(D.DIR, "p.toml -o out.csv");
        EXPECT_EQ(R.STATUS, 2);
        EXPECT_NE(R.ERR.find(std::string("eqbatch: p.toml:") + B.EXPECT), std::string::npos) << R.ERR;
        EXPECT_FALSE(D.exists("out.csv"));  // nothing solved, nothing written
    }
}

TEST(ProblemFile, PhasesAsTheSelectionChecksThem)
{
    harness::SCRATCH D({{"data/COMB.FRD"}});
    const std::string HEAD = "species = \"COMB.FRD\"\n";
    const std::string TAIL = "[atoms]\nC = 1.0\nH = 4.0\nO = 4.0\nN = 15.0\nAr = 0.1\n[[case]]\npair = \"TP\"\nT = 2000.0\nP = 1.0\n";
    struct { const char* PH; const char* EXPECT; } CASES[] = {
        {"[[\"N2\", \"C(gr)\"]]", "2:12: phase 1 mixes gases and condensed species"},
        {"[[\"*\"], [\"O2\"]]", "2:19: phase 2 is a second gas phase"},
        {"[[\"*\", \"#\"]]", "2:12: phase 1 mixes gases"},
        {"[[\"*\"], [\"C(gr)\"], [\"#\"], [\"#\"], [\"#\"], [\"#\"], [\"#\"]]", "2:30: too many species; at most 20"},
        {"[[\"*\", \"C(gr)\"]]", "2:12: phase 1 mixes"},
        {"[[\"N2\", \"ABCDEFGHI\"]]", "2:18: expected a species name of at most 8 characters"},
    };
    for (auto& C : CASES) {
        SCOPED_TRACE(C.PH);
        harness::WRITEFILE(D.DIR / "p.toml", HEAD + "phases = " + C.PH + "\n" + TAIL);
        const bt::BRES R = bt::EQBATCH(D.DIR, "p.toml");
        EXPECT_EQ(R.STATUS, 2);
        EXPECT_NE(R.ERR.find(std::string("p.toml:") + C.EXPECT), std::string::npos) << R.ERR;
        EXPECT_TRUE(R.OUT.empty());
    }
    // Seven phases.
    harness::WRITEFILE(D.DIR / "ALOX.FRD", harness::READFILE(harness::SRCPATH("data/ALOX.FRD")));
    harness::WRITEFILE(D.DIR / "p.toml",
                       "species = \"ALOX.FRD\"\nphases = [[\"*\"], [\"AL(cr)\"], [\"AL(L)\"], [\"AL2O3(a)\"], "
                       "[\"AL2O3(L)\"], [\"AL(cr)\"], [\"AL(L)\"]]\n[atoms]\nAl = 2.0\nO = 3.0\n"
                       "[[case]]\npair = \"TP\"\nT = 2000.0\nP = 1.0\n");
    {
        const bt::BRES R = bt::EQBATCH(D.DIR, "p.toml");
        EXPECT_EQ(R.STATUS, 2);
        EXPECT_NE(R.ERR.find("p.toml:2:82: too many phases; at most 6"), std::string::npos) << R.ERR;
    }
    // A species file that cannot be read is a fault of the problem too.
    harness::WRITEFILE(D.DIR / "BAD.DAT", "not a species file\n");
    harness::WRITEFILE(D.DIR / "p.toml", "species = \"BAD.DAT\"\nphases = [[\"*\"]]\n" + TAIL);
    const bt::BRES R = bt::EQBATCH(D.DIR, "p.toml");
    EXPECT_EQ(R.STATUS, 2);
    EXPECT_NE(R.ERR.find("error reading the species file"), std::string::npos) << R.ERR;
}

TEST(ProblemFile, ExitStatusesAndCommandLine)
{
    harness::SCRATCH D({{"data/HYDOX.DAT"}, {"data/ALOX.FRD"}});
    harness::WRITEFILE(D.DIR / "ok.toml", GOOD);
    bt::BRES R = bt::EQBATCH(D.DIR, "ok.toml");
    EXPECT_EQ(R.STATUS, 0);
    EXPECT_NE(R.OUT.find("     1 TP   ok     specified         3000.00"), std::string::npos) << R.OUT;
    // Output names: .csv and .json only.
    EXPECT_EQ(bt::EQBATCH(D.DIR, "ok.toml -o out.txt").STATUS, 2);
    EXPECT_EQ(bt::EQBATCH(D.DIR, "ok.toml --jobs 0").STATUS, 2);
    EXPECT_EQ(bt::EQBATCH(D.DIR, "").STATUS, 2);
    EXPECT_EQ(bt::EQBATCH(D.DIR, "none.toml").STATUS, 2);
    // An output that cannot be written is never reported as written.
    R = bt::EQBATCH(D.DIR, "ok.toml -o nodir/out.csv");
    EXPECT_EQ(R.STATUS, 2);
    EXPECT_NE(R.ERR.find("could not be written"), std::string::npos);
    // --help tells the keys.
    R = bt::EQBATCH(D.DIR, "--help");
    EXPECT_EQ(R.STATUS, 0);
    EXPECT_NE(R.OUT.find("T_estimate"), std::string::npos);
    // A case that fails: status 1, every case written with its status and failure
    // (a volume no gas of this mixture reaches at 1 atm).
    harness::WRITEFILE(D.DIR / "fail.toml", GOOD + "[[case]]\npair = \"PV\"\nP = 1.0\nV = 1.0e-6\nT_estimate = 1000.0\n");
    R = bt::EQBATCH(D.DIR, "fail.toml -o out.csv --quiet");
    ASSERT_EQ(R.STATUS, 1) << R.ERR;
    const auto ROWS = bt::READCSV(harness::READFILE(D.DIR / "out.csv"));
    ASSERT_EQ(ROWS.size(), 3u);
    EXPECT_EQ(ROWS[1][2], "ok");
    EXPECT_EQ(ROWS[2][2], "failed");
    EXPECT_EQ(ROWS[2][3], "");
    EXPECT_NE(ROWS[2][4].find("FAILED"), std::string::npos);
    EXPECT_EQ(ROWS[2].size(), ROWS[0].size());
    EXPECT_EQ(ROWS[2][5], "");
}

// Pressures in bar, kPa, psia: the same states as in atm.
TEST(ProblemFile, PressureUnits)
{
    harness::SCRATCH D({{"data/HYDOX.DAT"}});
    auto RUN = [&](const std::string& UNIT, const std::string& P) {
        std::string T = REPLACE(GOOD, "[reactants]", "[units]\nP = \"" + UNIT + "\"\n[reactants]");
        T = REPLACE(T, "P = 1.0", "P = " + P + "\nsound = true");
        harness::WRITEFILE(D.DIR / "p.toml", T);
        EXPECT_EQ(bt::EQBATCH(D.DIR, "p.toml -o out.json --quiet").STATUS, 0);
        return json::parse(harness::READFILE(D.DIR / "out.json"))["cases"][0];
    };
    const json ATM = RUN("atm", "2.0");
    EXPECT_EQ(ATM["P_Pa"].get<double>(), 202650.0);
    for (auto [U, P] : {std::pair{"bar", "2.0265"}, {"kPa", "202.65"}, {"Pa", "202650"}, {"MPa", "0.20265"},
                         {"psia", "29.391897551"}}) {
        SCOPED_TRACE(U);
        const json C = RUN(U, P);
        EXPECT_NEAR(C["P_Pa"].get<double>(), 202650.0, 202650.0 * 1e-10);
        EXPECT_NEAR(C["P_atm"].get<double>(), 2.0, 1e-10);
        EXPECT_NEAR(C["S_J_per_kg_K"].get<double>(), ATM["S_J_per_kg_K"].get<double>(), 1e-6);
        EXPECT_NEAR(C["c_m_per_s"].get<double>(), ATM["c_m_per_s"].get<double>(), 1e-6);
    }
}

}  // namespace
