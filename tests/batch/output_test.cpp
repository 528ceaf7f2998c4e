// The outputs: the CSV as Python's csv (and pandas, where installed) reads it, the
// JSON by a parser, warnings in the message; sweeps warm and on several threads.
#include <charconv>
#include <cstring>
#include <limits>
#include <random>

#include "batch/output.h"
#include "batch/run.h"
#include "tests/batch/batch.h"

namespace {

using nlohmann::json;

const std::string sweep =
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
    harness::SCRATCH d({{"data/COMB.FRD"}});
    harness::WRITEFILE(d.DIR / "p.toml", sweep);
    const bt::RunResult r = bt::eqbatch(d.DIR, "p.toml -o out.csv --quiet");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string csv = harness::READFILE(d.DIR / "out.csv");
    const auto rows = bt::read_csv(csv);
    ASSERT_EQ(rows.size(), 1u + 27u + 2u);
    const std::vector<std::string> first = {
        "case", "pair", "status", "method", "message", "T_K", "P_Pa", "P_atm", "V_m3_per_kg", "U_J_per_kg",
        "H_J_per_kg", "S_J_per_kg_K", "M_g_per_mol", "cp_eq_J_per_kg_K", "cp_frozen_J_per_kg_K", "gamma_eq",
        "gamma_frozen", "c_m_per_s"};
    ASSERT_EQ(rows[0].size(), first.size() + 13);
    for (size_t k = 0; k < first.size(); ++k) EXPECT_EQ(rows[0][k], first[k]);
    EXPECT_EQ(rows[0][18], "x:CH4");
    EXPECT_EQ(rows[0][30], "x:C(gr)");
    // Every number with 10 significant digits; the sound speed only where asked.
    const std::regex ten(R"(-?\d\.\d{9}e[+-]\d\d)");
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), rows[0].size());
        EXPECT_EQ(rows[i][0], std::to_string(i));
        for (size_t k = 5; k < rows[i].size(); ++k) {
            if (k < 13 || k > 17 || i > 27) {
                EXPECT_TRUE(std::regex_match(rows[i][k], ten)) << i << " " << k << " " << rows[i][k];
            }
        }
        if (i <= 27) {
            EXPECT_EQ(rows[i][17], "");
        }
    }
    // P outer, T inner.
    EXPECT_EQ(rows[1][5], "1.000000000e+03");
    EXPECT_EQ(rows[2][5], "1.250000000e+03");
    EXPECT_EQ(rows[10][7], "1.000000000e+01");

    // Python's csv and float() take it as it is; pandas too, where it is installed.
    harness::WRITEFILE(d.DIR / "read.py",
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
    const bt::RunResult p = bt::shell(d.DIR, "/usr/bin/python3 read.py");
    EXPECT_EQ(p.status, 0) << p.out << p.err;
}

TEST(BatchOutput, JsonHoldsTheProblemAndEveryPhase)
{
    harness::SCRATCH d({{"data/COMB.FRD"}});
    harness::WRITEFILE(d.DIR / "p.toml", sweep);
    ASSERT_EQ(bt::eqbatch(d.DIR, "p.toml -o out.JSON --quiet").status, 0);
    const json j = json::parse(harness::READFILE(d.DIR / "out.JSON"));
    EXPECT_EQ(j["problem"]["species"], "COMB.FRD");
    EXPECT_EQ(j["problem"]["phases"][0][0], "CH4");
    EXPECT_EQ(j["problem"]["reactants"]["N2"]["mols"], 7.52);
    EXPECT_EQ(j["problem"]["case"][0]["T"].size(), 9u);
    EXPECT_EQ(j["problem"]["case"][1]["H"], "reactants");
    EXPECT_EQ(j["problem"]["units"]["P"], "atm");
    EXPECT_EQ(j["atoms"], json({"N", "O", "C", "H"}));
    ASSERT_EQ(j["cases"].size(), 29u);
    for (const json& c : j["cases"]) {
        for (const char* k : {"case", "pair", "status", "method", "message", "T_K", "P_Pa", "P_atm", "V_m3_per_kg",
                              "U_J_per_kg", "H_J_per_kg", "S_J_per_kg_K", "M_g_per_mol", "cp_eq_J_per_kg_K",
                              "cp_frozen_J_per_kg_K", "gamma_eq", "gamma_frozen", "c_m_per_s", "iterations",
                              "element_potentials", "phases"})
            EXPECT_TRUE(c.contains(k)) << k;
        ASSERT_EQ(c["phases"].size(), 2u);
        double xsum = 0.0, ysum = 0.0, mols = 0.0;
        for (const json& p : c["phases"]) {
            double xp = 0.0;
            for (const json& s : p["species"]) {
                xsum += s["x_mixture"].get<double>();
                ysum += s["mass_fraction"].get<double>();
                xp += s["x_phase"].get<double>();
                mols += s["mols"].get<double>();
            }
            if (p["mols"].get<double>() > 0.0) {
                EXPECT_NEAR(xp, 1.0, 1e-9);
            }
        }
        EXPECT_NEAR(xsum, 1.0, 1e-9);
        EXPECT_NEAR(ysum, 1.0, 1e-9);
        EXPECT_GT(mols, 0.0);
        EXPECT_GT(c["iterations"]["element_potential_passes"].get<int>(), 0);
        // Oxygen is independent in every case here.
        EXPECT_TRUE(c["element_potentials"]["O"].is_number());
    }
    // cp and gamma at the flame: the equilibrium cp exceeds the frozen one (the heat of
    // dissociation), both gammas between 1 and 1.4, and c^2 = gamma_s P V lies
    // between them.
    const json& f = j["cases"][27];
    EXPECT_GT(f["cp_eq_J_per_kg_K"].get<double>(), f["cp_frozen_J_per_kg_K"].get<double>());
    EXPECT_GT(f["cp_frozen_J_per_kg_K"].get<double>(), 1300.0);
    EXPECT_LT(f["cp_frozen_J_per_kg_K"].get<double>(), 1800.0);
    for (const char* g : {"gamma_eq", "gamma_frozen"}) {
        EXPECT_GT(f[g].get<double>(), 1.0);
        EXPECT_LT(f[g].get<double>(), 1.4);
    }
    const double c = f["c_m_per_s"].get<double>();
    const double gs = c * c / (f["P_Pa"].get<double>() * f["V_m3_per_kg"].get<double>());
    EXPECT_LT(gs, f["gamma_frozen"].get<double>());
    EXPECT_GT(gs, 1.1);
}

// The frozen values of an ideal gas of one species: cp from its table, cp/cv = gamma,
// c = sqrt(gamma R T / M), for argon 5/2 R/M and 5/3.
TEST(BatchOutput, FrozenArgonIsAnIdealMonatomicGas)
{
    harness::SCRATCH d({{"data/COMB.FRD"}});
    harness::WRITEFILE(d.DIR / "p.toml",
                       "species = \"COMB.FRD\"\nphases = [[\"Ar\"]]\n[reactants]\nAr = 1.0\n"
                       "[[case]]\npair = \"TP\"\nT = 1000.0\nP = 1.0\nsound = true\n");
    ASSERT_EQ(bt::eqbatch(d.DIR, "p.toml -o out.json --quiet").status, 0);
    const json c = json::parse(harness::READFILE(d.DIR / "out.json"))["cases"][0];
    const double r = 8314.46 / 39.948;  // J/(kg K)
    EXPECT_NEAR(c["cp_eq_J_per_kg_K"].get<double>() / (2.5 * r), 1.0, 2e-3);
    EXPECT_NEAR(c["cp_frozen_J_per_kg_K"].get<double>() / (2.5 * r), 1.0, 2e-3);
    EXPECT_NEAR(c["gamma_eq"].get<double>(), 5.0 / 3.0, 2e-3);
    EXPECT_NEAR(c["gamma_frozen"].get<double>(), 5.0 / 3.0, 2e-3);
    EXPECT_NEAR(c["c_m_per_s"].get<double>() / std::sqrt(5.0 / 3.0 * r * 1000.0), 1.0, 2e-3);
}

// The CSV's numbers: 10 significant digits, the bytes of the library's exact
// conversion for every double, over the values that test the rounding (halves at
// the eleventh digit, the ends of the decades, 9.9999999995 carrying into the
// exponent, powers of ten, the range's ends, subnormals, signed zeros) and millions
// of random ones: random bit patterns, and numbers of the CSV's kind (mol fractions
// down to 1e-300, values with few digits).
TEST(BatchOutput, NumbersAsTheExactConversionWritesThem)
{
    auto exact = [](double x) {
        char b[40];
        return std::string(b, std::to_chars(b, b + sizeof b, x, std::chars_format::scientific, 9).ptr);
    };
    auto fast = [](double x) {
        char b[40];
        return std::string(b, batch::put_sci10(b, x));
    };
    std::vector<double> v = {0.0, -0.0, 1.0, -1.0, 0.5, 1e-290, 1e290, 9.99e-291, 1.01e290, 1e-300, 1e300,
                             std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::max(), 2.223969768e+03, 101325.0, 1.00000000005,
                             1.00000000015, 1.00000000025, 9.9999999995, 9.99999999949999, 9.9999999995000001,
                             0.99999999995, 123456789.05, 1234567890.5, 2.5e-5, 0.125, 1.0 / 3.0, 2.0 / 3.0};
    for (int k = -300; k <= 300; ++k) {
        const double p = std::pow(10.0, k);
        for (double f : {1.0, 1.00000000005, 9.9999999995, 5.0000000005, 1.0000000001})
            for (double y : {f * p, std::nextafter(f * p, 0.0), std::nextafter(f * p, 1e308)}) {
                v.push_back(y);
                v.push_back(-y);
            }
    }
    std::mt19937_64 g(15);
    for (int i = 0; i < 3000000; ++i) {
        double x;
        if (i % 3 == 0) {
            const uint64_t u = g();
            std::memcpy(&x, &u, sizeof x);
            if (!std::isfinite(x)) continue;
        } else if (i % 3 == 1) {
            x = std::exp(std::uniform_real_distribution<double>(-690.0, 690.0)(g));
        } else {
            x = (double)(int64_t)(g() % 2000000000001ULL - 1000000000000LL) * std::pow(10.0, (int)(g() % 40) - 25);
        }
        v.push_back(x);
    }
    // Near halves at the eleventh digit, where the rounding is settled exactly: the
    // doubles nearest to numbers of 11 digits ending in 5 (as a sweep's round values
    // give them: 101325 Pa times a ratio), and their neighbours, over the exponents
    // of the exact comparison and beyond; exact halves (integers of 11 digits ending
    // in 5, and a 10-digit integer and a half), left to the library.
    for (int i = 0; i < 300000; ++i) {
        const uint64_t d = 1000000000u + g() % 9000000000u;
        const int e = (int)(g() % 80) - 40;
        char t[40];
        std::snprintf(t, sizeof t, "%llu5e%d", (unsigned long long)d, e);
        const double x = std::strtod(t, nullptr);
        for (double y : {x, std::nextafter(x, 0.0), std::nextafter(x, 1e308)}) {
            v.push_back(y);
            v.push_back(-y);
        }
    }
    for (int i = 0; i < 20000; ++i) {
        const uint64_t d = 1000000000u + g() % 9000000000u;
        v.push_back((double)(10 * d + 5));
        v.push_back((double)(10 * d + 5) * 1024.0);
        v.push_back((double)d + 0.5);
        v.push_back(-((double)d + 0.5) / 8.0);
    }
    for (double x : {101325.0 * 0.1 * std::pow(1.2, 1.0), 108410.65725, 0.18990721425000004, 7.5624084574999906e-17})
        v.push_back(x);
    int bad = 0;
    for (double x : v)
        if (fast(x) != exact(x) && ++bad <= 10) ADD_FAILURE() << exact(x) << " written " << fast(x);
    EXPECT_EQ(bad, 0);
}

// The texts of a row (method and message) as fields of the CSV: plain ones as they
// are, one with a comma, a quote, a line end or a carriage return quoted, its quotes
// doubled; every other byte (a high one included) plain.
TEST(BatchOutput, TextFieldsQuotedWhereTheyMustBe)
{
    batch::System sy;
    sy.base = std::make_unique<engine::STATE>();
    sy.base->NS = 1;
    struct Row {
        std::string method, message, fields;
    } rows[] = {
        {"specified", "", "specified,"},
        {"", "a; b: c\t(d) 'e'", ",a; b: c\t(d) 'e'"},
        {"fresh estimate", "caf\xc3\xa9 \x7f\x01", "fresh estimate,caf\xc3\xa9 \x7f\x01"},
        {"specified", "one, two", "specified,\"one, two\""},
        {"specified", "say \"x\"", "specified,\"say \"\"x\"\"\""},
        {"specified", "line\nbreak", "specified,\"line\nbreak\""},
        {"specified", "cr\rhere", "specified,\"cr\rhere\""},
        {"a,b", "\"", "\"a,b\",\"\"\"\""},
    };
    for (const Row& t : rows) {
        batch::CaseIn c;
        c.index = 7;
        batch::Result r;
        r.method = t.method;
        r.message = t.message;
        std::string out;
        batch::csv_rows(out, sy, &c, &r, 1);
        EXPECT_EQ(out, "7,TP,failed," + t.fields + ",,,,,,,,,,,,,,\n") << t.message;
    }
}

// Warnings of extrapolated data go into the message of their case, never between rows.
TEST(BatchOutput, ExtrapolationWarningsInTheMessage)
{
    harness::SCRATCH d({{"data/IONAIR.FRD"}});
    harness::WRITEFILE(d.DIR / "p.toml",
                       "species = \"IONAIR.FRD\"\nphases = [[\"*\"]]\n[atoms]\nN = 1.56\nO = 0.42\nAr = 0.01\ne- = 0.0\n"
                       "[[case]]\npair = \"TP\"\nT = [250.0, 3000.0]\nP = 1.0\n");
    ASSERT_EQ(bt::eqbatch(d.DIR, "p.toml -o out.csv --quiet").status, 0);
    const auto rows = bt::read_csv(harness::READFILE(d.DIR / "out.csv"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[1][4].find("WARNING! the thermochemical data for N2+ are extrapolated below 298 K; "), std::string::npos) << rows[1][4];
    EXPECT_EQ(rows[2][4], "");
}

// Warm sweeps reach the states of cold ones (to the engine's tolerances), and the
// chains shared among threads give the same bytes as one thread.
TEST(BatchOutput, WarmSweepsAndThreads)
{
    harness::SCRATCH d({{"data/COMB.FRD"}});
    std::string cold = "warm = false\n" + sweep;
    harness::WRITEFILE(d.DIR / "warm.toml", sweep);
    harness::WRITEFILE(d.DIR / "cold.toml", cold);
    ASSERT_EQ(bt::eqbatch(d.DIR, "warm.toml -o w1.csv --quiet").status, 0);
    ASSERT_EQ(bt::eqbatch(d.DIR, "cold.toml -o c1.csv --quiet").status, 0);
    ASSERT_EQ(bt::eqbatch(d.DIR, "warm.toml -o w4.csv --quiet --jobs 4").status, 0);
    ASSERT_EQ(bt::eqbatch(d.DIR, "warm.toml -o w3.json --quiet --jobs 3").status, 0);
    ASSERT_EQ(bt::eqbatch(d.DIR, "warm.toml -o w1.json --quiet").status, 0);
    EXPECT_EQ(harness::READFILE(d.DIR / "w1.csv"), harness::READFILE(d.DIR / "w4.csv"));
    EXPECT_EQ(harness::READFILE(d.DIR / "w1.json"), harness::READFILE(d.DIR / "w3.json"));
    const auto w = bt::read_csv(harness::READFILE(d.DIR / "w1.csv"));
    const auto c = bt::read_csv(harness::READFILE(d.DIR / "c1.csv"));
    ASSERT_EQ(w.size(), c.size());
    for (size_t i = 1; i < w.size(); ++i) {
        EXPECT_NEAR(std::stod(w[i][5]), std::stod(c[i][5]), 0.02);                     // T
        EXPECT_NEAR(std::stod(w[i][10]) / std::stod(c[i][10]), 1.0, 1e-5);             // H
        for (size_t k = 18; k < w[i].size(); ++k) EXPECT_NEAR(std::stod(w[i][k]), std::stod(c[i][k]), 1e-6);
    }
}

// The warm starts over the 40 x 40 (T,P) set of methane-air on 18 gases (T in
// steps of 50 K inside P in steps of 20 %): every case reaches the state of its
// cold solution to the engine's tolerances, the chains on 4 threads give the same
// bytes as on one, and the starts carried along the chain take fewer element-
// potential passes than the fresh estimates (2.5 a case against 4.1; a restart from
// the last case as it is took 5.1).
TEST(BatchOutput, WarmSweepOfTheFortyByFortySetAsCold)
{
    harness::SCRATCH d({{"data/COMB.FRD"}});
    std::string p = "species = \"COMB.FRD\"\nphases = [[\"N2\", \"O2\", \"C2H2\", \"CO2\", \"H2O\", \"CO\", \"H2\", "
                    "\"OH\", \"H\", \"O\", \"NO\", \"N\", \"HO2\", \"NO2\", \"N2O\", \"H2O2\", \"HCO\", \"CH4\"]]\n"
                    "[reactants]\nCH4 = 1.0\nO2 = 2.0\nN2 = 7.52\n[[case]]\npair = \"TP\"\n"
                    "T = { from = 1000.0, to = 2950.0, step = 50.0 }\nP = [";
    for (int i = 0; i < 40; ++i) p += (i ? ", " : "") + std::to_string(0.1 * std::pow(1.2, i));
    p += "]\n";
    harness::WRITEFILE(d.DIR / "warm.toml", p);
    harness::WRITEFILE(d.DIR / "cold.toml", "warm = false\n" + p);
    ASSERT_EQ(bt::eqbatch(d.DIR, "warm.toml -o w.json --quiet").status, 0);
    ASSERT_EQ(bt::eqbatch(d.DIR, "cold.toml -o c.json --quiet").status, 0);
    ASSERT_EQ(bt::eqbatch(d.DIR, "warm.toml -o w1.csv --quiet").status, 0);
    ASSERT_EQ(bt::eqbatch(d.DIR, "warm.toml -o w4.csv --quiet --jobs 4").status, 0);
    EXPECT_EQ(harness::READFILE(d.DIR / "w1.csv"), harness::READFILE(d.DIR / "w4.csv"));
    const json w = json::parse(harness::READFILE(d.DIR / "w.json"))["cases"];
    const json c = json::parse(harness::READFILE(d.DIR / "c.json"))["cases"];
    ASSERT_EQ(w.size(), 1600u);
    ASSERT_EQ(c.size(), 1600u);
    int pw = 0, pc = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        ASSERT_EQ(w[i]["status"], "ok") << i;
        EXPECT_EQ(w[i]["method"], "specified") << i;
        EXPECT_EQ(w[i]["T_K"].get<double>(), c[i]["T_K"].get<double>()) << i;
        // (H passes through 0 near 2300 K: to 1e-8 of its scale, 1e6 J/kg.)
        EXPECT_NEAR(w[i]["H_J_per_kg"].get<double>(), c[i]["H_J_per_kg"].get<double>(), 0.01) << i;
        EXPECT_NEAR(w[i]["M_g_per_mol"].get<double>() / c[i]["M_g_per_mol"].get<double>(), 1.0, 1e-9) << i;
        const json& ws = w[i]["phases"][0]["species"];
        const json& cs = c[i]["phases"][0]["species"];
        ASSERT_EQ(ws.size(), 18u);
        for (size_t j = 0; j < ws.size(); ++j) {
            const double xw = ws[j]["x_mixture"].get<double>(), xc = cs[j]["x_mixture"].get<double>();
            EXPECT_NEAR(xw, xc, 1e-9 + 1e-7 * xc) << i << " " << ws[j]["name"];
        }
        pw += w[i]["iterations"]["element_potential_passes"].get<int>();
        pc += c[i]["iterations"]["element_potential_passes"].get<int>();
    }
    EXPECT_LT(pw, 27 * 1600 / 10) << pw;
    EXPECT_LT(pw, pc) << pw << " " << pc;
}

// A long chain is solved in pieces of CHAIN_MAX cases, each from a fresh estimate at
// its first case: 1200 temperatures at one pressure give the same bytes on any number
// of threads, and the first case of each piece is the cold run's to the last bit
// (its JSON the same), where the warm cases differ from the cold ones in the last
// digits.
TEST(BatchOutput, LongChainsInPiecesStartedFresh)
{
    ASSERT_EQ(batch::CHAIN_MAX, 500u);
    harness::SCRATCH d({{"data/COMB.FRD"}});
    const std::string head = sweep.substr(0, sweep.find("[[case]]"));
    const std::string tp = "[[case]]\npair = \"TP\"\nT = { from = 1000.0, to = 2199.0, step = 1.0 }\nP = 2.0\n";
    harness::WRITEFILE(d.DIR / "warm.toml", head + tp);
    harness::WRITEFILE(d.DIR / "cold.toml", "warm = false\n" + head + tp);
    ASSERT_EQ(bt::eqbatch(d.DIR, "warm.toml -o w1.csv --quiet").status, 0);
    ASSERT_EQ(bt::eqbatch(d.DIR, "warm.toml -o w3.csv --quiet --jobs 3").status, 0);
    EXPECT_EQ(harness::READFILE(d.DIR / "w1.csv"), harness::READFILE(d.DIR / "w3.csv"));
    ASSERT_EQ(bt::eqbatch(d.DIR, "warm.toml -o w.json --quiet --jobs 2").status, 0);
    ASSERT_EQ(bt::eqbatch(d.DIR, "cold.toml -o c.json --quiet").status, 0);
    const json w = json::parse(harness::READFILE(d.DIR / "w.json"))["cases"];
    const json c = json::parse(harness::READFILE(d.DIR / "c.json"))["cases"];
    ASSERT_EQ(w.size(), 1200u);
    ASSERT_EQ(c.size(), 1200u);
    int same = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        if (i % 500 == 0)
            EXPECT_EQ(w[i], c[i]) << i;
        else
            same += w[i] == c[i];
    }
    EXPECT_LT(same, 50);
}

// The CSV is written while the chains are solved, each chain's rows as soon as the
// chains before it are done: with a failed case among chains of unequal length, any
// number of threads gives the same bytes, the same exit status and the same count of
// failures, and the rows carry the values of the JSON (written from the results kept
// to the end) to the CSV's digits.
TEST(BatchOutput, CsvWrittenWhileSolvedAsFromTheKeptResults)
{
    harness::SCRATCH d({{"data/COMB.FRD"}});
    harness::WRITEFILE(d.DIR / "p.toml", sweep + "[[case]]\npair = \"PV\"\nP = 1.0\nV = 1.0e-6\nT_estimate = 1000.0\n"
                                                  "[[case]]\npair = \"TP\"\nT = 2500.0\nP = [0.5, 2.0, 20.0]\n");
    const bt::RunResult one = bt::eqbatch(d.DIR, "p.toml -o j1.csv");
    ASSERT_EQ(one.status, 1) << one.err;
    EXPECT_EQ(one.err, "eqbatch: 33 cases, 1 failed; written to j1.csv\n");
    for (const char* jobs : {"2", "4", "9"}) {
        const std::string out = std::string("j") + jobs + ".csv";
        const bt::RunResult r = bt::eqbatch(d.DIR, "p.toml -o " + out + " --jobs " + jobs);
        EXPECT_EQ(r.status, 1) << jobs;
        EXPECT_EQ(r.err, "eqbatch: 33 cases, 1 failed; written to " + out + "\n") << jobs;
        EXPECT_EQ(harness::READFILE(d.DIR / out), harness::READFILE(d.DIR / "j1.csv")) << jobs;
    }
    ASSERT_EQ(bt::eqbatch(d.DIR, "p.toml -o j.json --quiet --jobs 4").status, 1);
    const auto rows = bt::read_csv(harness::READFILE(d.DIR / "j1.csv"));
    const json js = json::parse(harness::READFILE(d.DIR / "j.json"));
    ASSERT_EQ(rows.size(), 1u + js["cases"].size());
    ASSERT_EQ(rows.size(), 34u);
    for (size_t i = 1; i < rows.size(); ++i) {
        const json& c = js["cases"][i - 1];
        EXPECT_EQ(rows[i][0], std::to_string(c["case"].get<int>()));
        EXPECT_EQ(rows[i][2], c["status"].get<std::string>()) << i;
        EXPECT_EQ(rows[i][4], c["message"].get<std::string>()) << i;
        if (c["status"] != "ok") continue;
        EXPECT_NEAR(std::stod(rows[i][5]) / c["T_K"].get<double>(), 1.0, 1e-9) << i;
        EXPECT_NEAR(std::stod(rows[i][10]) / c["H_J_per_kg"].get<double>(), 1.0, 1e-9) << i;
    }
    EXPECT_EQ(rows[31][2], "ok");
    EXPECT_EQ(rows[30][2], "failed");
}

// The progress bar of a long sweep goes to standard error only when that is a
// terminal: a file or a pipe gets none of it (no carriage returns between notes), a
// terminal gets the bar ending at the number of cases; --quiet silences it.
TEST(BatchOutput, ProgressBarOnlyOnATerminal)
{
    harness::SCRATCH d({{"data/HYDOX.DAT"}});
    harness::WRITEFILE(d.DIR / "p.toml", "species = \"HYDOX.DAT\"\nphases = [[\"*\"]]\n[reactants]\nH2 = 2.0\nO2 = 1.0\n"
                                         "[[case]]\npair = \"TP\"\nT = { from = 1000.0, to = 3950.0, step = 50.0 }\n"
                                         "P = [1.0, 2.0, 5.0, 10.0, 20.0]\n");
    const bt::RunResult r = bt::eqbatch(d.DIR, "p.toml -o out.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "eqbatch: 300 cases, 0 failed; written to out.csv\n");
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) to give a terminal";
    // script(1) runs the program on a pseudo-terminal; its stdout and stderr both go there.
    auto onterm = [&](const std::string& args) {
        return bt::shell(d.DIR, "script -qec \"" + harness::PROGPATH("eqbatch") + " " + args + "\" /dev/null").out;
    };
    const std::string t = onterm("p.toml -o tty.csv");
    EXPECT_NE(t.find("] 300/300"), std::string::npos) << t;
    EXPECT_NE(t.find('\r'), std::string::npos);
    const std::string q = onterm("p.toml -o quiet.csv --quiet");
    EXPECT_EQ(q.find("300/300"), std::string::npos) << q;
    EXPECT_EQ(harness::READFILE(d.DIR / "tty.csv"), harness::READFILE(d.DIR / "out.csv"));
}

}  // namespace
