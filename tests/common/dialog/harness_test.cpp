// The harness itself: a program's streams and status, the time limit, the
// comparison with an expected file; and the format specifications of the dialogue
// routines, each parsed, so that a malformed one fails here and not in a user's run.
#include <gtest/gtest.h>

#include <string>

#include "common/format.h"
#include "tests/support/harness.h"

using harness::SCRATCH;

TEST(Harness, RunsAProgramInItsDirectory)
{
    SCRATCH BIN;
    BIN.put("prog", "#!/bin/sh\nls\nread X\necho \"got $X\"\necho oops >&2\necho made > NEW.TXT\nexit 3\n");
    harness::fs::permissions(BIN.path("prog"), harness::fs::perms::owner_all);
    SCRATCH D({{"tests/common/dialog/fixtures/getfil_either.in", "GIVEN.IN"}});
    const harness::RUNRES R = harness::RUN(BIN.path("prog").string(), D.DIR, "line one\n");
    EXPECT_FALSE(R.TIMEDOUT);
    EXPECT_EQ(R.STATUS, 3);
    EXPECT_EQ(R.OUT, "GIVEN.IN\ngot line one\n");
    EXPECT_EQ(R.ERR, "oops\n");
    EXPECT_EQ(D.get("NEW.TXT"), "made\n");
}

TEST(Harness, AHangIsKilled)
{
    SCRATCH D;
    const harness::RUNRES R = harness::RUN("/bin/sh", D.DIR, "echo started; exec sleep 100\n", 1);
    EXPECT_TRUE(R.TIMEDOUT);
    EXPECT_EQ(R.STATUS, 128 + 9);
    EXPECT_EQ(R.OUT, "started\n");
}

TEST(Harness, MatchesNamesTheFirstDifference)
{
    if (harness::envon("EQ_UPDATE")) GTEST_SKIP() << "EQ_UPDATE rewrites expected files";
    SCRATCH D;
    D.put("WANT.OUT", "one\ntwo\nthree\n");
    EXPECT_TRUE(harness::MATCHES("one\ntwo\nthree\n", D.path("WANT.OUT")));
    const testing::AssertionResult R = harness::MATCHES("one\nTWO\nthree\n", D.path("WANT.OUT"));
    EXPECT_FALSE(R);
    EXPECT_NE(std::string(R.message()).find("line 2"), std::string::npos) << R.message();
    EXPECT_FALSE(harness::MATCHES("one\ntwo\nthree", D.path("WANT.OUT")));
    EXPECT_FALSE(harness::MATCHES("x", D.path("MISSING.OUT")));
}

// Every specification given to WRITE or READF in these sources.
TEST(Specifications, DialogueRoutinesParse)
{
    for (const char* FILE : {"common/dialog.cpp", "solver/dialogue/opnfil.cpp", "manager/opnfil.cpp"}) {
        const std::string SRC = harness::READFILE(harness::SRCPATH(FILE));
        int N = 0;
        for (const char* CALL : {"WRITE(", "READF("}) {
            for (size_t K = SRC.find(CALL); K != std::string::npos; K = SRC.find(CALL, K + 1)) {
                // The channels and the channel come first.
                size_t P = SRC.find(',', SRC.find(',', K) + 1);
                // The format specification: the adjacent string literals after the channel.
                std::string SPEC;
                for (;;) {
                    while (P < SRC.size() && (SRC[P] == ',' || isspace((unsigned char)SRC[P]))) ++P;
                    if (P >= SRC.size() || SRC[P] != '"') break;
                    for (++P; SRC[P] != '"'; ++P) {
                        if (SRC[P] == '\\') ++P;
                        SPEC.push_back(SRC[P]);
                    }
                    ++P;
                }
                if (SPEC.empty()) continue;
                ++N;
                EXPECT_EQ(common::FMTCHECK(SPEC.c_str()), 0) << FILE << ": " << SPEC;
            }
        }
        if (std::string(FILE) == "common/dialog.cpp") {
            EXPECT_GE(N, 17) << FILE;
        }
    }
}
