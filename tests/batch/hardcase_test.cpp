// Hard cases: the adiabatic flames of aluminium and oxygen, where the state iteration
// cycles across the vaporisation of alumina, found by the fallbacks and checked
// against NASA CEA (peer/peer.ref, made by peer/make_peer.py).
#include <fstream>
#include <map>

#include "tests/batch/batch.h"

namespace {

using nlohmann::json;

struct PeerCase {
    std::string tag;
    double al = 0, o2 = 0, P = 0, T = 0;
    std::map<std::string, double> X;
};

// The state of the stoichiometric flame from its V with U or S, by the peer.
struct PeerState {
    std::string tag;
    double V = 0, U = 0, S = 0, T = 0, Patm = 0;
};

std::vector<PeerCase> read_peer(std::vector<PeerState>* states = nullptr)
{
    std::ifstream f(harness::SRCPATH("tests/batch/peer/peer.ref"));
    std::vector<PeerCase> v;
    std::string w;
    while (f >> w) {
        if (w == "#") {
            std::getline(f, w);
        } else if (w == "VSTATE") {
            PeerState p;
            f >> p.tag >> p.V >> p.U >> p.S >> p.T >> p.Patm;
            if (states) states->push_back(p);
        } else if (w == "CASE") {
            v.emplace_back();
            f >> v.back().tag >> v.back().al >> v.back().o2 >> v.back().P >> v.back().T;
        } else if (w == "X") {
            std::string n;
            double x;
            f >> n >> x;
            v.back().X[n] = x;
        }
    }
    return v;
}

std::string alox(double al, double o2, const std::string& cases)
{
    char b[400];
    std::snprintf(b, sizeof b,
                  "species = \"ALOX.FRD\"\n"
                  "phases = [[\"*\"], [\"AL(cr)\"], [\"AL(L)\"], [\"AL2O3(a)\"], [\"AL2O3(L)\"]]\n"
                  "[reactants]\n\"AL(cr)\" = { mols = %.10g, T = 298.15 }\nO2 = { mols = %.10g, T = 298.15 }\n",
                  al, o2);
    return b + cases;
}

TEST(HardCases, AluminiumOxygenFlamesAgainstTheirPeer)
{
    const std::vector<PeerCase> peers = read_peer();
    ASSERT_EQ(peers.size(), 4u);
    harness::SCRATCH d({{"data/ALOX.FRD"}});
    for (const PeerCase& pr : peers) {
        for (const char* est : {"3000.0", "4000.0"}) {
            SCOPED_TRACE(pr.tag + " from " + est);
            harness::WRITEFILE(d.DIR / "p.toml",
                               alox(pr.al, pr.o2,
                                    std::string("[[case]]\npair = \"PH\"\nP = 1.0\nH = \"reactants\"\nwarm = false\n") +
                                        "T_estimate = " + est + "\n"));
            const bt::RunResult r = bt::eqbatch(d.DIR, "p.toml -o out.json --quiet");
            ASSERT_EQ(r.status, 0) << r.err;
            const json c = json::parse(harness::READFILE(d.DIR / "out.json"))["cases"][0];
            ASSERT_EQ(c["status"], "ok") << c["message"];
            EXPECT_NEAR(c["T_K"].get<double>(), pr.T, 0.02);
            // Whatever way it was found, the state is the specified one; the mol fractions
            // agree to the differences of the two programs' data (the amount of liquid, which
            // follows the heat of vaporisation, to 1.4E-4 of itself).
            EXPECT_NEAR(c["H_J_per_kg"].get<double>(), 0.0, 0.01);
            for (const json& ph : c["phases"])
                for (const json& s : ph["species"])
                    EXPECT_NEAR(s["x_mixture"].get<double>(), pr.X.at(s["name"]),
                                2e-5 + 2e-4 * pr.X.at(s["name"])) << s["name"];
        }
    }
    // The stoichiometric flame is not found by the specified iteration: the search's
    // bracket holds a leap of H, and the two-phase system finds liquid alumina and its
    // vapour at the one temperature where both coexist.
    harness::WRITEFILE(d.DIR / "p.toml", alox(2.0, 1.5, "[[case]]\npair = \"PH\"\nP = 1.0\nH = \"reactants\"\n"
                                                         "T_estimate = 3000.0\nsound = true\n"));
    ASSERT_EQ(bt::eqbatch(d.DIR, "p.toml -o out.json --quiet").status, 0);
    const json c = json::parse(harness::READFILE(d.DIR / "out.json"))["cases"][0];
    EXPECT_EQ(c["method"], "two-phase");
    EXPECT_GT(c["phases"][0]["mols"].get<double>(), 0.0);
    EXPECT_GT(c["phases"][4]["mols"].get<double>(), 0.0);
    // No sound speed where the two phases coexist at one temperature; said so.
    EXPECT_TRUE(c["c_m_per_s"].is_null());
    EXPECT_NE(c["message"].get<std::string>().find("no sound speed"), std::string::npos);
}

// The pairs of V at the state of the stoichiometric flame (P,H at 1 atm): the flame's
// V with its U, H or S.  At any T the volume leaps at the boiling pressure of liquid
// alumina, so no search on P at fixed T reaches the state; the two-phase system with
// T and P free finds it, from estimates of 300 to 6000 K and 0.001 to 100 atm (the
// corners and the middle), at
// the flame's own T and P, holding gas and liquid alumina; the V,U and V,S states
// agree with the peer's (CEA's problems uv and sv; it has none for V with H).
TEST(HardCases, PairsOfVolumeAtTheAluminaFlame)
{
    std::vector<PeerState> peers;
    read_peer(&peers);
    ASSERT_EQ(peers.size(), 2u);
    harness::SCRATCH d({{"data/ALOX.FRD"}});
    harness::WRITEFILE(d.DIR / "ph.toml", alox(2.0, 1.5, "[[case]]\npair = \"PH\"\nP = 1.0\nH = \"reactants\"\n"
                                                          "T_estimate = 3000.0\n"));
    ASSERT_EQ(bt::eqbatch(d.DIR, "ph.toml -o ph.json --quiet").status, 0);
    const json fl = json::parse(harness::READFILE(d.DIR / "ph.json"))["cases"][0];
    ASSERT_EQ(fl["status"], "ok");
    const double tf = fl["T_K"], pf = fl["P_Pa"];
    // The peer's V, U and S are the flame's, as its CSV prints them.
    for (const PeerState& p : peers) {
        EXPECT_NEAR(p.V / fl["V_m3_per_kg"].get<double>(), 1.0, 1e-9);
        EXPECT_NEAR(p.U, fl["U_J_per_kg"].get<double>(), 1e-3);
        EXPECT_NEAR(p.S, fl["S_J_per_kg_K"].get<double>(), 1e-5);
    }
    struct Pair {
        const char* pair;
        const char* y;   // the second variable's key, and its column in the results
        double ys;
        const PeerState* peer;
    };
    char hs[32];
    std::snprintf(hs, sizeof hs, "%.9e", fl["H_J_per_kg"].get<double>());
    const Pair pairs[] = {{"VU", "U", peers[0].U, &peers[0]},
                          {"VH", "H", std::stod(hs), nullptr},
                          {"VS", "S", peers[1].S, &peers[1]}};
    std::string cases;
    std::vector<const Pair*> of;
    for (const Pair& p : pairs)
        // The corners of the estimates and their middle.
        for (const auto& [te, pe] : {std::pair{"300.0", "0.001"}, std::pair{"300.0", "100.0"}, std::pair{"3968.0", "1.0"},
                                     std::pair{"6000.0", "0.001"}, std::pair{"6000.0", "100.0"}}) {
            char b[300];
            std::snprintf(b, sizeof b,
                          "[[case]]\npair = \"%s\"\nV = %.10g\n%s = %.10g\nT_estimate = %s\nP_estimate = %s\n"
                          "warm = false\n",
                          p.pair, peers[0].V, p.y, p.ys, te, pe);
            cases += b;
            of.push_back(&p);
        }
    harness::WRITEFILE(d.DIR / "v.toml", alox(2.0, 1.5, cases));
    const bt::RunResult r = bt::eqbatch(d.DIR, "v.toml -o v.json --quiet --jobs 3");
    ASSERT_EQ(r.status, 0) << r.err;
    const json v = json::parse(harness::READFILE(d.DIR / "v.json"))["cases"];
    ASSERT_EQ(v.size(), 15u);
    ASSERT_EQ(v.size(), of.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const json& c = v[i];
        SCOPED_TRACE(std::string(of[i]->pair) + " case " + std::to_string(i + 1));
        ASSERT_EQ(c["status"], "ok") << c["message"];
        EXPECT_EQ(c["method"], "two-phase");
        // The flame's T and P to the state iteration's tolerances (0.01 K, 1.0E-4 P).
        EXPECT_NEAR(c["T_K"].get<double>(), tf, 0.01);
        EXPECT_NEAR(c["P_Pa"].get<double>() / pf, 1.0, 1e-4);
        // The computed values of the state (the specified two are put in place) are
        // the flame's: its H of the reactants, its U and S.
        EXPECT_NEAR(c["H_J_per_kg"].get<double>(), fl["H_J_per_kg"].get<double>(), 1.0);
        EXPECT_NEAR(c["U_J_per_kg"].get<double>(), fl["U_J_per_kg"].get<double>(), 1.0);
        EXPECT_NEAR(c["S_J_per_kg_K"].get<double>(), fl["S_J_per_kg_K"].get<double>(), 1e-3);
        // Gas and liquid alumina, in the flame's amounts.
        for (size_t m : {0u, 4u}) {
            EXPECT_GT(c["phases"][m]["mols"].get<double>(), 0.0);
            EXPECT_NEAR(c["phases"][m]["mols"].get<double>() / fl["phases"][m]["mols"].get<double>(), 1.0, 1e-6);
        }
        // The peer's T and P from the same V with U or S: within 0.02 K (its (P,H)
        // flame is 0.009 K below this program's) and 2E-5 of P.
        if (of[i]->peer) {
            EXPECT_NEAR(c["T_K"].get<double>(), of[i]->peer->T, 0.02);
            EXPECT_NEAR(c["P_atm"].get<double>() / of[i]->peer->Patm, 1.0, 2e-5);
        }
    }
}

// Pairs of V where the specified iteration, the restart and the continuation all
// fail, and the nested search (on T, each trial T a search on P for the volume)
// finds the state: ionised air at 4000 K and 10 atm from estimates of 1000 K and
// 1 atm, water vapour at 3000 K and 1 atm from 300 K and 1 atm.  Each at the (T,P)
// state its V, U, H, S came from, to the state iteration's tolerances.
TEST(HardCases, NestedSearchFindsPairsOfVolume)
{
    struct System {
        const char* file;
        const char* head;
        const char* T;
        const char* P;
        const char* te;
    };
    const System systems[] = {
        {"data/IONAIR.FRD",
         "species = \"IONAIR.FRD\"\nphases = [[\"*\"]]\nwarm = false\n[reactants]\nN2 = 0.7808\nO2 = 0.2095\n"
         "Ar = 0.0093\n",
         "4000.0", "10.0", "1000.0"},
        {"data/WATER.FRD",
         "species = \"WATER.FRD\"\nphases = [[\"H2O\", \"H2\", \"O2\", \"OH\", \"H\", \"O\"], [\"H2O(L)\"], "
         "[\"H2O(cr)\"]]\nwarm = false\n[reactants]\nH2O = 1.0\n",
         "3000.0", "1.0", "300.0"},
    };
    for (const System& sys : systems) {
        SCOPED_TRACE(sys.file);
        harness::SCRATCH d({{sys.file}});
        harness::WRITEFILE(d.DIR / "tp.toml", std::string(sys.head) + "[[case]]\npair = \"TP\"\nT = " + sys.T +
                                                  "\nP = " + sys.P + "\n");
        ASSERT_EQ(bt::eqbatch(d.DIR, "tp.toml -o tp.csv --quiet").status, 0);
        const auto tp = bt::read_csv(harness::READFILE(d.DIR / "tp.csv"));
        std::string cases;
        for (const char* pair : {"VU", "VH", "VS"}) {
            const int k = pair[1] == 'U' ? 9 : pair[1] == 'H' ? 10 : 11;
            cases += std::string("[[case]]\npair = \"") + pair + "\"\nV = " + tp[1][8] + "\n" + pair[1] + " = " +
                     tp[1][k] + "\nT_estimate = " + sys.te + "\nP_estimate = 1.0\n";
        }
        harness::WRITEFILE(d.DIR / "v.toml", sys.head + cases);
        const bt::RunResult r = bt::eqbatch(d.DIR, "v.toml -o v.csv --quiet");
        ASSERT_EQ(r.status, 0) << r.err;
        const auto v = bt::read_csv(harness::READFILE(d.DIR / "v.csv"));
        ASSERT_EQ(v.size(), 4u);
        for (size_t i = 1; i < v.size(); ++i) {
            SCOPED_TRACE(v[i][1]);
            EXPECT_EQ(v[i][2], "ok") << v[i][4];
            EXPECT_EQ(v[i][3], "search");
            EXPECT_NEAR(std::stod(v[i][5]), std::stod(tp[1][5]), 0.01);
            EXPECT_NEAR(std::stod(v[i][6]) / std::stod(tp[1][6]), 1.0, 1e-4);
        }
    }
}

// A sweep across the vaporisation: at (T,P), and at (P,H) over pressures, every
// case solved, those the specified iteration misses by a fallback.
TEST(HardCases, SweepsAcrossTheVaporisationOfAlumina)
{
    harness::SCRATCH d({{"data/ALOX.FRD"}});
    harness::WRITEFILE(d.DIR / "p.toml",
                       alox(2.0, 1.5,
                            "[[case]]\npair = \"TP\"\nT = { from = 3000.0, to = 4500.0, step = 100.0 }\nP = 1.0\n"
                            "[[case]]\npair = \"PH\"\nP = [0.5, 1.0, 2.0]\nH = \"reactants\"\nT_estimate = 3500.0\n"));
    const bt::RunResult r = bt::eqbatch(d.DIR, "p.toml -o out.csv --quiet");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = bt::read_csv(harness::READFILE(d.DIR / "out.csv"));
    ASSERT_EQ(rows.size(), 1u + 16u + 3u);
    int fallback = 0;
    double hlast = -1e300;
    for (size_t i = 1; i <= 16; ++i) {
        EXPECT_EQ(rows[i][2], "ok") << i;
        fallback += rows[i][3] != "specified";
        const double h = std::stod(rows[i][10]);
        EXPECT_GT(h, hlast);  // H rises with T, by a leap across the vaporisation
        hlast = h;
    }
    EXPECT_GT(fallback, 0);
    double tlast = 0.0;
    for (size_t i = 17; i <= 19; ++i) {
        EXPECT_EQ(rows[i][2], "ok") << i;
        const double t = std::stod(rows[i][5]);
        EXPECT_GT(t, tlast);  // the boiling point rises with the pressure
        tlast = t;
    }
}

// The pairs of V (T and P both free) from far estimates: the state of a (T,P) case of
// methane-air at 2500 K and 10 atm found again from its V with its U, H or S, from
// estimates of 300 to 5000 K and 0.001 to 1000 atm, every case solved (by the
// specified iteration or a fallback) to the same T and P.
TEST(HardCases, PairsOfVolumeFromFarEstimates)
{
    harness::SCRATCH d({{"data/COMB.FRD"}});
    const std::string head = "species = \"COMB.FRD\"\n"
                             "phases = [[\"CH4\", \"O2\", \"N2\", \"CO2\", \"H2O\", \"CO\", \"H2\", \"OH\", \"H\", \"O\", "
                             "\"NO\", \"N\"], [\"C(gr)\"]]\nwarm = false\n[reactants]\nCH4 = 1.0\nO2 = 2.0\nN2 = 7.52\n";
    harness::WRITEFILE(d.DIR / "tp.toml", head + "[[case]]\npair = \"TP\"\nT = 2500.0\nP = 10.0\n");
    ASSERT_EQ(bt::eqbatch(d.DIR, "tp.toml -o tp.csv --quiet").status, 0);
    const auto tp = bt::read_csv(harness::READFILE(d.DIR / "tp.csv"));
    std::string cases;
    int n = 0;
    for (const char* pair : {"VU", "VH", "VS"})
        for (const char* te : {"300.0", "1000.0", "5000.0"})
            for (const char* pe : {"0.001", "1.0", "1000.0"}) {
                const int k = pair[1] == 'U' ? 9 : pair[1] == 'H' ? 10 : 11;
                cases += std::string("[[case]]\npair = \"") + pair + "\"\nV = " + tp[1][8] + "\n" + pair[1] + " = " +
                         tp[1][k] + "\nT_estimate = " + te + "\nP_estimate = " + pe + "\n";
                ++n;
            }
    harness::WRITEFILE(d.DIR / "v.toml", head + cases);
    const bt::RunResult r = bt::eqbatch(d.DIR, "v.toml -o v.csv --quiet");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto v = bt::read_csv(harness::READFILE(d.DIR / "v.csv"));
    ASSERT_EQ(v.size(), 1u + n);
    int fallback = 0;
    for (size_t i = 1; i < v.size(); ++i) {
        SCOPED_TRACE(v[i][1] + " case " + v[i][0]);
        EXPECT_EQ(v[i][2], "ok");
        fallback += v[i][3] != "specified";
        EXPECT_NEAR(std::stod(v[i][5]), 2500.0, 0.01);
        EXPECT_NEAR(std::stod(v[i][6]) / std::stod(tp[1][6]), 1.0, 1e-5);
    }
    EXPECT_GT(fallback, 0);  // some estimates are beyond the specified iteration
}

}  // namespace

namespace {

// The cases of the fallbacks against NASA CEA (peer/fallback.ref, made by
// peer/make_peer.py): per tag the peer's T and mol fractions in the whole mixture.
struct PeerState2 {
    double T = 0, Patm = 0;
    std::map<std::string, double> X;
};

std::map<std::string, PeerState2> read_fallback_peer()
{
    std::ifstream f(harness::SRCPATH("tests/batch/peer/fallback.ref"));
    std::map<std::string, PeerState2> v;
    std::string w, tag;
    while (f >> w) {
        if (w == "#") {
            std::getline(f, w);
        } else if (w == "CASE") {
            std::string problem, p, value;
            f >> tag >> problem >> p >> value >> v[tag].T;
        } else if (w == "PATM") {
            f >> v[tag].Patm;
        } else if (w == "X") {
            std::string n;
            double x;
            f >> n >> x;
            v[tag].X[n] = x;
        }
    }
    return v;
}

// Cases where the specified iteration and the fallbacks before them failed and NASA
// CEA converges, each found by a fallback to the peer's state:
//   water vapour from 298.15 K at constant P and H: it condenses in part, liquid and
//   vapour at the boiling point, where the two-phase system meets rows of H and O
//   proportional to every digit (the gas is H2O with H2 and O2 at 1E-30): solved by
//   the step that leaves the combination the trace species alone decide as it is;
//   the stoichiometric aluminium-oxygen flame at pressures other than 1 atm, whose
//   search evaluates many temperatures that do not settle beside the vaporisation
//   before it brackets the leap: the states at the bracket's ends are kept for the
//   two-phase system however many trials there were;
//   a search whose estimate lies in a band of temperatures where no equilibrium at
//   given T and P settles (stoichiometric Al/O2 below 4300 K, where the gas almost
//   vanishes; water at 37 atm and 3600-4040 K, where the liquid extrapolated beyond
//   its 600 K data condenses again): the search steps over the band, and where some
//   of its shortened trials settle and the widening only creeps (from 570 K or
//   1233 K), a second search steps over it at once;
//   the (V,U) state of stoichiometric Al/O2 5 K above the boiling line of alumina:
//   the nested search finds it, and the state iteration's test at the root, whose
//   forward difference in P falls beyond the boiling line where no equilibrium at
//   that T and P settles, takes the backward difference there.
// The deviations from the peer are the data's: the boiling point of water on the
// liquid's 100 K table 0.23 K below CEA's (0.07 K at 10 atm), the entropy of the
// aluminium oxides' gas at 5220 K, 0.25 K; the mol fractions to 2E-3.
TEST(HardCases, FallbacksWherePeerConverges)
{
    const std::map<std::string, PeerState2> peer = read_fallback_peer();
    ASSERT_EQ(peer.size(), 13u);
    harness::SCRATCH d({{"data/ALOX.FRD"}, {"data/WATER.FRD"}});
    const std::string water = "species = \"WATER.FRD\"\n"
                              "phases = [[\"H2O\", \"H2\", \"O2\", \"OH\", \"H\", \"O\"], [\"H2O(L)\"], [\"H2O(cr)\"]]\n"
                              "[reactants]\nH2O = { mols = 1.0, T = 298.15 }\n";
    struct Case {
        const char* tag;
        std::string text;    // the problem's head (species, phases, reactants)
        const char* tab;     // the [[case]] table
        const char* method;  // the fallback that finds it
        double dt;           // the deviation of T allowed
    };
    const char* stoich = "[[case]]\npair = \"PH\"\nH = \"reactants\"\nT_estimate = 3421.0\nwarm = false\nP = ";
    const Case cases[] = {
        {"WBOIL-0.1", water, "[[case]]\npair = \"PH\"\nP = 0.1\nH = \"reactants\"\nT_estimate = 400.0\n", "two-phase",
         0.3},
        {"WBOIL-1", water, "[[case]]\npair = \"PH\"\nP = 1.0\nH = \"reactants\"\nT_estimate = 400.0\n", "two-phase",
         0.3},
        {"WBOIL-10", water, "[[case]]\npair = \"PH\"\nP = 10.0\nH = \"reactants\"\nT_estimate = 400.0\n", "two-phase",
         0.1},
        {"ALP-0.0865", alox(2.0, 1.5, ""), "0.0865\n", "two-phase", 0.03},
        {"ALP-0.12", alox(2.0, 1.5, ""), "0.12\n", "two-phase", 0.03},
        {"ALP-0.3", alox(2.0, 1.5, ""), "0.3\n", "two-phase", 0.03},
        {"ALP-1.79", alox(2.0, 1.5, ""), "1.79\n", "two-phase", 0.03},
        {"ALP-3.5", alox(2.0, 1.5, ""), "3.5\n", "two-phase", 0.03},
        {"ALPS", alox(2.0, 1.5, ""), "[[case]]\npair = \"PS\"\nP = 0.01280326342\nS = 12964.67595\n"
                                            "T_estimate = 787.6448547\n",
         "search", 0.3},
        {"WBAND", water, "[[case]]\npair = \"PH\"\nP = 37.3\nH = -2.045e6\nT_estimate = 3800.0\n", "search", 0.02},
        {"ALVU", alox(2.0, 1.5, ""),
         "[[case]]\npair = \"VU\"\nV = 11.63509677\nU = 6459837.76\nT_estimate = 2783.29859\n"
         "P_estimate = 0.004984352679\n",
         "search", 0.02},
        {"ALVU", alox(2.0, 1.5, ""),
         "[[case]]\npair = \"VU\"\nV = 11.63509677\nU = 6459837.76\nT_estimate = 3900.0\nP_estimate = 0.8\n",
         "search", 0.02},
        {"ALPH", alox(2.0, 1.5, ""),
         "[[case]]\npair = \"PH\"\nP = 0.01103491787\nH = 18693074.78\nT_estimate = 570.4198589\n", "search", 0.02},
        {"ALP-5.65", alox(2.0, 1.5, ""),
         "[[case]]\npair = \"PH\"\nP = 5.648537228\nH = \"reactants\"\nT_estimate = 1232.737049\n", "two-phase",
         0.05},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tag);
        const std::string tab = std::string(k.tab).find("[[case]]") == 0 ? k.tab : stoich + std::string(k.tab);
        harness::WRITEFILE(d.DIR / "p.toml", k.text + tab);
        const bt::RunResult r = bt::eqbatch(d.DIR, "p.toml -o out.json --quiet");
        ASSERT_EQ(r.status, 0) << r.err;
        const json c = json::parse(harness::READFILE(d.DIR / "out.json"))["cases"][0];
        ASSERT_EQ(c["status"], "ok") << c["message"];
        EXPECT_EQ(c["method"], k.method);
        const PeerState2& pr = peer.at(k.tag);
        EXPECT_NEAR(c["T_K"].get<double>(), pr.T, k.dt);
        EXPECT_NEAR(c["P_atm"].get<double>() / pr.Patm, 1.0, 1e-4);
        EXPECT_EQ(c["message"].get<std::string>().find("extrapolated"), std::string::npos);
        for (const json& ph : c["phases"])
            for (const json& s : ph["species"])
                EXPECT_NEAR(s["x_mixture"].get<double>(), pr.X.at(s["name"]), 2e-3) << s["name"];
    }
    // The same flames along warm sweeps of P: every case solved, each at its peer's T.
    harness::WRITEFILE(d.DIR / "w.toml", water + "[[case]]\npair = \"PH\"\nP = [0.1, 1.0, 10.0]\nH = \"reactants\"\n"
                                                 "T_estimate = 400.0\n");
    harness::WRITEFILE(d.DIR / "a.toml",
                       alox(2.0, 1.5, "[[case]]\npair = \"PH\"\nP = [0.0865, 0.12, 0.3, 1.79, 3.5]\nH = \"reactants\"\n"
                                      "T_estimate = 3421.0\n"));
    for (const auto& [file, tags] : {std::pair{"w", std::vector<std::string>{"WBOIL-0.1", "WBOIL-1", "WBOIL-10"}},
                                     std::pair{"a", std::vector<std::string>{"ALP-0.0865", "ALP-0.12", "ALP-0.3",
                                                                             "ALP-1.79", "ALP-3.5"}}}) {
        const bt::RunResult r = bt::eqbatch(d.DIR, std::string(file) + ".toml -o out.csv --quiet");
        ASSERT_EQ(r.status, 0) << r.err;
        const auto rows = bt::read_csv(harness::READFILE(d.DIR / "out.csv"));
        ASSERT_EQ(rows.size(), 1 + tags.size());
        for (size_t i = 0; i < tags.size(); ++i) {
            SCOPED_TRACE(tags[i] + " in a sweep");
            EXPECT_EQ(rows[i + 1][2], "ok") << rows[i + 1][4];
            EXPECT_NEAR(std::stod(rows[i + 1][5]), peer.at(tags[i]).T, file[0] == 'w' ? 0.3 : 0.03);
        }
    }
}

}  // namespace
