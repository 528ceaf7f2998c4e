// The outputs: the CSV as Python's csv (and pandas, where installed) reads it, the
// JSON by a parser, warnings in the message; sweeps warm and on several threads.
#include "tests/batch/batch.h"

namespace {

using nlohmann::json;

const std::string SWEEP =
    "species = \"COMB.FRD\"\n"
    "phases = [[\"CH4\", \"O2\", \"N2\", \"CO2\", \"H2O\", \"CO\", \"H2\", \"OH\", \"H\", \"O\", \"NO\", \"N\"], "
    "[\"C(gr)\"]]\n"
    "[reactants]\n"
    "CH4 = { mols = 1.0, T = 298.15 }\n"
    "O2 = { mols = 2.0, T = 298.15 }\n"
    "N2 = { mols = 7.52, T = 298.15 }\n"
    "[[case]]\n"
    "pair = \"TP\"\n"
    "T = { from = 1000.0, to = 3000.0, step = 250.0 }\n"
    "P = [1.0, 10.0, 100.0]\n"
    "[[case]]\n"
    "pair = \"PH\"\n"
    "P = [1.0, 5.0]\n"
    "H = \"reactants\"\n"
    "T_estimate = 2000.0\n"
    "sound = true\n";

TEST(BatchOutput, CsvAsPythonReadsIt)
{
    harness::SCRATCH D({{"data/COMB.FRD"}});
    harness::WRITEFILE(D.DIR / "p.toml", SWEEP);
    const bt::BRES R = bt::EQBATCH(D.DIR, "p.toml -o out.csv --quiet");
    ASSERT_EQ(R.STATUS, 0) << R.ERR;
    const std::string CSV = harness::READFILE(D.DIR / "out.csv");
    const auto ROWS = bt::READCSV(CSV);
    ASSERT_EQ(ROWS.size(), 1u + 27u + 2u);
    const std::vector<std::string> FIRST = {
        "case", "pair", "status", "method", "message", "T_K", "P_Pa", "P_atm", "V_m3_per_kg", "U_J_per_kg",
        "H_J_per_kg", "S_J_per_kg_K", "M_g_per_mol", "cp_eq_J_per_kg_K", "cp_frozen_J_per_kg_K", "gamma_eq",
        "gamma_frozen", "c_m_per_s"};
    ASSERT_EQ(ROWS[0].size(), FIRST.size() + 13);
    for (size_t K = 0; K < FIRST.size(); ++K) EXPECT_EQ(ROWS[0][K], FIRST[K]);
    EXPECT_EQ(ROWS[0][18], "x:CH4");
    EXPECT_EQ(ROWS[0][30], "x:C(gr)");
    // Every number with 10 significant digits; the sound speed only where asked.
    const std::regex TEN(R"(-?\d\.\d{9}e[+-]\d\d)");
    for (size_t I = 1; I < ROWS.size(); ++I) {
        ASSERT_EQ(ROWS[I].size(), ROWS[0].size());
        EXPECT_EQ(ROWS[I][0], std::to_string(I));
        for (size_t K = 5; K < ROWS[I].size(); ++K) {
            if (K < 13 || K > 17 || I > 27) {
                EXPECT_TRUE(std::regex_match(ROWS[I][K], TEN)) << I << " " << K << " " << ROWS[I][K];
            }
        }
        if (I <= 27) {
            EXPECT_EQ(ROWS[I][17], "");
        }
    }
    // P outer, T inner.
    EXPECT_EQ(ROWS[1][5], "1.000000000e+03");
    EXPECT_EQ(ROWS[2][5], "1.250000000e+03");
    EXPECT_EQ(ROWS[10][7], "1.000000000e+01");

    // Python's csv and float() take it as it is; pandas too, where it is installed.
    harness::WRITEFILE(D.DIR / "read.py",
                       "import csv, sys\n"
                       "rows = list(csv.DictReader(open('out.csv', newline='')))\n"
                       "assert len(rows) == 29, len(rows)\n"
                       "for r in rows:\n"
                       "    assert r['status'] == 'ok'\n"
                       "    t = float(r['T_K']); x = sum(float(v) for k, v in r.items() if k.startswith('x:'))\n"
                       "    assert abs(x - 1.0) < 1e-9, x\n"
                       "assert float(rows[-1]['c_m_per_s']) > 800.0\n"
                       "try:\n"
                       "    import pandas\n"
                       "except ImportError:\n"
                       "    print('no pandas'); sys.exit(0)\n"
                       "f = pandas.read_csv('out.csv')\n"
                       "assert f.shape == (29, 31), f.shape\n"
                       "assert f['T_K'].dtype.kind == 'f'\n"
                       "print('pandas')\n");
    const bt::BRES P = bt::SHELL(D.DIR, "/usr/bin/python3 read.py");
    EXPECT_EQ(P.STATUS, 0) << P.OUT << P.ERR;
}

TEST(BatchOutput, JsonHoldsTheProblemAndEveryPhase)
{
    harness::SCRATCH D({{"data/COMB.FRD"}});
    harness::WRITEFILE(D.DIR / "p.toml", SWEEP);
    ASSERT_EQ(bt::EQBATCH(D.DIR, "p.toml -o out.JSON --quiet").STATUS, 0);
    const json J = json::parse(harness::READFILE(D.DIR / "out.JSON"));
    EXPECT_EQ(J["problem"]["species"], "COMB.FRD");
    EXPECT_EQ(J["problem"]["phases"][0][0], "CH4");
    EXPECT_EQ(J["problem"]["reactants"]["N2"]["mols"], 7.52);
    EXPECT_EQ(J["problem"]["case"][0]["T"].size(), 9u);
    EXPECT_EQ(J["problem"]["case"][1]["H"], "reactants");
    EXPECT_EQ(J["problem"]["units"]["P"], "atm");
    EXPECT_EQ(J["atoms"], json({"N", "O", "C", "H"}));
    ASSERT_EQ(J["cases"].size(), 29u);
    for (const json& C : J["cases"]) {
        for (const char* K : {"case", "pair", "status", "method", "message", "T_K", "P_Pa", "P_atm", "V_m3_per_kg",
                              "U_J_per_kg", "H_J_per_kg", "S_J_per_kg_K", "M_g_per_mol", "cp_eq_J_per_kg_K",
                              "cp_frozen_J_per_kg_K", "gamma_eq", "gamma_frozen", "c_m_per_s", "iterations",
                              "element_potentials", "phases"})
            EXPECT_TRUE(C.contains(K)) << K;
        ASSERT_EQ(C["phases"].size(), 2u);
        double XSUM = 0.0, YSUM = 0.0, MOLS = 0.0;
        for (const json& P : C["phases"]) {
            double XP = 0.0;
            for (const json& S : P["species"]) {
                XSUM += S["x_mixture"].get<double>();
                YSUM += S["mass_fraction"].get<double>();
                XP += S["x_phase"].get<double>();
                MOLS += S["mols"].get<double>();
            }
            if (P["mols"].get<double>() > 0.0) {
                EXPECT_NEAR(XP, 1.0, 1e-9);
            }
        }
        EXPECT_NEAR(XSUM, 1.0, 1e-9);
        EXPECT_NEAR(YSUM, 1.0, 1e-9);
        EXPECT_GT(MOLS, 0.0);
        EXPECT_GT(C["iterations"]["element_potential_passes"].get<int>(), 0);
        // Oxygen is independent in every case here.
        EXPECT_TRUE(C["element_potentials"]["O"].is_number());
    }
    // cp and gamma at the flame: the equilibrium cp exceeds the frozen one (the heat of
    // dissociation), both gammas between 1 and 1.4, and c^2 = gamma_s P V lies
    // between them.
    const json& F = J["cases"][27];
    EXPECT_GT(F["cp_eq_J_per_kg_K"].get<double>(), F["cp_frozen_J_per_kg_K"].get<double>());
    EXPECT_GT(F["cp_frozen_J_per_kg_K"].get<double>(), 1300.0);
    EXPECT_LT(F["cp_frozen_J_per_kg_K"].get<double>(), 1800.0);
    for (const char* G : {"gamma_eq", "gamma_frozen"}) {
        EXPECT_GT(F[G].get<double>(), 1.0);
        EXPECT_LT(F[G].get<double>(), 1.4);
    }
    const double C = F["c_m_per_s"].get<double>();
    const double GS = C * C / (F["P_Pa"].get<double>() * F["V_m3_per_kg"].get<double>());
    EXPECT_LT(GS, F["gamma_frozen"].get<double>());
    EXPECT_GT(GS, 1.1);
}

// The frozen values of an ideal gas of one species: cp from its table, cp/cv = gamma,
// c = sqrt(gamma R T / M), for argon 5/2 R/M and 5/3.
TEST(BatchOutput, FrozenArgonIsAnIdealMonatomicGas)
{
    harness::SCRATCH D({{"data/COMB.FRD"}});
    harness::WRITEFILE(D.DIR / "p.toml",
                       "species = \"COMB.FRD\"\nphases = [[\"Ar\"]]\n[reactants]\nAr = 1.0\n"
                       "[[case]]\npair = \"TP\"\nT = 1000.0\nP = 1.0\nsound = true\n");
    ASSERT_EQ(bt::EQBATCH(D.DIR, "p.toml -o out.json --quiet").STATUS, 0);
    const json C = json::parse(harness::READFILE(D.DIR / "out.json"))["cases"][0];
    const double R = 8314.46 / 39.948;  // J/(kg K)
    EXPECT_NEAR(C["cp_eq_J_per_kg_K"].get<double>() / (2.5 * R), 1.0, 2e-3);
    EXPECT_NEAR(C["cp_frozen_J_per_kg_K"].get<double>() / (2.5 * R), 1.0, 2e-3);
    EXPECT_NEAR(C["gamma_eq"].get<double>(), 5.0 / 3.0, 2e-3);
    EXPECT_NEAR(C["gamma_frozen"].get<double>(), 5.0 / 3.0, 2e-3);
    EXPECT_NEAR(C["c_m_per_s"].get<double>() / std::sqrt(5.0 / 3.0 * R * 1000.0), 1.0, 2e-3);
}

// Warnings of extrapolated data go into the message of their case, never between rows.
TEST(BatchOutput, ExtrapolationWarningsInTheMessage)
{
    harness::SCRATCH D({{"data/IONAIR.FRD"}});
    harness::WRITEFILE(D.DIR / "p.toml",
                       "species = \"IONAIR.FRD\"\nphases = [[\"*\"]]\n[atoms]\nN = 1.56\nO = 0.42\nAr = 0.01\ne- = 0.0\n"
                       "[[case]]\npair = \"TP\"\nT = [250.0, 3000.0]\nP = 1.0\n");
    ASSERT_EQ(bt::EQBATCH(D.DIR, "p.toml -o out.csv --quiet").STATUS, 0);
    const auto ROWS = bt::READCSV(harness::READFILE(D.DIR / "out.csv"));
    ASSERT_EQ(ROWS.size(), 3u);
    EXPECT_NE(ROWS[1][4].find("WARNING! the thermochemical data for N2+ are extrapolated below 298 K; "), std::string::npos) << ROWS[1][4];
    EXPECT_EQ(ROWS[2][4], "");
}

// Warm sweeps reach the states of cold ones (to the engine's tolerances), and the
// chains shared among threads give the same bytes as one thread.
TEST(BatchOutput, WarmSweepsAndThreads)
{
    harness::SCRATCH D({{"data/COMB.FRD"}});
    std::string COLD = "warm = false\n" + SWEEP;
    harness::WRITEFILE(D.DIR / "warm.toml", SWEEP);
    harness::WRITEFILE(D.DIR / "cold.toml", COLD);
    ASSERT_EQ(bt::EQBATCH(D.DIR, "warm.toml -o w1.csv --quiet").STATUS, 0);
    ASSERT_EQ(bt::EQBATCH(D.DIR, "cold.toml -o c1.csv --quiet").STATUS, 0);
    ASSERT_EQ(bt::EQBATCH(D.DIR, "warm.toml -o w4.csv --quiet --jobs 4").STATUS, 0);
    ASSERT_EQ(bt::EQBATCH(D.DIR, "warm.toml -o w3.json --quiet --jobs 3").STATUS, 0);
    ASSERT_EQ(bt::EQBATCH(D.DIR, "warm.toml -o w1.json --quiet").STATUS, 0);
    EXPECT_EQ(harness::READFILE(D.DIR / "w1.csv"), harness::READFILE(D.DIR / "w4.csv"));
    EXPECT_EQ(harness::READFILE(D.DIR / "w1.json"), harness::READFILE(D.DIR / "w3.json"));
    const auto W = bt::READCSV(harness::READFILE(D.DIR / "w1.csv"));
    const auto C = bt::READCSV(harness::READFILE(D.DIR / "c1.csv"));
    ASSERT_EQ(W.size(), C.size());
    for (size_t I = 1; I < W.size(); ++I) {
        EXPECT_NEAR(std::stod(W[I][5]), std::stod(C[I][5]), 0.02);                     // T
        EXPECT_NEAR(std::stod(W[I][10]) / std::stod(C[I][10]), 1.0, 1e-5);             // H
        for (size_t K = 18; K < W[I].size(); ++K) EXPECT_NEAR(std::stod(W[I][K]), std::stod(C[I][K]), 1e-6);
    }
}

}  // namespace
