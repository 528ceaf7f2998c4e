// Typed species: a species of the file entered again by hand, as a [[typed]] table of
// its own grid values, gives the state the file gives; faults of a [[typed]] table.
#include "tests/batch/batch.h"

#include <algorithm>

#include "batch/problem.h"
#include "batch/setup.h"
#include "common/units.h"

namespace {

using nlohmann::json;

const char* const react = "[reactants]\nH2 = 2.0\nO2 = 1.0\n"
                          "[[case]]\npair = \"TP\"\nT = [500.0, 2500.0, 3500.0, 5000.0]\nP = [0.1, 10.0]\n"
                          "[[case]]\npair = \"PH\"\nP = 1.0\nH = -2.0e6\n";

TEST(TypedSpecies, AFileSpeciesTypedAgainGivesTheSameStates)
{
    harness::SCRATCH d({{"data/HYDOX.DAT"}});
    harness::WRITEFILE(d.DIR / "file.toml", std::string("species = \"HYDOX.DAT\"\nphases = [[\"*\"]]\n") + react);
    // The loaded tables of H2O, as the species file gives them.
    batch::Problem pb = batch::read_problem((d.DIR / "file.toml").string());
    const batch::System sy = batch::build_system(pb);
    const thermo::FILETAB& f = *sy.ft;
    int k = 0;
    std::string gases;
    for (int j = 1; j <= f.FNS; ++j) {
        const std::string n = f.FSNAME(j).trimmed();
        if (n == "H2O") k = j;
        else if (f.FDENS(j) == 0.0f) gases += "\"" + n + "\", ";
    }
    ASSERT_GT(k, 0);
    char b[200];
    std::string table;
    for (int l = 1; l <= species::NGRID; ++l) {
        const double t = l == 1 ? 200.0 : l == 2 ? 298.15 : 100.0 * l;
        std::snprintf(b, sizeof b, "%s[%.17g, %.17g, %.17g]", l == 1 ? "" : ", ", t, f.FDH(k, l) * common::JKCAL,
                      f.FS0(k, l) * common::JCAL);
        table += b;
    }
    std::snprintf(b, sizeof b, "M = %.9g\nhf = %.17g\n", f.FWMOL(k), f.FHFOR(k) * common::JKCAL);
    harness::WRITEFILE(d.DIR / "typed.toml", "species = \"HYDOX.DAT\"\nphases = [[" + gases + "\"H2OT\"]]\n" +
                                                 "[[typed]]\nname = \"H2OT\"\n" + b +
                                                 "atoms = { H = 2, O = 1 }\ntable = [" + table + "]\n" + react);
    ASSERT_EQ(bt::eqbatch(d.DIR, "file.toml -o file.csv --quiet").status, 0);
    const bt::RunResult r = bt::eqbatch(d.DIR, "typed.toml -o typed.csv --quiet");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto a = bt::read_csv(harness::READFILE(d.DIR / "file.csv"));
    const auto t = bt::read_csv(harness::READFILE(d.DIR / "typed.csv"));
    ASSERT_EQ(a.size(), 10u);
    ASSERT_EQ(t.size(), a.size());
    auto col = [](const std::vector<std::string>& head, const std::string& name) {
        return (size_t)(std::find(head.begin(), head.end(), name) - head.begin());
    };
    const size_t xa = col(a[0], "x:H2O"), xt = col(t[0], "x:H2OT");
    ASSERT_LT(xa, a[0].size());
    ASSERT_LT(xt, t[0].size());
    for (size_t i = 1; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t[i][2], "ok");
        EXPECT_EQ(t[i][4], a[i][4]);  // the same warnings
        // The same sums in another order of the species: equal to rounding.
        for (size_t c = 5; c <= 12; ++c) EXPECT_NEAR(std::stod(t[i][c]) / std::stod(a[i][c]), 1.0, 1e-9) << a[0][c];
        EXPECT_NEAR(std::stod(t[i][xt]), std::stod(a[i][xa]), 1e-9);
    }
}

// A single point: the same values at every temperature (a constant enthalpy above
// 298.15 K and entropy), so that an inert typed gas of one species is a gas whose
// enthalpy is hf + dH at any T.
TEST(TypedSpecies, OnePointGivesConstantValues)
{
    harness::SCRATCH d({{"data/HYDOX.DAT"}});
    harness::WRITEFILE(d.DIR / "p.toml",
                       "species = \"HYDOX.DAT\"\nphases = [[\"Q\"]]\n"
                       "[[typed]]\nname = \"Q\"\nM = 10.0\nhf = 1000.0\natoms = { Xe = 1 }\ntable = [[1000.0, 500.0, 100.0]]\n"
                       "[atoms]\nXe = 1.0\n[[case]]\npair = \"TP\"\nT = [300.0, 2000.0]\nP = 1.0\n");
    const bt::RunResult r = bt::eqbatch(d.DIR, "p.toml -o out.json --quiet");
    ASSERT_EQ(r.status, 0) << r.err;
    const json c = json::parse(harness::READFILE(d.DIR / "out.json"))["cases"];
    for (int i = 0; i < 2; ++i) {
        // hf and the table are kept in single precision, as a species file keeps them.
        EXPECT_NEAR(c[i]["H_J_per_kg"].get<double>() / (1500.0 / 10.0e-3), 1.0, 1e-6);
        EXPECT_NEAR(c[i]["S_J_per_kg_K"].get<double>() / (100.0 / 10.0e-3), 1.0, 1e-6);
    }
}

}  // namespace
