// The batch program against the dialogue: the same system and the same answers give
// the same results to every printed digit (cold starts), the same iteration counts
// and the same sound speed; frozen cases likewise; the adiabatic flame from the
// reactants' enthalpy against the dialogue's two-run way.
#include "tests/batch/batch.h"

namespace {

using bt::F;
using bt::PE;
using bt::ZPE;
using nlohmann::json;

struct PAIRCASE {
    const char* NAME;
    const char* TOML;     // the [[case]] keys
    const char* ANSWERS;  // the dialogue's run-mode answers
    bool SOUND;
};

// H2/O2 from the reactants 2 H2 + 1 O2, all gases of HYDOX.
const char* HEAD =
    "species = \"HYDOX.DAT\"\n"
    "phases = [[\"*\"]]\n"
    "[reactants]\n"
    "H2 = 2.0\n"
    "O2 = 1.0\n";
const char* SETUP = "n\nHYDOX.DAT\ny\n*\n\nn\nr\nH2,O2\n2\n1\nn\n";

const PAIRCASE PAIRS[] = {
    {"TP", "pair = \"TP\"\nT = 3000.0\nP = 1.0\n", "1\n3000\n1\n", false},
    {"TV", "pair = \"TV\"\nT = 3000.0\nV = 5.0\nP_estimate = 1.0\n", "2\n3000\n5\n1\n", false},
    {"TS", "pair = \"TS\"\nT = 3000.0\nS = 16500.0\nP_estimate = 1.0\n", "3\n3000\n16500\n1\n", true},
    {"PV", "pair = \"PV\"\nP = 1.0\nV = 15.0\nT_estimate = 2500.0\n", "4\n1\n15\n2500\n", false},
    {"PH", "pair = \"PH\"\nP = 1.0\nH = -2.0e6\nT_estimate = 2500.0\n", "5\n1\n-2E6\n2500\n", true},
    {"PS", "pair = \"PS\"\nP = 1.0\nS = 17000.0\nT_estimate = 2500.0\n", "6\n1\n17000\n2500\n", false},
    {"VU", "pair = \"VU\"\nV = 5.0\nU = -4.0e6\nT_estimate = 2500.0\nP_estimate = 1.0\n", "7\n5\n-4E6\n2500\n1\n", true},
    {"VH", "pair = \"VH\"\nV = 5.0\nH = -2.5e6\nT_estimate = 2500.0\nP_estimate = 1.0\n", "8\n5\n-2.5E6\n2500\n1\n", false},
    {"VS", "pair = \"VS\"\nV = 5.0\nS = 16500.0\nT_estimate = 2500.0\nP_estimate = 1.0\n", "9\n5\n16500\n2500\n1\n", false},
    // Frozen at the reactants' composition: the dialogue's option 11 with the mols of
    // every species, then the pair.
    {"TP frozen", "pair = \"TP\"\nT = 1500.0\nP = 2.0\nfrozen = true\n", "11\n2,1,0,0,0,0,0,0,0\n1\n1500\n2\n", true},
    {"PH frozen", "pair = \"PH\"\nP = 1.0\nH = 2.0e6\nT_estimate = 1000.0\nfrozen = true\n",
     "11\n2,1,0,0,0,0,0,0,0\n5\n1\n2E6\n1000\n", false},
};

void EXPECTSAME(const json& C, const bt::DIALRUN& D, bool SOUND, const std::string& WHAT)
{
    SCOPED_TRACE(WHAT);
    ASSERT_EQ(C["status"], "ok") << C["message"];
    EXPECT_EQ(C["method"], "specified");
    EXPECT_EQ(F(C["T_K"].get<double>(), 2), D.TS);
    EXPECT_EQ(PE(C["P_Pa"].get<double>(), 4), D.P);
    EXPECT_EQ(PE(C["V_m3_per_kg"].get<double>(), 4), D.V);
    EXPECT_EQ(PE(C["U_J_per_kg"].get<double>(), 4), D.U);
    EXPECT_EQ(PE(C["H_J_per_kg"].get<double>(), 4), D.H);
    EXPECT_EQ(PE(C["S_J_per_kg_K"].get<double>(), 4), D.S);
    EXPECT_EQ(F(C["M_g_per_mol"].get<double>(), 3), D.WMS);
    EXPECT_EQ(C["iterations"]["state"].get<int>(), D.NTPIT);
    EXPECT_EQ(C["iterations"]["element_potential_passes"].get<int>(), D.NEQIT);
    const json& SP = C["phases"][0]["species"];
    ASSERT_EQ(SP.size(), D.XMIX.size());
    for (size_t J = 0; J < SP.size(); ++J) {
        EXPECT_EQ(SP[J]["name"], D.XMIX[J].first);
        EXPECT_EQ(ZPE(SP[J]["x_mixture"].get<double>(), 5), D.XMIX[J].second) << D.XMIX[J].first;
    }
    if (SOUND) {
        ASSERT_FALSE(C["c_m_per_s"].is_null());
        EXPECT_EQ(F(C["c_m_per_s"].get<double>(), 1), D.CSOUND);
    } else {
        EXPECT_TRUE(C["c_m_per_s"].is_null());
    }
}

TEST(BatchVsDialogue, EveryPairAndFrozenCasesColdAsTheDialogue)
{
    harness::SCRATCH D({{"data/HYDOX.DAT"}});
    for (const PAIRCASE& P : PAIRS) {
        const std::string SOUND = P.SOUND ? "sound = true\n" : "";
        harness::WRITEFILE(D.DIR / "p.toml", std::string(HEAD) + "[[case]]\n" + P.TOML + SOUND + "warm = false\n");
        const bt::BRES B = bt::EQBATCH(D.DIR, "p.toml -o out.json --quiet");
        ASSERT_EQ(B.STATUS, 0) << P.NAME << ": " << B.ERR;
        const json J = json::parse(harness::READFILE(D.DIR / "out.json"));
        // The dialogue: the run, no save, no monitor, no JANNAF list, two pauses, quit.
        const std::string ANS = std::string(SETUP) + P.ANSWERS + (P.SOUND ? "y\n" : "n\n") + "n\nn\nn\n\n\ny\n";
        const harness::RUNRES R = harness::RUN(harness::PROGPATH("equimix"), D.DIR, ANS);
        ASSERT_EQ(R.STATUS, 0) << P.NAME;
        const bt::DIALRUN DR = bt::PARSERUN(R.OUT);
        ASSERT_GT(DR.NTPIT, -1) << P.NAME << ": the dialogue made no run\n" << R.OUT;
        EXPECTSAME(J["cases"][0], DR, P.SOUND, P.NAME);
    }
}

// Sweeps cold are the dialogue's single runs, case after case: a list of T and P.
TEST(BatchVsDialogue, ColdSweepEqualsSeparateRuns)
{
    harness::SCRATCH D({{"data/HYDOX.DAT"}});
    harness::WRITEFILE(D.DIR / "p.toml", "warm = false\n" + std::string(HEAD) +
                                             "[[case]]\npair = \"TP\"\nT = [2500.0, 3500.0]\nP = [0.5, 20.0]\n");
    ASSERT_EQ(bt::EQBATCH(D.DIR, "p.toml -o out.json --quiet").STATUS, 0);
    const json J = json::parse(harness::READFILE(D.DIR / "out.json"));
    ASSERT_EQ(J["cases"].size(), 4u);
    // P outer, T inner, as the dialogue's table of cases.
    const double TS[] = {2500, 3500, 2500, 3500}, PS[] = {0.5, 0.5, 20, 20};
    for (int K = 0; K < 4; ++K) {
        char ANS[200];
        std::snprintf(ANS, sizeof ANS, "%s1\n%g\n%g\nn\nn\nn\nn\n\n\ny\n", SETUP, TS[K], PS[K]);
        const harness::RUNRES R = harness::RUN(harness::PROGPATH("equimix"), D.DIR, ANS);
        EXPECTSAME(J["cases"][K], bt::PARSERUN(R.OUT), false, "case " + std::to_string(K + 1));
    }
}

// The adiabatic flame of methane and air: H = "reactants" in one case, against the
// dialogue's way (a frozen run at 298.15 K gives H, then P and H of the last run).
TEST(BatchVsDialogue, AdiabaticFlameFromTheReactantsEnthalpy)
{
    harness::SCRATCH D({{"data/COMB.FRD"}});
    const harness::RUNRES R = harness::RUNFILE(harness::PROGPATH("equimix"), D.DIR, "examples/ch4air-ph");
    const bt::DIALRUN DR = bt::PARSERUN(R.OUT);
    ASSERT_FALSE(DR.TS.empty());
    harness::WRITEFILE(D.DIR / "p.toml",
                       "species = \"COMB.FRD\"\n"
                       "phases = [[\"CH4\", \"O2\", \"N2\", \"CO2\", \"H2O\", \"CO\", \"H2\", \"OH\", \"H\", \"O\", \"NO\", "
                       "\"N\"], [\"C(gr)\"]]\n"
                       "[reactants]\nCH4 = { mols = 1.0, T = 298.15 }\nO2 = { mols = 2.0, T = 298.15 }\n"
                       "N2 = { mols = 7.52, T = 298.15 }\n"
                       "[[case]]\npair = \"PH\"\nP = 1.0\nH = \"reactants\"\nT_estimate = 2000.0\nsound = true\n");
    const bt::BRES B = bt::EQBATCH(D.DIR, "p.toml -o out.json --quiet");
    ASSERT_EQ(B.STATUS, 0) << B.ERR;
    const json J = json::parse(harness::READFILE(D.DIR / "out.json"));
    const json& C = J["cases"][0];
    EXPECT_NEAR(C["T_K"].get<double>(), std::stod(DR.TS), 0.1);
    EXPECT_EQ(PE(C["H_J_per_kg"].get<double>(), 4), DR.H);
    EXPECT_EQ(F(C["c_m_per_s"].get<double>(), 1), DR.CSOUND);
    // The reactants' enthalpy is that of the frozen run at 298.15 K: -2.5662E+05 J/kg.
    EXPECT_EQ(PE(J["problem"]["H_reactants_J_per_kg"].get<double>(), 4), "-2.5662E+05");
}

}  // namespace
