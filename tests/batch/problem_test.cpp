// Problem files: each kind of fault named with its file, line and column and what
// was expected, exit status 2 and nothing written; the exit statuses of a run; units.
#include "tests/batch/batch.h"

namespace {

using nlohmann::json;

const std::string good =
    "species = \"HYDOX.DAT\"\n"   // 1
    "phases = [[\"*\"]]\n"        // 2
    "[reactants]\n"               // 3
    "H2 = 2.0\n"                  // 4
    "O2 = 1.0\n"                  // 5
    "[[case]]\n"                  // 6
    "pair = \"TP\"\n"             // 7
    "T = 3000.0\n"                // 8
    "P = 1.0\n";                  // 9

// Changes the first occurrence only. An absent `a` fails the test but does not stop it: the text
// comes back unaltered, so a change to `good` that breaks a case shows up here by the fragment it
// looked for.
std::string replace(std::string s, const std::string& a, const std::string& b)
{
    const size_t k = s.find(a);
    EXPECT_NE(k, std::string::npos) << a;
    // The guard is needed because std::string::replace throws std::out_of_range when given npos as
    // the position.
    if (k != std::string::npos) s.replace(k, a.size(), b);
    return s;
}

// A [[typed]] table after the case (lines 10-15).
std::string typed(const std::string& name, const std::string& atoms, const std::string& points)
{
    return "[[typed]]\nname = \"" + name + "\"\nM = 2.0\nhf = 0.0\natoms = " + atoms + "\ntable = [" + points + "]\n";
}

// `text` owns its string because the cases build it from temporaries, while `what` and `expect`
// point to literals. `expect` may stop early, as "8:" does for the syntax fault, where neither the
// column nor the wording is tested.
struct BadFile {
    const char* what;
    std::string text;
    const char* expect;  // the message after "eqbatch: p.toml:"
};

// Each case departs from a working problem in one respect, runs the program on it and looks for
// the position and the start of the message on the error stream.
TEST(ProblemFile, EachFaultNamesLineColumnAndWhatWasExpected)
{
    // A fault of a value is placed at the value and a fault of a key at the key: "T = 6000.5"
    // gives 8:5, "Q = 1.0" gives 9:1. A key that is absent has no place of its own, so its table
    // or the top of the file is named, as 6:1 for a case without P. In P = [1.0, 0.0] the position
    // is that of the list, column 5, not of the zero at column 11. Replacements by "#" or by
    // nothing leave the line break, so later lines keep their numbers.
    const BadFile cases[] = {
        {"TOML syntax", replace(good, "T = 3000.0", "T = 3000.0.0"), "8:"},
        {"unknown key", replace(good, "P = 1.0", "Q = 1.0"), "9:1: unknown key 'Q' in a [[case]] of pair TP"},
        {"key of another pair", replace(good, "P = 1.0", "P = 1.0\nT_estimate = 300.0"),
         "10:1: unknown key 'T_estimate'"},
        {"no species", replace(good, "species = \"HYDOX.DAT\"", "#"), "1:1: expected the key 'species'"},
        {"species file missing", replace(good, "HYDOX.DAT", "NONE.DAT"), "1:11: expected an existing species file"},
        {"pair", replace(good, "\"TP\"", "\"TQ\""), "7:8: expected the pair as one of TP TV"},
        {"missing value of the pair", replace(good, "P = 1.0", ""), "6:1: expected the key 'P'"},
        {"T out of range", replace(good, "T = 3000.0", "T = 6000.5"), "8:5: expected T in the range 200-6000 K"},
        {"P not positive", replace(good, "P = 1.0", "P = [1.0, 0.0]"), "9:5: expected a positive value"},
        {"string for a number", replace(good, "P = 1.0", "P = \"one\""), "9:5: expected P as a number"},
        {"range step", replace(good, "T = 3000.0", "T = { from = 3000.0, to = 2000.0, step = 100.0 }"),
         "8:42: expected a step that leads from 'from' to 'to'"},
        {"range key", replace(good, "T = 3000.0", "T = { from = 3000.0, to = 2000.0 }"), "8:5: expected the key 'step'"},
        {"mols", replace(good, "O2 = 1.0", "O2 = -1.0"), "5:6: expected mols greater than zero"},
        {"T and h", replace(good, "O2 = 1.0", "O2 = { mols = 1.0, T = 300.0, h = 0.0 }"),
         "5:35: expected either T or h for reactant O2"},
        {"reactant not in the file", replace(good, "O2 = 1.0", "O2 = 1.0\nCH4 = 1.0"), "6:1: reactant CH4 is not in HYDOX.DAT"},
        {"species not in the file", replace(good, "[[\"*\"]]", "[[\"H2\", \"XX\"]]"),
         "2:18: expected a species of HYDOX.DAT; 'XX' is not in it"},
        {"reactants lack an atom", replace(good, "O2 = 1.0\n", ""), "4:1: the reactants must include O atoms"},
        {"H of the reactants without T", replace(good, "pair = \"TP\"\nT = 3000.0", "pair = \"PH\"\nH = \"reactants\""),
         "6:1: H = \"reactants\" needs the T"},
        {"both reactants and atoms", good + "[atoms]\nH = 1.0\n", "10:1: expected either [reactants] or [atoms]"},
        {"no case", good.substr(0, good.find("[[case]]")), "1:1: expected at least one [[case]]"},
        {"atoms incomplete",
         replace(good, "[reactants]\nH2 = 2.0\nO2 = 1.0\n", "[atoms]\nH = 2.0\n"), "3:1: expected the mols of O atoms in [atoms]"},
        {"frozen without reactants",
         replace(replace(good, "[reactants]\nH2 = 2.0\nO2 = 1.0\n", "[atoms]\nH = 2.0\nO = 1.0\n"), "P = 1.0",
                 "P = 1.0\nfrozen = true"),
         "10:10: expected [reactants] for a frozen case"},
        {"unit", replace(good, "[reactants]", "[units]\nP = \"torr\"\n[reactants]"), "4:5: expected the unit of P as one of"},
        {"typed: unknown key", good + "[[typed]]\nname = \"XT\"\nM = 2.0\nQ = 1\n",
         "13:1: unknown key 'Q' in a [[typed]] species"},
        {"typed: no table", good + "[[typed]]\nname = \"XT\"\nM = 2.0\nhf = 0.0\natoms = { H = 2 }\n",
         "11:8: expected the key 'table' of typed species XT"},
        {"typed: name of the file", good + typed("H2", "{ H = 2 }", "[300.0, 0.0, 30.0]"),
         "11:8: typed species H2 is already a species of HYDOX.DAT"},
        {"typed: atom count", good + typed("XT", "{ H = 1.5 }", "[300.0, 0.0, 30.0]"),
         "14:15: expected the count of H atoms as a whole number other than zero"},
        {"typed: T not increasing", good + typed("XT", "{ H = 2 }", "[300.0, 0.0, 30.0], [300.0, 1.0, 31.0]"),
         "15:31: expected the temperatures of the table increasing"},
        {"typed: a point of two values", good + typed("XT", "{ H = 2 }", "[300.0, 0.0]"),
         "15:10: expected a point [T, dH, S]"},
        {"typed: entropy", good + typed("XT", "{ H = 2 }", "[300.0, 0.0, 0.0]"),
         "15:23: expected an entropy greater than zero"},
        {"typed: no grid temperature", good + typed("XT", "{ H = 2 }", "[350.0, 0.0, 30.0], [390.0, 1.0, 31.0]"),
         "11:8: expected the table of XT to reach a temperature of the grid"},
    };
    // One directory serves all the cases, with p.toml overwritten each time. An out.csv left by
    // one case would therefore fail the check of the later ones too.
    harness::SCRATCH d({{"data/HYDOX.DAT"}});
    for (const BadFile& b : cases) {
        SCOPED_TRACE(b.what);
        harness::WRITEFILE(d.DIR / "p.toml", b.text);
        // The output is asked for by name so that its absence after the run means something.
        const bt::RunResult r = bt::eqbatch(d.DIR, "p.toml -o out.csv");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(std::string("eqbatch: p.toml:") + b.expect), std::string::npos) << r.err;
        EXPECT_FALSE(d.exists("out.csv"));  // nothing solved, nothing written
    }
}

TEST(ProblemFile, PhasesAsTheSelectionChecksThem)
{
    harness::SCRATCH d({{"data/COMB.FRD"}});
    const std::string head = "species = \"COMB.FRD\"\n";
    const std::string tail = "[atoms]\nC = 1.0\nH = 4.0\nO = 4.0\nN = 15.0\nAr = 0.1\n[[case]]\npair = \"TP\"\nT = 2000.0\nP = 1.0\n";
    // In the long list the limit of 20 species is already passed at the first "#", at column 30,
    // and the fault is named there although four more follow. ABCDEFGHI has nine characters, one
    // more than a name may have.
    struct { const char* ph; const char* expect; } cases[] = {
        {"[[\"N2\", \"C(gr)\"]]", "2:12: phase 1 mixes gases and condensed species"},
        {"[[\"*\"], [\"O2\"]]", "2:19: phase 2 is a second gas phase"},
        {"[[\"*\", \"#\"]]", "2:12: phase 1 mixes gases"},
        {"[[\"*\"], [\"C(gr)\"], [\"#\"], [\"#\"], [\"#\"], [\"#\"], [\"#\"]]", "2:30: too many species; at most 20"},
        {"[[\"*\", \"C(gr)\"]]", "2:12: phase 1 mixes"},
        {"[[\"N2\", \"ABCDEFGHI\"]]", "2:18: expected a species name of at most 8 characters"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.ph);
        harness::WRITEFILE(d.DIR / "p.toml", head + "phases = " + c.ph + "\n" + tail);
        const bt::RunResult r = bt::eqbatch(d.DIR, "p.toml");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(std::string("p.toml:") + c.expect), std::string::npos) << r.err;
        // Without -o the results would go to standard output, so it must stay empty.
        EXPECT_TRUE(r.out.empty());
    }
    // Seven phases.
    harness::WRITEFILE(d.DIR / "ALOX.FRD", harness::READFILE(harness::SRCPATH("data/ALOX.FRD")));
    // Column 82 is the name in the seventh phase, the first beyond the limit of six. The last two
    // phases repeat earlier ones, yet it is the number of phases that is reported.
    harness::WRITEFILE(d.DIR / "p.toml",
                       "species = \"ALOX.FRD\"\nphases = [[\"*\"], [\"AL(cr)\"], [\"AL(L)\"], [\"AL2O3(a)\"], "
                       "[\"AL2O3(L)\"], [\"AL(cr)\"], [\"AL(L)\"]]\n[atoms]\nAl = 2.0\nO = 3.0\n"
                       "[[case]]\npair = \"TP\"\nT = 2000.0\nP = 1.0\n");
    {
        const bt::RunResult r = bt::eqbatch(d.DIR, "p.toml");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("p.toml:2:82: too many phases; at most 6"), std::string::npos) << r.err;
    }
    // A species file that cannot be read is a fault of the problem too.
    harness::WRITEFILE(d.DIR / "BAD.DAT", "not a species file\n");
    // BAD.DAT exists, so the run gets past the check for an existing file and fails on its
    // contents.
    harness::WRITEFILE(d.DIR / "p.toml", "species = \"BAD.DAT\"\nphases = [[\"*\"]]\n" + tail);
    const bt::RunResult r = bt::eqbatch(d.DIR, "p.toml");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("error reading the species file"), std::string::npos) << r.err;
}

TEST(ProblemFile, ExitStatusesAndCommandLine)
{
    harness::SCRATCH d({{"data/HYDOX.DAT"}, {"data/ALOX.FRD"}});
    harness::WRITEFILE(d.DIR / "ok.toml", good);
    bt::RunResult r = bt::eqbatch(d.DIR, "ok.toml");
    EXPECT_EQ(r.status, 0);
    // The match includes the padding between the columns, so a change of the column widths in the
    // printed table must be followed here.
    EXPECT_NE(r.out.find("     1 TP   ok     specified         3000.00"), std::string::npos) << r.out;
    // Output names: .csv and .json only.
    EXPECT_EQ(bt::eqbatch(d.DIR, "ok.toml -o out.txt").status, 2);
    // Faults of the command line share status 2 with faults of the problem file; status 1 is kept
    // for a run in which a case fails.
    EXPECT_EQ(bt::eqbatch(d.DIR, "ok.toml --jobs 0").status, 2);
    EXPECT_EQ(bt::eqbatch(d.DIR, "").status, 2);
    EXPECT_EQ(bt::eqbatch(d.DIR, "none.toml").status, 2);
    // An output that cannot be written is never reported as written.
    r = bt::eqbatch(d.DIR, "ok.toml -o nodir/out.csv");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("could not be written"), std::string::npos);
    // Nor one whose writes fail on the way (a full device): the CSV written while its
    // chains are solved stops there, with the same status (a sweep of many chains).
    if (std::filesystem::exists("/dev/full")) {
        // /dev/full can be opened but refuses each write for lack of space. The links give it
        // names that end in .csv and .json, since other output names are refused before anything
        // is solved.
        std::filesystem::create_symlink("/dev/full", d.DIR / "full.csv");
        std::filesystem::create_symlink("/dev/full", d.DIR / "full.json");
        // The sweep from 1000 to 3000 K by 1 K gives about two thousand temperatures, and a second
        // case is added with lists for both T and P.
        harness::WRITEFILE(d.DIR / "many.toml",
                           replace(good, "T = 3000.0", "T = { from = 1000.0, to = 3000.0, step = 1.0 }") +
                               "[[case]]\npair = \"TP\"\nT = [1500.0, 2500.0]\nP = [1.0, 2.0, 4.0]\n");
        for (const char* out : {"full.csv", "full.json"}) {
            SCOPED_TRACE(out);
            r = bt::eqbatch(d.DIR, std::string("many.toml --jobs 2 -o ") + out);
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find(std::string(out) + ": the results could not be written"), std::string::npos) << r.err;
            // The message of success must be absent as well: an error followed by "written to"
            // would mislead the user.
            EXPECT_EQ(r.err.find("written to"), std::string::npos) << r.err;
        }
    }
    // --help tells the keys.
    r = bt::eqbatch(d.DIR, "--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("T_estimate"), std::string::npos);
    // A case that fails: status 1, every case written with its status and failure
    // (a volume no gas of this mixture reaches at 1 atm).
    harness::WRITEFILE(d.DIR / "fail.toml", good + "[[case]]\npair = \"PV\"\nP = 1.0\nV = 1.0e-6\nT_estimate = 1000.0\n");
    r = bt::eqbatch(d.DIR, "fail.toml -o out.csv --quiet");
    ASSERT_EQ(r.status, 1) << r.err;
    const auto rows = bt::read_csv(harness::READFILE(d.DIR / "out.csv"));
    // The header and two cases. This is an ASSERT because the lines below index the rows.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][2], "ok");
    EXPECT_EQ(rows[2][2], "failed");
    EXPECT_EQ(rows[2][3], "");
    EXPECT_NE(rows[2][4].find("FAILED"), std::string::npos);
    // The failed row keeps the full width of the header, with empty fields in place of results, so
    // a reader of the CSV finds the columns aligned.
    EXPECT_EQ(rows[2].size(), rows[0].size());
    EXPECT_EQ(rows[2][5], "");
}

// Pressures in bar, kPa, psia: the same states as in atm.
TEST(ProblemFile, PressureUnits)
{
    harness::SCRATCH d({{"data/HYDOX.DAT"}});
    // Runs the good problem with P given in `unit` and returns its only case from the JSON output.
    // `p` is text and goes into the file as written, so "202650" also tests a pressure without a
    // decimal point.
    auto run = [&](const std::string& unit, const std::string& p) {
        std::string t = replace(good, "[reactants]", "[units]\nP = \"" + unit + "\"\n[reactants]");
        // This replacement finds the pressure of the case and not the line just added under
        // [units], because the unit there is quoted.
        t = replace(t, "P = 1.0", "P = " + p + "\nsound = true");
        harness::WRITEFILE(d.DIR / "p.toml", t);
        EXPECT_EQ(bt::eqbatch(d.DIR, "p.toml -o out.json --quiet").status, 0);
        return json::parse(harness::READFILE(d.DIR / "out.json"))["cases"][0];
    };
    const json atm = run("atm", "2.0");
    // 2 atm is 2 x 101325 = 202650 Pa, a whole number that a double holds exactly, hence the
    // comparison without a tolerance.
    EXPECT_EQ(atm["P_Pa"].get<double>(), 202650.0);
    for (auto [unit, p] : {std::pair{"bar", "2.0265"}, {"kPa", "202.65"}, {"Pa", "202650"}, {"MPa", "0.20265"},
                         {"psia", "29.391897551"}}) {
        SCOPED_TRACE(unit);
        const json c = run(unit, p);
        // The tolerance is relative, about 2e-5 Pa. It leaves room for the rounding of the
        // conversions and for the psia value, which is given to eleven digits.
        EXPECT_NEAR(c["P_Pa"].get<double>(), 202650.0, 202650.0 * 1e-10);
        EXPECT_NEAR(c["P_atm"].get<double>(), 2.0, 1e-10);
        // Entropy and sound speed are compared with the atm run to show that the converted
        // pressure also reached the solution, not just the pressure fields of the output.
        EXPECT_NEAR(c["S_J_per_kg_K"].get<double>(), atm["S_J_per_kg_K"].get<double>(), 1e-6);
        EXPECT_NEAR(c["c_m_per_s"].get<double>(), atm["c_m_per_s"].get<double>(), 1e-6);
    }
}

}  // namespace
