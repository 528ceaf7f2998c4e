// fuzz_replay_test.cpp: every input kept in tests/species/fuzz-regressions/ (inputs
// that once made a reader fail under the fuzzer, and hostile samples) is read again
// in both forms with both readers.  Each must end in records, the end of the file or
// a read error, taking no more records than the bytes could hold; the sanitizer build
// watches for reads outside the data.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/channel.h"
#include "common/format.h"
#include "species/spfile.h"
#include "tests/species/sprecs.h"
#include "tests/support/harness.h"

namespace fs = std::filesystem;

TEST(FuzzRegressions, EveryKeptInputEndsCleanly)
{
    const fs::path DIR = harness::SRCPATH("tests/species/fuzz-regressions");
    ASSERT_TRUE(fs::is_directory(DIR));
    int NFILES = 0;
    harness::SCRATCH D;
    harness::INDIR W(D.DIR);
    for (const fs::directory_entry& E : fs::directory_iterator(DIR)) {
        if (!E.is_regular_file() || E.path().filename() == "README") continue;
        ++NFILES;
        const std::string BYTES = harness::READFILE(E.path());
        D.put("IN.FRD", BYTES);
        D.put("IN.DAT", BYTES);
        for (bool KEEP : {true, false}) {
            for (bool UNF : {true, false}) {
                // A record takes at least 546 bytes (fast-read) or 13 lines (text).
                const size_t MAXREC = UNF ? BYTES.size() / 546 : BYTES.size() / 13 + 1;
                sptest::READRES R = sptest::GETFILE(UNF ? "IN.FRD" : "IN.DAT", UNF, KEEP, 8, (int)MAXREC + 2);
                EXPECT_TRUE(R.LAST == common::RDEOF || R.LAST == common::RDERR)
                    << E.path().filename() << (UNF ? " fast-read" : " text");
                EXPECT_LE(R.RECS.size(), MAXREC) << E.path().filename();
            }
        }
    }
    EXPECT_GT(NFILES, 0);
}
