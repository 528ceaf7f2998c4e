// transcript_test.cpp: EQUIMIX end to end.  Each case runs the program in a scratch
// directory holding the species files it names, with the answers of
// tests/solver/dialogue/run/fixtures/NAME.in on standard input; the console must equal NAME.out and
// every file the run writes its expected copy.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

struct OUTFILE {
    const char* NAME;  // as the run writes it
    const char* WANT;  // expected copy, under tests/solver/dialogue/run/fixtures
};

struct TCASE {
    const char* NAME;
    std::vector<const char*> FILES;  // species files: data/NAME, or a fixture
    std::vector<OUTFILE> OUT;
    int STATUS = 0;  // 0 all well; 1 end of input; 3 a run or a table case failed
};

const std::vector<TCASE> CASES = {
    // The failure messages of the four engine codes; code 2 adds the version line and
    // the request for the monitor output; a session with a failed run ends with
    // status 3, so that a script can tell.  1: a frozen liquid at (T,V), whose volume
    // does not change with pressure; 2: a frozen gas driven towards 0 K by an
    // enthalpy it cannot reach; 3: hydrogen that no oxygen compound can hold; 4: an
    // argon population of 1e-305.
    {"fail1_singular", {"data/WATER.DAT"}, {}, 3},
    {"fail2_converge", {"data/HYDOX.DAT"}, {}, 3},
    {"fail3_impossible", {"data/HYDOX.DAT"}, {}, 3},
    {"fail4_rare", {"data/IONAIR.DAT"}, {}, 3},
    // A typed condensed species without atoms and with a large entropy: nothing
    // bounds its mols, its phase's mol fraction sum grows to HUGE and the slope of
    // the phase-mol step overflows; that is a breakdown (code 1), not a converged
    // state of NaN.
    {"fail1_no_atoms", {"data/HYDOX.DAT"}, {}, 3},
    // A pressure of 4.9e-324 atm: the gas volume RT/P overflows and meets the 0 mols
    // of the absent species as NaN; a breakdown (code 1), not a state of NaN.
    {"fail1_tiny_p", {"data/HYDOX.DAT"}, {}, 3},
    // A failed run (here no convergence at an enthalpy no state has) leaves the last
    // run as it was: the "same as last run" and "frozen composition of the last run"
    // options are still offered.  An empty answer to the a/r question gives the atom
    // populations dialogue.
    {"failed_keeps_last", {"data/HYDOX.DAT"}, {}, 3},
    // A run that fails after a completed one leaves the completed run's composition
    // for "frozen composition of the last run", not its own failed iterate.
    {"failed_then_frozen", {"data/HYDOX.DAT"}, {}, 3},
    // The sound speed fails at its first evaluation (a typed enthalpy of -1e300 at
    // 1.005 T): the composition of the run itself stays for "frozen composition of
    // the last run", whose report then gives the run's mol fractions and entropy,
    // not the failed iterate's mol fraction of 1E+301.  The runs succeeded (the
    // speed shows as unavailable): status 0.
    {"sound_failed_then_frozen", {"data/HYDOX.DAT"}, {}},
    // Change options 5, -1 and a typing error show the setup again; 0 goes on to the
    // run mode (whose 0 comes back); 4 stops without the good-bye.
    {"change_options", {"data/HYDOX.DAT"}, {}},
    // After a run, other species with the same atoms keep the populations: no
    // population question, and the "same as last run" run modes are offered.
    {"same_atoms", {"data/HYDOX.DAT"}, {}},
    // A typed species given no atomic composition makes a system without atoms at
    // the first selection: that is not "the same atoms as the last run" (there was
    // none), so the populations are asked and the short menu offers no frozen
    // composition of a last run (option 3 is refused).
    {"no_atoms", {"data/HYDOX.DAT"}, {}},
    // After a run, a new selection with a typed species and the same atoms: the
    // populations stay, but the short menu offers no frozen composition of the last
    // run (its mol fractions belong to the species of that run); option 3 is refused.
    {"reselect_no_frozen", {"data/HYDOX.DAT"}, {}},
    // Monitor levels 7 and -1 are refused, a typing error asks again.
    {"monitor_refused", {"data/HYDOX.DAT"}, {}},
    // A monitor file is closed and named at the end of its run; the next run's
    // monitor goes to the console.
    {"monitor_file", {"data/HYDOX.DAT"}, {{"MON.TXT", "monitor_file.mon"}}},
    // Saved output: the JANNAF listing and the sound speed go in when asked for.
    {"save_output", {"data/HYDOX.DAT"}, {{"OUT1.TXT", "save_output.sv1"}, {"OUT2.TXT", "save_output.sv2"}}},
    // 2 pressures x 3 temperatures: six rows, pressures outer, and the heading lines.
    {"table_2x3", {"data/HYDOX.DAT"}, {{"TAB.PRN", "table_2x3.prn"}}},
    // The third case fails (its molal masses make the mass negative once the gas has
    // dissociated): two rows stay, the failure line names T and P in atm.  The
    // monitor dialogue and the table each pause for the printer.
    {"table_fail3", {"tests/solver/dialogue/run/fixtures/HNEG.DAT"}, {{"TAB.PRN", "table_fail3.prn"}}, 3},
    // An aborted table leaves its file empty and still names it.
    {"table_abort", {"data/HYDOX.DAT"}, {{"TAB.PRN", "table_abort.prn"}}},
    // (T,V), (V,U) and (T,S) runs of hydrogen-oxygen from estimates near their
    // answers: the state iteration's counts are those it always made.
    {"sprop_near", {"data/HYDOX.DAT"}, {}},
    // A (T,V) run from a pressure estimate of 1000 atm whose answer is near 0.3 atm:
    // the steps, each cut to 20 % of the current pressure, fall below 1E-4 of the
    // estimate long before the pressure is found; that is no convergence, and the
    // run fails to converge instead of reporting V at a pressure where it is not.
    {"sprop_far", {"data/HYDOX.DAT"}, {}, 3},
    // The answers end in the middle of a run: status 1, the files kept.
    {"end_of_input", {"data/HYDOX.DAT"}, {}, 1},
};

TEST(Transcript, Runs)
{
    for (const TCASE& C : CASES) {
        SCOPED_TRACE(C.NAME);
        harness::SCRATCH D;
        for (const char* F : C.FILES) {
            const fs::path P = harness::SRCPATH(F);
            fs::copy_file(P, D.path(P.filename().string()));
        }
        const std::string FIX = std::string("tests/solver/dialogue/run/fixtures/") + C.NAME;
        const harness::RUNRES R = harness::RUNFILE(harness::PROGPATH("equimix"), D.DIR, FIX + ".in");
        EXPECT_FALSE(R.TIMEDOUT);
        EXPECT_EQ(R.STATUS, C.STATUS);
        EXPECT_TRUE(harness::MATCHES(R.OUT, FIX + ".out"));
        for (const OUTFILE& O : C.OUT) {
            ASSERT_TRUE(D.exists(O.NAME)) << O.NAME;
            EXPECT_TRUE(harness::MATCHES(D.get(O.NAME), std::string("tests/solver/dialogue/run/fixtures/") + O.WANT));
        }
        if (C.STATUS != 1) {
            EXPECT_EQ(R.ERR, "");
            // Every run ends with the stop line.
            EXPECT_GE(R.OUT.size(), 27u);
            EXPECT_EQ(R.OUT.substr(R.OUT.size() - 27), "Stop - Program terminated.\n");
        } else {
            EXPECT_EQ(R.ERR, "EQUIMIX: end of input; program ended\n");
        }
    }
}

TEST(Transcript, FrozenRunAfterAFailureUsesTheCompletedRun)
{
    // (T,P) at 3000 K and 1 atm, then a (P,H) run that fails to converge, then the
    // same (T,P) at the frozen composition of the last run: the frozen run must
    // give the completed run's composition and properties, whatever the failure
    // left behind (it left mol fractions of 1E+95 and more).
    harness::SCRATCH D({{"data/HYDOX.DAT"}});
    const harness::RUNRES R =
        harness::RUNFILE(harness::PROGPATH("equimix"), D.DIR, "tests/solver/dialogue/run/fixtures/failed_then_frozen.in");
    ASSERT_EQ(R.STATUS, 3);
    auto BLOCK = [&](size_t FROM) {  // composition through the mixture properties
        const size_t A = R.OUT.find(" Composition at T =", FROM);
        const size_t B = R.OUT.find(" Made ", A);
        if (A == std::string::npos || B == std::string::npos) return std::make_pair(A, std::string());
        return std::make_pair(A, R.OUT.substr(A, B - A));
    };
    const auto FIRST = BLOCK(0);
    ASSERT_NE(FIRST.first, std::string::npos);
    ASSERT_NE(R.OUT.find("FAILED to converge", FIRST.first), std::string::npos);
    const auto LAST = BLOCK(FIRST.first + 1);
    ASSERT_NE(LAST.first, std::string::npos);
    std::string WANT = FIRST.second;
    const std::string NOTE = " The mol fractions were frozen for this calculation.\n";
    std::string GOT = LAST.second;
    const size_t K = GOT.find(NOTE);
    ASSERT_NE(K, std::string::npos);
    GOT.erase(K, NOTE.size());
    EXPECT_EQ(GOT, WANT);
}

TEST(Transcript, QuitOptionHasNoGoodBye)
{
    // Change option 4 stops at once: the stop line, no good-bye.
    harness::SCRATCH D({{"data/HYDOX.DAT"}});
    const harness::RUNRES R =
        harness::RUNFILE(harness::PROGPATH("equimix"), D.DIR, "tests/solver/dialogue/run/fixtures/change_options.in");
    EXPECT_EQ(R.OUT.find("Good bye!"), std::string::npos);
    EXPECT_NE(R.OUT.find("\n Change option?  Stop - Program terminated.\n"), std::string::npos);
}

}  // namespace

namespace {

// TEXT with the sound-speed column (columns 71-80) of every table row cut out: a
// row is a line of at least 80 characters whose first field is a temperature.
std::string WITHOUT_SOUND(const std::string& TEXT)
{
    std::istringstream IN(TEXT);
    std::string L, OUT;
    while (std::getline(IN, L)) {
        if (L.size() >= 80 && L.find_first_not_of(' ') < 10 && std::isdigit((unsigned char)L[L.find_first_not_of(' ')]))
            L.erase(70, 10);
        OUT += L + "\n";
    }
    return OUT;
}

}  // namespace

TEST(Transcript, TableRowsShowTheCaseComposition)
{
    // Methane-air at 2000 and 2500 K, 1 and 50 atm.  With the sound speed, each row
    // (console and file) shows the mol fractions of its own case, not those the
    // sound speed's last evaluation left at 0.995 P (at 2500 K and 50 atm, O2 read
    // 3.227E-03 there instead of 3.221E-03): the transcript and the table equal
    // those of the same table without the sound speed but for the c column.
    harness::SCRATCH A({{"data/COMB.FRD"}}), B({{"data/COMB.FRD"}});
    const std::string FIX = "tests/solver/dialogue/run/fixtures/";
    const harness::RUNRES RS = harness::RUNFILE(harness::PROGPATH("equimix"), A.DIR, FIX + "table_sound.in");
    const harness::RUNRES RN = harness::RUNFILE(harness::PROGPATH("equimix"), B.DIR, FIX + "table_nosound.in");
    ASSERT_EQ(RS.STATUS, 0);
    ASSERT_EQ(RN.STATUS, 0);
    EXPECT_TRUE(harness::MATCHES(RS.OUT, FIX + "table_sound.out"));
    EXPECT_TRUE(harness::MATCHES(A.get("TAB.PRN"), FIX + "table_sound.prn"));
    EXPECT_NE(RS.OUT, RN.OUT);  // the sound speeds
    EXPECT_EQ(WITHOUT_SOUND(RS.OUT), WITHOUT_SOUND(RN.OUT));
    EXPECT_EQ(WITHOUT_SOUND(A.get("TAB.PRN")), WITHOUT_SOUND(B.get("TAB.PRN")));
    EXPECT_NE(A.get("TAB.PRN").find(" 8.86E+03     952.9 8.288E-15 3.221E-03 "), std::string::npos);
}
