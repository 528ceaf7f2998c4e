// examples_test.cpp: the answer scripts of examples/, run as the README shows them,
// from a copy of data/: each transcript must equal examples/NAME.out (and the table
// example's file examples/h2o2-table.prn).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

struct ECASE {
    const char* NAME;
    const char* FILE;  // written by the run, or ""
};

const ECASE EXAMPLES[] = {
    {"h2o2-tp", ""},           // (T,P): hydrogen and oxygen at 3000 K
    {"ch4air-ph", ""},         // adiabatic methane-air flame at (P,H)
    {"h2o2-vu", ""},           // constant-volume explosion at (V,U)
    {"air-frozen-sound", ""},  // frozen air and its sound speed
    {"h2o2-table", "H2O2.PRN"},  // 3 x 5 cases into a LOTUS file
};

TEST(Examples, Transcripts)
{
    for (const ECASE& E : EXAMPLES) {
        SCOPED_TRACE(E.NAME);
        harness::SCRATCH D;
        for (const auto& F : fs::directory_iterator(harness::SRCPATH("data"))) {
            const std::string X = F.path().extension().string();
            if (X == ".DAT" || X == ".FRD") fs::copy_file(F.path(), D.path(F.path().filename().string()));
        }
        const std::string BASE = std::string("examples/") + E.NAME;
        const harness::RUNRES R = harness::RUNFILE(harness::PROGPATH("equimix"), D.DIR, BASE);
        EXPECT_FALSE(R.TIMEDOUT);
        EXPECT_EQ(R.STATUS, 0);
        EXPECT_EQ(R.ERR, "");
        EXPECT_TRUE(harness::MATCHES(R.OUT, BASE + ".out"));
        if (*E.FILE) {
            ASSERT_TRUE(D.exists(E.FILE));
            EXPECT_TRUE(harness::MATCHES(D.get(E.FILE), BASE + ".prn"));
        }
    }
}

}  // namespace
