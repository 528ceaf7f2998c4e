// Hard cases: the adiabatic flames of aluminium and oxygen, where the state iteration
// cycles across the vaporisation of alumina, found by the fallbacks and checked
// against NASA CEA (peer/peer.ref, made by peer/make_peer.py).
#include <fstream>
#include <map>

#include "tests/batch/batch.h"

namespace {

using nlohmann::json;

struct PEER {
    std::string TAG;
    double AL = 0, O2 = 0, P = 0, T = 0;
    std::map<std::string, double> X;
};

std::vector<PEER> READPEER()
{
    std::ifstream F(harness::SRCPATH("tests/batch/peer/peer.ref"));
    std::vector<PEER> V;
    std::string W;
    while (F >> W) {
        if (W == "#") {
            std::getline(F, W);
        } else if (W == "CASE") {
            V.emplace_back();
            F >> V.back().TAG >> V.back().AL >> V.back().O2 >> V.back().P >> V.back().T;
        } else if (W == "X") {
            std::string N;
            double X;
            F >> N >> X;
            V.back().X[N] = X;
        }
    }
    return V;
}

std::string ALOX(double AL, double O2, const std::string& CASES)
{
    char B[400];
    std::snprintf(B, sizeof B,
                  "species = \"ALOX.FRD\"\n"
                  "phases = [[\"*\"], [\"AL(cr)\"], [\"AL(L)\"], [\"AL2O3(a)\"], [\"AL2O3(L)\"]]\n"
                  "[reactants]\n\"AL(cr)\" = { mols = %.10g, T = 298.15 }\nO2 = { mols = %.10g, T = 298.15 }\n",
                  AL, O2);
    return B + CASES;
}

TEST(HardCases, AluminiumOxygenFlamesAgainstTheirPeer)
{
    const std::vector<PEER> PEERS = READPEER();
    ASSERT_EQ(PEERS.size(), 4u);
    harness::SCRATCH D({{"data/ALOX.FRD"}});
    for (const PEER& PR : PEERS) {
        for (const char* EST : {"3000.0", "4000.0"}) {
            SCOPED_TRACE(PR.TAG + " from " + EST);
            harness::WRITEFILE(D.DIR / "p.toml",
                               ALOX(PR.AL, PR.O2,
                                    std::string("[[case]]\npair = \"PH\"\nP = 1.0\nH = \"reactants\"\nwarm = false\n") +
                                        "T_estimate = " + EST + "\n"));
            const bt::BRES R = bt::EQBATCH(D.DIR, "p.toml -o out.json --quiet");
            ASSERT_EQ(R.STATUS, 0) << R.ERR;
            const json C = json::parse(harness::READFILE(D.DIR / "out.json"))["cases"][0];
            ASSERT_EQ(C["status"], "ok") << C["message"];
            EXPECT_NEAR(C["T_K"].get<double>(), PR.T, 0.02);
            // Whatever way it was found, the state is the specified one; the mol fractions
            // agree to the differences of the two programs' data (the amount of liquid, which
            // follows the heat of vaporisation, to 1.4E-4 of itself).
            EXPECT_NEAR(C["H_J_per_kg"].get<double>(), 0.0, 0.01);
            for (const json& PH : C["phases"])
                for (const json& S : PH["species"])
                    EXPECT_NEAR(S["x_mixture"].get<double>(), PR.X.at(S["name"]),
                                2e-5 + 2e-4 * PR.X.at(S["name"])) << S["name"];
        }
    }
    // The stoichiometric flame is not found by the specified iteration: the search
    // finds liquid alumina and its vapour at the one temperature where both coexist.
    harness::WRITEFILE(D.DIR / "p.toml", ALOX(2.0, 1.5, "[[case]]\npair = \"PH\"\nP = 1.0\nH = \"reactants\"\n"
                                                         "T_estimate = 3000.0\nsound = true\n"));
    ASSERT_EQ(bt::EQBATCH(D.DIR, "p.toml -o out.json --quiet").STATUS, 0);
    const json C = json::parse(harness::READFILE(D.DIR / "out.json"))["cases"][0];
    EXPECT_EQ(C["method"], "search");
    EXPECT_GT(C["phases"][0]["mols"].get<double>(), 0.0);
    EXPECT_GT(C["phases"][4]["mols"].get<double>(), 0.0);
    // No sound speed where the two phases coexist at one temperature; said so.
    EXPECT_TRUE(C["c_m_per_s"].is_null());
    EXPECT_NE(C["message"].get<std::string>().find("no sound speed"), std::string::npos);
}

// A sweep across the vaporisation: at (T,P), and at (P,H) over pressures, every
// case solved, those the specified iteration misses by a fallback.
TEST(HardCases, SweepsAcrossTheVaporisationOfAlumina)
{
    harness::SCRATCH D({{"data/ALOX.FRD"}});
    harness::WRITEFILE(D.DIR / "p.toml",
                       ALOX(2.0, 1.5,
                            "[[case]]\npair = \"TP\"\nT = { from = 3000.0, to = 4500.0, step = 100.0 }\nP = 1.0\n"
                            "[[case]]\npair = \"PH\"\nP = [0.5, 1.0, 2.0]\nH = \"reactants\"\nT_estimate = 3500.0\n"));
    const bt::BRES R = bt::EQBATCH(D.DIR, "p.toml -o out.csv --quiet");
    ASSERT_EQ(R.STATUS, 0) << R.ERR;
    const auto ROWS = bt::READCSV(harness::READFILE(D.DIR / "out.csv"));
    ASSERT_EQ(ROWS.size(), 1u + 16u + 3u);
    int FALLBACK = 0;
    double HLAST = -1e300;
    for (size_t I = 1; I <= 16; ++I) {
        EXPECT_EQ(ROWS[I][2], "ok") << I;
        FALLBACK += ROWS[I][3] != "specified";
        const double H = std::stod(ROWS[I][10]);
        EXPECT_GT(H, HLAST);  // H rises with T, by a leap across the vaporisation
        HLAST = H;
    }
    EXPECT_GT(FALLBACK, 0);
    double TLAST = 0.0;
    for (size_t I = 17; I <= 19; ++I) {
        EXPECT_EQ(ROWS[I][2], "ok") << I;
        const double T = std::stod(ROWS[I][5]);
        EXPECT_GT(T, TLAST);  // the boiling point rises with the pressure
        TLAST = T;
    }
}

}  // namespace
