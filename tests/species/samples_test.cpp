// samples_test.cpp: the sample species files shipped in data/ read to their normal
// end with both readers, and each set holds the same species in both forms.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tests/species/sprecs.h"
#include "tests/support/harness.h"

using namespace sptest;

TEST(Samples, BothFormsReadAndAgree)
{
    // D must be declared before W, which takes its directory; PUTFILE and GETFILE open bare names
    // there, so the shipped files are read only as copies.
    harness::SCRATCH D;
    harness::INDIR W(D.DIR);
    int NSETS = 0;
    for (const char* SET : {"ALOX", "COMB", "HYDOX", "IONAIR", "WATER"}) {
        SCOPED_TRACE(SET);
        const std::filesystem::path DAT = harness::SRCPATH(std::string("data/") + SET + ".DAT");
        const std::filesystem::path FRD = harness::SRCPATH(std::string("data/") + SET + ".FRD");
        // A set lacking either form is skipped without a failure; the NSETS check at the end keeps
        // the test from passing when every set was skipped.
        if (!std::filesystem::exists(DAT) || !std::filesystem::exists(FRD)) continue;
        ++NSETS;
        D.put("S.DAT", harness::READFILE(DAT));
        D.put("S.FRD", harness::READFILE(FRD));
        for (bool KEEP : {true, false}) {
            READRES T = GETFILE("S.DAT", false, KEEP), B = GETFILE("S.FRD", true, KEEP);
            // GETFILE stops after 1000 records with LAST still RDOK, so RDEOF also shows that the
            // whole file was read.
            EXPECT_EQ(T.LAST, common::RDEOF);
            EXPECT_EQ(B.LAST, common::RDEOF);
            // Fatal on a mismatch, because the loop below indexes B.RECS by the size of T.RECS.
            ASSERT_EQ(T.RECS.size(), B.RECS.size());
            ASSERT_GT(T.RECS.size(), 0u);
            // Signature and end byte plus 546 per record (four blocks of 130 and one of 26): 3
            // records give 1640.
            EXPECT_EQ(std::filesystem::file_size(FRD), 2 + 546 * B.RECS.size());
            for (size_t K = 0; K < T.RECS.size(); ++K) {
                const SPREC &X = T.RECS[K], &Y = B.RECS[K];
                EXPECT_EQ(X.SPNAME, Y.SPNAME);
                if (KEEP) {
                    EXPECT_EQ(X.SPREF, Y.SPREF);
                }
                EXPECT_EQ(X.SPILOW, Y.SPILOW);
                EXPECT_EQ(X.SPIHI, Y.SPIHI);
                // Half a unit of the fifth decimal with 1% slack, plus a relative term for
                // binary32 rounding: 18.01534 allows about 2.3e-5.
                EXPECT_NEAR(X.SPWMOL, Y.SPWMOL, 0.5e-5 * 1.01 + 1e-6 * std::fabs(Y.SPWMOL));
                EXPECT_NEAR(X.SPHFOR, Y.SPHFOR, 0.5e-3 * 1.01 + 1e-6 * std::fabs(Y.SPHFOR));
                EXPECT_NEAR(X.SPDENS, Y.SPDENS, 0.5e-3 * 1.01);
                for (int I = 1; I <= 6; ++I) {
                    EXPECT_EQ(X.SPNAT(I), Y.SPNAT(I));
                    EXPECT_EQ(X.SPSYM(I), Y.SPSYM(I));
                }
                for (int J = 1; J <= 60; ++J) {
                    EXPECT_NEAR(X.SPS0(J), Y.SPS0(J), 0.5e-3 * 1.01 + 1e-6 * std::fabs(Y.SPS0(J)));
                    EXPECT_NEAR(X.SPDH(J), Y.SPDH(J), 0.5e-3 * 1.01 + 1e-6 * std::fabs(Y.SPDH(J)));
                }
            }
        }
    }
    EXPECT_GT(NSETS, 0);
}
