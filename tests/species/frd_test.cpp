// frd_test.cpp: the unformatted fast-read form (.FRD): its exact bytes, bit-exact
// round trips, and every block structure the reader meets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/channel.h"
#include "common/format.h"
#include "species/spfile.h"
#include "tests/species/sprecs.h"
#include "tests/support/harness.h"

using namespace sptest;
using common::RDEOF;
using common::RDERR;
using common::RDOK;

namespace {

using BYTES = std::string;

// The 536 data bytes of a record built from the offset table, independently of the
// writer: little-endian numbers at fixed offsets.
BYTES DATA(const SPREC& R)
{
    BYTES D(536, '\0');
    auto put = [&](int OFF, const void* P, int N) { std::memcpy(&D[OFF], P, N); };
    auto f32 = [&](int OFF, float X) {
        uint32_t U = BITS(X);
        for (int K = 0; K < 4; ++K) D[OFF + K] = (char)((U >> (8 * K)) & 0xFF);
    };
    auto i16 = [&](int OFF, int16_t X) {
        D[OFF] = (char)((uint16_t)X & 0xFF);
        D[OFF + 1] = (char)((uint16_t)X >> 8);
    };
    put(0, R.SPNAME.C, 8);
    put(8, R.SPREF.C, 8);
    f32(16, R.SPWMOL);
    f32(20, R.SPHFOR);
    i16(24, R.SPILOW);
    f32(26, R.SPDENS);
    for (int I = 1; I <= 6; ++I) {
        i16(30 + 4 * (I - 1), R.SPNAT(I));
        put(32 + 4 * (I - 1), R.SPSYM(I).C, 2);
    }
    i16(54, R.SPIHI);
    for (int J = 1; J <= 60; ++J) {
        f32(56 + 4 * (J - 1), R.SPS0(J));
        f32(296 + 4 * (J - 1), R.SPDH(J));
    }
    return D;
}

// A block: L, the bytes, L.
BYTES BLOCK(int L, const BYTES& B) { return char(L) + B + char(L); }

// The on-disk form of a record with 128-byte blocks.
BYTES RECBYTES(const SPREC& R)
{
    const BYTES D = DATA(R);
    BYTES F;
    for (int K = 0; K < 4; ++K) F += BLOCK(0x81, D.substr(128 * K, 128));
    return F + BLOCK(0x18, D.substr(512, 24));
}

const BYTES SIG(1, '\x4B'), END(1, '\x82');

// A record whose reals exercise every corner of the binary32 layout.
SPREC ODDREC()
{
    SPREC R = MKREC("Na+", 1, {{1, "Na"}, {-1, "e-"}});
    R.SPREF.set("~\x01\xff ref");
    R.SPWMOL = 22.98922f;
    R.SPHFOR = -0.0f;
    R.SPDENS = std::numeric_limits<float>::denorm_min();
    R.SPILOW = -32768;
    R.SPIHI = 32767;
    R.SPS0(7) = std::numeric_limits<float>::infinity();
    R.SPS0(8) = std::numeric_limits<float>::max();
    R.SPDH(60) = -1.5e-38f;
    return R;
}

struct FRD : ::testing::Test {
    harness::SCRATCH D;
    harness::INDIR W{D.DIR};
};

}  // namespace

TEST_F(FRD, OneSpeciesIsTheDocumented548Bytes)
{
    const SPREC R = ODDREC();
    ASSERT_TRUE(PUTFILE("ONE.FRD", {R}, true));
    const BYTES F = D.get("ONE.FRD");
    ASSERT_EQ(F.size(), 548u);
    EXPECT_EQ(F, SIG + RECBYTES(R) + END);
    // The block frame, spelled out: 0x4B, four 130-byte blocks 0x81..0x81, one of 26
    // bytes 0x18..0x18, 0x82.
    EXPECT_EQ((unsigned char)F[0], 0x4B);
    for (int K = 0; K < 4; ++K) {
        EXPECT_EQ((unsigned char)F[1 + 130 * K], 0x81) << K;
        EXPECT_EQ((unsigned char)F[130 + 130 * K], 0x81) << K;
    }
    EXPECT_EQ((unsigned char)F[521], 0x18);
    EXPECT_EQ((unsigned char)F[546], 0x18);
    EXPECT_EQ((unsigned char)F[547], 0x82);
}

TEST_F(FRD, RoundTripsBitForBitAndByteForByte)
{
    const std::vector<SPREC> RECS = {ODDREC(), MKREC("H2O", 0), MKREC("CO", 1, {{1, "C "}, {1, "O "}})};
    ASSERT_TRUE(PUTFILE("A.FRD", RECS, true));
    EXPECT_EQ(D.get("A.FRD").size(), 1u + 546u * 3u + 1u);
    for (bool KEEP : {true, false}) {
        READRES IN = GETFILE("A.FRD", true, KEEP);
        EXPECT_EQ(IN.LAST, RDEOF);
        ASSERT_EQ(IN.RECS.size(), 3u);
        for (int K = 0; K < 3; ++K) {
            EXPECT_TRUE(SAMEREC(IN.RECS[K], RECS[K], KEEP)) << K;
            if (!KEEP) {
                EXPECT_TRUE(IN.RECS[K].SPREF.isblank());  // the solver drops it
            }
        }
        if (KEEP) {  // written again, the file is the same bytes
            ASSERT_TRUE(PUTFILE("B.FRD", IN.RECS, true));
            EXPECT_EQ(D.get("B.FRD"), D.get("A.FRD"));
        }
    }
    // A NaN keeps its payload.
    SPREC N = MKREC("NAN", 2);
    uint32_t Q = 0x7FC12345u;
    std::memcpy(&N.SPS0(3), &Q, 4);
    ASSERT_TRUE(PUTFILE("N.FRD", {N}, true));
    READRES IN = GETFILE("N.FRD", true, true);
    ASSERT_EQ(IN.RECS.size(), 1u);
    EXPECT_EQ(BITS(IN.RECS[0].SPS0(3)), Q);
}

TEST_F(FRD, EmptyFileIsSignatureAndEndByte)
{
    ASSERT_TRUE(PUTFILE("E.FRD", {}, true));
    EXPECT_EQ(D.get("E.FRD"), SIG + END);
    READRES IN = GETFILE("E.FRD", true, true);
    EXPECT_EQ(IN.LAST, RDEOF);
    EXPECT_TRUE(IN.RECS.empty());
}

TEST_F(FRD, RewritingAnOldFileReplacesItsContents)
{
    ASSERT_TRUE(PUTFILE("OLD.FRD", {MKREC("A", 1), MKREC("B", 2), MKREC("C", 3)}, true));
    // Opened as old for writing: the file restarts after its signature.
    ASSERT_EQ(common::FOPEN(harness::IO(), 9, "OLD.FRD", 7, false, true, true), 0);
    ASSERT_EQ(species::SPWRITE(harness::IO(), 9, MKREC("Z", 4)), 0);
    common::FCLOSE(harness::IO(), 9);
    EXPECT_EQ(D.get("OLD.FRD"), SIG + RECBYTES(MKREC("Z", 4)) + END);
}

// Hand-built files: what the reader makes of each block structure.
struct BCASE {
    const char* WHAT;
    BYTES FILE;
    size_t NREC;  // records read
    int LAST;     // result of the read that ended
};

TEST_F(FRD, BlockStructures)
{
    const SPREC A = MKREC("A", 1), B = MKREC("B", 2);
    const BYTES DA = DATA(A), RA = RECBYTES(A), RB = RECBYTES(B);
    // The record of A in 5 full blocks: 640 bytes, the last 104 of them not needed.
    BYTES LONG5;
    const BYTES PADDED = DA + BYTES(104, 'x');
    for (int K = 0; K < 4; ++K) LONG5 += BLOCK(0x81, PADDED.substr(128 * K, 128));
    LONG5 += BLOCK(0x80, PADDED.substr(512, 128));
    // The record of A followed by an extra continued block and an empty last block.
    BYTES EXTRA;
    for (int K = 0; K < 4; ++K) EXTRA += BLOCK(0x81, DA.substr(128 * K, 128));
    EXTRA += BLOCK(0x81, DA.substr(512, 24) + BYTES(104, 'y')) + BLOCK(0, "");
    // A's trailing length bytes replaced: they are not compared.
    BYTES TRAIL = RA;
    TRAIL[129] = '\x07';
    TRAIL[RA.size() - 1] = '\x00';
    // A record one byte short of its items.
    BYTES SHORT;
    for (int K = 0; K < 4; ++K) SHORT += BLOCK(0x81, DA.substr(128 * K, 128));
    SHORT += BLOCK(23, DA.substr(512, 23));

    const BCASE CASES[] = {
        {"two records", SIG + RA + RB + END, 2, RDEOF},
        {"no species", SIG + END, 0, RDEOF},
        {"bytes after the end byte are not read", SIG + RA + END + "junk", 1, RDEOF},
        {"a record in longer blocks; the rest skipped", SIG + LONG5 + RB + END, 2, RDEOF},
        {"extra blocks of a record skipped", SIG + EXTRA + RB + END, 2, RDEOF},
        {"trailing length bytes not compared", SIG + TRAIL + RB + END, 2, RDEOF},
        {"record shorter than its items", SIG + RA + SHORT + RB + END, 1, RDERR},
        {"length byte above 0x82", SIG + RA + BLOCK(0x83, "") + END, 1, RDERR},
        {"length byte 0xFF", SIG + RA + "\xff" + END, 1, RDERR},
        {"end byte inside a record", SIG + RA.substr(0, 260) + END, 0, RDERR},
        {"file ends inside a block", SIG + RA + RB.substr(0, 300), 1, RDERR},
        {"file ends before a trailing length byte", SIG + RA.substr(0, 129), 0, RDERR},
        {"file ends where the end byte belongs", SIG + RA, 1, RDERR},
        {"empty record", SIG + BLOCK(0, "") + END, 0, RDERR},
        {"wrong signature", "\x4A" + RA + END, 0, RDERR},
        {"empty file", "", 0, RDERR},
        {"a text file under the unformatted name", "H2O       J 3/61    18.01534\r\n", 0, RDERR},
    };
    for (const BCASE& C : CASES) {
        D.put("T.FRD", C.FILE);
        for (bool KEEP : {true, false}) {
            READRES IN = GETFILE("T.FRD", true, KEEP);
            EXPECT_EQ(IN.RECS.size(), C.NREC) << C.WHAT;
            EXPECT_EQ(IN.LAST, C.LAST) << C.WHAT;
            if (IN.RECS.size() >= 1) {
                EXPECT_TRUE(SAMEREC(IN.RECS[0], A, KEEP)) << C.WHAT;
            }
            if (IN.RECS.size() >= 2) {
                EXPECT_TRUE(SAMEREC(IN.RECS[1], B, KEEP)) << C.WHAT;
            }
        }
    }
}

TEST_F(FRD, ClosedChannelIsAReadError)
{
    SPREC R;
    EXPECT_EQ(species::SPREAD(harness::IO(), 8, R, true), RDERR);
    EXPECT_EQ(species::SPWRITE(harness::IO(), 9, R), 1);
}
