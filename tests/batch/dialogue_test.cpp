// The batch program against the dialogue: the same system and the same answers give
// the same results to every printed digit (cold starts), the same iteration counts
// and the same sound speed; frozen cases likewise; the adiabatic flame from the
// reactants' enthalpy against the dialogue's two-run way.
#include "tests/batch/batch.h"

namespace {

using bt::f;
using bt::pe;
using bt::zpe;
using nlohmann::json;

struct PairCase {
    const char* name;
    const char* toml;     // the [[case]] keys
    const char* answers;  // the dialogue's run-mode answers
    bool sound;
};

// H2/O2 from the reactants 2 H2 + 1 O2, all gases of HYDOX.
const char* head =
    "species = \"HYDOX.DAT\"\n"
    "phases = [[\"*\"]]\n"
    "[reactants]\n"
    "H2 = 2.0\n"
    "O2 = 1.0\n";
const char* setup = "n\nHYDOX.DAT\ny\n*\n\nn\nr\nH2,O2\n2\n1\nn\n";

const PairCase pairs[] = {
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

void expect_same(const json& c, const bt::DialogueRun& d, bool sound, const std::string& what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(c["status"], "ok") << c["message"];
    EXPECT_EQ(c["method"], "specified");
    EXPECT_EQ(f(c["T_K"].get<double>(), 2), d.ts);
    EXPECT_EQ(pe(c["P_Pa"].get<double>(), 4), d.P);
    EXPECT_EQ(pe(c["V_m3_per_kg"].get<double>(), 4), d.V);
    EXPECT_EQ(pe(c["U_J_per_kg"].get<double>(), 4), d.U);
    EXPECT_EQ(pe(c["H_J_per_kg"].get<double>(), 4), d.H);
    EXPECT_EQ(pe(c["S_J_per_kg_K"].get<double>(), 4), d.S);
    EXPECT_EQ(f(c["M_g_per_mol"].get<double>(), 3), d.wms);
    EXPECT_EQ(c["iterations"]["state"].get<int>(), d.NTPIT);
    EXPECT_EQ(c["iterations"]["element_potential_passes"].get<int>(), d.NEQIT);
    const json& sp = c["phases"][0]["species"];
    ASSERT_EQ(sp.size(), d.XMIX.size());
    for (size_t j = 0; j < sp.size(); ++j) {
        EXPECT_EQ(sp[j]["name"], d.XMIX[j].first);
        EXPECT_EQ(zpe(sp[j]["x_mixture"].get<double>(), 5), d.XMIX[j].second) << d.XMIX[j].first;
    }
    if (sound) {
        ASSERT_FALSE(c["c_m_per_s"].is_null());
        EXPECT_EQ(f(c["c_m_per_s"].get<double>(), 1), d.csound);
    } else {
        EXPECT_TRUE(c["c_m_per_s"].is_null());
    }
}

TEST(BatchVsDialogue, EveryPairAndFrozenCasesColdAsTheDialogue)
{
    harness::SCRATCH d({{"data/HYDOX.DAT"}});
    for (const PairCase& p : pairs) {
        const std::string sound = p.sound ? "sound = true\n" : "";
        harness::WRITEFILE(d.DIR / "p.toml", std::string(head) + "[[case]]\n" + p.toml + sound + "warm = false\n");
        const bt::RunResult b = bt::eqbatch(d.DIR, "p.toml -o out.json --quiet");
        ASSERT_EQ(b.status, 0) << p.name << ": " << b.err;
        const json j = json::parse(harness::READFILE(d.DIR / "out.json"));
        // The dialogue: the run, no save, no monitor, no JANNAF list, two pauses, quit.
        const std::string ans = std::string(setup) + p.answers + (p.sound ? "y\n" : "n\n") + "n\nn\nn\n\n\ny\n";
        const harness::RUNRES r = harness::RUN(harness::PROGPATH("equimix"), d.DIR, ans);
        ASSERT_EQ(r.STATUS, 0) << p.name;
        const bt::DialogueRun dr = bt::parse_run(r.OUT);
        ASSERT_GT(dr.NTPIT, -1) << p.name << ": the dialogue made no run\n" << r.OUT;
        expect_same(j["cases"][0], dr, p.sound, p.name);
    }
}

// Sweeps cold are the dialogue's single runs, case after case: a list of T and P.
TEST(BatchVsDialogue, ColdSweepEqualsSeparateRuns)
{
    harness::SCRATCH d({{"data/HYDOX.DAT"}});
    harness::WRITEFILE(d.DIR / "p.toml", "warm = false\n" + std::string(head) +
                                             "[[case]]\npair = \"TP\"\nT = [2500.0, 3500.0]\nP = [0.5, 20.0]\n");
    ASSERT_EQ(bt::eqbatch(d.DIR, "p.toml -o out.json --quiet").status, 0);
    const json j = json::parse(harness::READFILE(d.DIR / "out.json"));
    ASSERT_EQ(j["cases"].size(), 4u);
    // P outer, T inner, as the dialogue's table of cases.
    const double ts[] = {2500, 3500, 2500, 3500}, ps[] = {0.5, 0.5, 20, 20};
    for (int k = 0; k < 4; ++k) {
        char ans[200];
        std::snprintf(ans, sizeof ans, "%s1\n%g\n%g\nn\nn\nn\nn\n\n\ny\n", setup, ts[k], ps[k]);
        const harness::RUNRES r = harness::RUN(harness::PROGPATH("equimix"), d.DIR, ans);
        expect_same(j["cases"][k], bt::parse_run(r.OUT), false, "case " + std::to_string(k + 1));
    }
}

// The adiabatic flame of methane and air: H = "reactants" in one case, against the
// dialogue's way (a frozen run at 298.15 K gives H, then P and H of the last run).
TEST(BatchVsDialogue, AdiabaticFlameFromTheReactantsEnthalpy)
{
    harness::SCRATCH d({{"data/COMB.FRD"}});
    const harness::RUNRES r = harness::RUNFILE(harness::PROGPATH("equimix"), d.DIR, "examples/ch4air-ph");
    const bt::DialogueRun dr = bt::parse_run(r.OUT);
    ASSERT_FALSE(dr.ts.empty());
    harness::WRITEFILE(d.DIR / "p.toml",
                       "species = \"COMB.FRD\"\n"
                       "phases = [[\"CH4\", \"O2\", \"N2\", \"CO2\", \"H2O\", \"CO\", \"H2\", \"OH\", \"H\", \"O\", \"NO\", "
                       "\"N\"], [\"C(gr)\"]]\n"
                       "[reactants]\nCH4 = { mols = 1.0, T = 298.15 }\nO2 = { mols = 2.0, T = 298.15 }\n"
                       "N2 = { mols = 7.52, T = 298.15 }\n"
                       "[[case]]\npair = \"PH\"\nP = 1.0\nH = \"reactants\"\nT_estimate = 2000.0\nsound = true\n");
    const bt::RunResult b = bt::eqbatch(d.DIR, "p.toml -o out.json --quiet");
    ASSERT_EQ(b.status, 0) << b.err;
    const json j = json::parse(harness::READFILE(d.DIR / "out.json"));
    const json& c = j["cases"][0];
    EXPECT_NEAR(c["T_K"].get<double>(), std::stod(dr.ts), 0.1);
    EXPECT_EQ(pe(c["H_J_per_kg"].get<double>(), 4), dr.H);
    EXPECT_EQ(f(c["c_m_per_s"].get<double>(), 1), dr.csound);
    // The reactants' enthalpy is that of the frozen run at 298.15 K: -2.5662E+05 J/kg.
    EXPECT_EQ(pe(j["problem"]["H_reactants_J_per_kg"].get<double>(), 4), "-2.5662E+05");
}

}  // namespace
