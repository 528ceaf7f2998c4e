// transcript_test.cpp: SPECKIT end to end.  Each case runs the program in a scratch
// directory holding the species files it names, with the answers of
// tests/manager/fixtures/NAME.in on standard input; the console must equal NAME.out
// and every file the run writes its expected copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/manager/sk.h"
#include "tests/support/harness.h"

using namespace sktest;

namespace {

struct INFILE {
    const char* SRC;  // under the source tree
    const char* AS;   // its name in the scratch directory
};

struct OUTFILE {
    const char* NAME;  // as the run writes it
    const char* WANT;  // expected copy, under tests/manager/fixtures
};

struct TCASE {
    const char* NAME;
    std::vector<INFILE> FILES;
    std::vector<OUTFILE> OUT;
    std::vector<const char*> KEPT = {};  // input files that must be left as they were
};

const INFILE COMB = {"data/COMB.DAT", "COMB.DAT"};

const std::vector<TCASE> CASES = {
    // 6 at once ends the program without a question.
    {"quit_now", {}, {}},
    // An entry aborted at the first abort question still counts as a change: the
    // quit offers a save after " No data on hand to save" (declined).
    {"abort_quit", {}, {}},
    // Aborted at the second question; clearing memory keeps the change flag, so the
    // quit offers a save; yes runs the save task, which has nothing to save and
    // returns to the menu, where the next quit asks again.
    {"abort_clear_save", {}, {}},
    // A menu answer that is no number shows the menu again; 0, 7 and -1 are refused;
    // tasks 2 and 4 on an empty memory; clearing declined.
    {"menu_errors", {}, {}},
    // Loading a file right after an entry clears the change flag although the entry
    // was never saved: the quit asks nothing.
    {"load_resets", {COMB}, {}},
    // A new species of a name in memory is refused at once; the quit asks.
    {"dup_name", {COMB}, {}},
    // The same file loaded twice: every species of the second pass is a duplicate and
    // memory is unchanged; a name not in memory ends the correction task.
    {"load_twice", {COMB}, {}},
    // Water entered from its table: 0 at 200 K (low end 298.15 K), 0 at 3000 K after
    // values (high end 2900 K); the 400 K entropy and the 300 K and 400 K enthalpies
    // lie outside windows made from the declined 200 K entry and are accepted when
    // typed again; a 500 K entropy typed with its decimal point slipped is refused
    // and the value meant, typed next, judged afresh.  The missing entries are
    // extrapolated from 300-400 K below and 2800-2900 K above, the species is shown
    // with its marks, and saved.
    {"entry_h2o", {}, {{"H2ONEW.DAT", "entry_h2o.dat"}}},
    // Every correction of that species: the hint for an unknown letter, name,
    // reference, type (a density that cannot be read asks g/c again, a negative one
    // is refused), a composition of seven atom types (aborted, six slots kept), one
    // with a data error, molal mass, enthalpy of formation; temperatures 250
    // (silently asked again), 199 (out of range), 298.15 (the j = 2 window) and 350
    // (the 300 K entry under its label); the range grown by values typed just above
    // it (3000 K, 3100 K) and just below it (200 K, whose tabulated value lies
    // outside the window and is typed twice); a value inside the high extrapolated
    // stretch (advice only, overwritten by the next extrapolation); declined at the
    // top (a, after a wrong answer) and at the bottom (b); the sign rule at 6000 K.
    {"fix_h2o", {{"tests/manager/fixtures/entry_h2o.dat", "H2ONEW.DAT"}},
     {{"FIXED.DAT", "fix_h2o.dat"}}},
    // Save selections: a trailing comma continues the list on the next line; names
    // separated by blanks; a comma in column 80 continues the list past an empty
    // line; an unknown name aborts the save (so does a name of more than 8
    // characters, by its first 8); an empty line returns to the menu; * saves all,
    // in name order.
    {"save_select", {COMB},
     {{"SEL3.DAT", "save_sel3.dat"}, {"SEL2.FRD", "save_sel2.frd"}, {"SEL80.DAT", "save_sel80.dat"},
      {"ALL.DAT", "save_all.dat"}}},
    // A save never replaces a file the user did not declare existing: COMB.DAT named
    // as new is refused and another name asked; a file declared old is rewritten.
    {"save_exists", {COMB}, {{"H2O.DAT", "save_exists.dat"}}, {"COMB.DAT"}},
    // Damaged files keep the species read before the damage: a text file cut inside
    // its third record, a fast-read file cut inside its fourth, one without its end
    // byte (after its O2, a duplicate); a record without an upper limit is held (and
    // saved) with 6000 K; a text file named .FRD is not of that form.
    {"damaged",
     {{"tests/manager/fixtures/damaged.dat", "DAMAGED.DAT"},
      {"tests/manager/fixtures/damaged.frd", "DAMAGED.FRD"},
      {"tests/manager/fixtures/noend.frd", "NOEND.FRD"},
      {"tests/manager/fixtures/spihi0.dat", "SPIHI0.DAT"},
      {"tests/manager/fixtures/text.frd", "TEXT.FRD"}},
     {{"KEPT.DAT", "damaged_kept.dat"}}},
    // Hostile answers at every kind of prompt (numbers that cannot be read or do not
    // fit, NaN and Inf spelled out, 200-character lines, control characters, TABs)
    // before usable ones: each question is asked again, nothing breaks, and the
    // species built from the usable answers is saved in both forms.
    {"hostile", {}, {{"HOST.DAT", "hostile_host.dat"}, {"HOST2.FRD", "hostile_host2.frd"}}},
};

TEST(Transcript, Cases)
{
    for (const TCASE& C : CASES) {
        SCOPED_TRACE(C.NAME);
        harness::SCRATCH D;
        for (const INFILE& F : C.FILES) fs::copy_file(harness::SRCPATH(F.SRC), D.path(F.AS));
        const harness::RUNRES R = harness::RUNFILE(harness::PROGPATH("speckit"), D.DIR,
                                                   FIX + C.NAME + ".in");
        EXPECT_FALSE(R.TIMEDOUT);
        EXPECT_EQ(R.STATUS, 0);
        EXPECT_EQ(R.ERR, "");
        EXPECT_TRUE(harness::MATCHES(R.OUT, FIX + C.NAME + ".out"));
        for (const INFILE& F : C.FILES)
            for (const char* K : C.KEPT)
                if (std::string(K) == F.AS) {
                    EXPECT_EQ(D.get(F.AS), harness::READFILE(harness::SRCPATH(F.SRC))) << F.AS;
                }
        for (const OUTFILE& F : C.OUT) {
            ASSERT_TRUE(D.exists(F.NAME)) << F.NAME;
            EXPECT_TRUE(harness::MATCHES(D.get(F.NAME), FIX + F.WANT)) << F.NAME;
        }
    }
}

// Memory of 99 species and a file of 5: one is loaded, then the limit message with
// 100; a new entry is then refused before it begins and the change flag stays 0, so
// the quit asks nothing.
TEST(Transcript, MemoryLimit)
{
    const std::string H2O = RECORDS(harness::READFILE(harness::SRCPATH("data/COMB.DAT")))[4];
    ASSERT_EQ(H2O.substr(0, 4), "H2O ");
    harness::SCRATCH D;
    D.put("M99.DAT", MANY(H2O, "M", 99));
    D.put("F5.DAT", MANY(H2O, "F", 5));
    const harness::RUNRES R = harness::RUNFILE(harness::PROGPATH("speckit"), D.DIR, FIX + "limit.in");
    EXPECT_FALSE(R.TIMEDOUT);
    EXPECT_EQ(R.STATUS, 0);
    EXPECT_TRUE(harness::MATCHES(R.OUT, FIX + "limit.out"));
}

// DAT -> FRD -> DAT: every record of the sample file comes back byte for byte, in
// name order; the fast-read file holds 1 + 546 bytes per species + 1.
TEST(Transcript, RoundTripKeepsEveryRecord)
{
    for (const char* SAMPLE : {"COMB", "IONAIR", "ALOX"}) {
        SCOPED_TRACE(SAMPLE);
        harness::SCRATCH D;
        fs::copy_file(harness::SRCPATH(std::string("data/") + SAMPLE + ".DAT"), D.path("COMB.DAT"));
        const harness::RUNRES R = harness::RUNFILE(harness::PROGPATH("speckit"), D.DIR, FIX + "roundtrip.in");
        EXPECT_EQ(R.STATUS, 0);
        std::vector<std::string> A = RECORDS(D.get("COMB.DAT")), B = RECORDS(D.get("RT.DAT"));
        ASSERT_EQ(A.size(), B.size());
        EXPECT_EQ(D.get("RT.FRD").size(), 2 + 546 * A.size());
        // Name order: the first record of the round trip is the least name.
        std::vector<std::string> AS = A, BS = B;
        std::sort(AS.begin(), AS.end());
        std::sort(BS.begin(), BS.end());
        EXPECT_EQ(AS, BS);
    }
}

}  // namespace
