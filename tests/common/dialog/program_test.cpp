// A program reading real standard input to its end: it must end at once, keep the
// files it wrote, say why on standard error and give a non-zero status; a normal end
// gives 0.  The program is this test binary itself, started with EQ_DIALOG_CHILD set,
// whose entry below runs a dialogue under RUNPROGRAM before the tests start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/channel.h"
#include "common/dialog.h"
#include "common/format.h"
#include "solver/dialogue/dialogue.h"
#include "tests/support/harness.h"

using namespace common;

namespace {

// Open a saved-output file, write on it, then ask until the answer is yes.
void BODY(Channels& io)
{
    io.opnfil = dialogue::opnfil_equimix;
    FNAME32 FN;
    int IUNF = 0;
    GETFIL(io, dialogue::IUSAV, FN, 0, IUNF);
    WRITE(io, dialogue::IUSAV, "(' Saved line')");
    while (!YESNO(io, "Quit?")) {
    }
}

const int CHILD = [] {
    if (std::getenv("EQ_DIALOG_CHILD")) std::exit(RUNPROGRAM(harness::IO(), "EQUIMIX", BODY));
    return 0;
}();

harness::RUNRES RUNCHILD(const harness::fs::path& DIR, const std::string& INPUT)
{
    ::setenv("EQ_DIALOG_CHILD", "1", 1);
    harness::RUNRES R = harness::RUN(harness::PROGPATH("test_common_dialog"), DIR, INPUT);
    ::unsetenv("EQ_DIALOG_CHILD");
    return R;
}

}  // namespace

TEST(Program, EndOfInputEndsIt)
{
    struct CASE { const char* WHAT; const char* IN; const char* SAVED; };
    const CASE CASES[] = {
        {"at the file name", "", nullptr},
        {"at the old/new question", "SAVE.TXT\n", nullptr},
        {"in a repeated y/n question", "SAVE.TXT\nn\nmaybe\nn\nperhaps\n", " Saved line\n"},
        {"in a last line without its end", "SAVE.TXT\nn\nno", " Saved line\n"},
    };
    for (const CASE& C : CASES) {
        harness::SCRATCH D;
        const harness::RUNRES R = RUNCHILD(D.DIR, C.IN);
        EXPECT_FALSE(R.TIMEDOUT) << C.WHAT;
        EXPECT_EQ(R.STATUS, 1) << C.WHAT;
        EXPECT_EQ(R.ERR, "EQUIMIX: end of input; program ended\n") << C.WHAT;
        EXPECT_EQ(D.exists("SAVE.TXT"), C.SAVED != nullptr) << C.WHAT;
        if (C.SAVED) {
            EXPECT_EQ(D.get("SAVE.TXT"), C.SAVED) << C.WHAT;
        }
    }
}

TEST(Program, NormalEndGivesZero)
{
    harness::SCRATCH D;
    const harness::RUNRES R = RUNCHILD(D.DIR, "Save.Txt\nn\nn\ny\n");
    EXPECT_FALSE(R.TIMEDOUT);
    EXPECT_EQ(R.STATUS, 0);
    EXPECT_EQ(R.ERR, "");
    EXPECT_EQ(D.get("Save.Txt"), " Saved line\n");
    EXPECT_NE(R.OUT.find(" Quit? \n <return> may be used for \"no\" \n\n\n Quit? "), std::string::npos) << R.OUT;
}
