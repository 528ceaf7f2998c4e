// sprecs.h: species records and species files for the tests of the file forms and of
// the loaders (header only; also used by tests/getspf).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/channel.h"
#include "common/format.h"
#include "species/record.h"
#include "species/spfile.h"

namespace sptest {

using species::SPREC;

// A record with values in every field: species K of a family, table values that vary
// with K and the grid index, the atoms given as (count, symbol) pairs.
inline SPREC MKREC(const std::string& NAME, int K,
                   std::initializer_list<std::pair<int, const char*>> ATOMS = {{2, "H "}, {1, "O "}})
{
    SPREC R;
    R.SPNAME.set(NAME);
    R.SPREF.set("J 3/61");
    R.SPWMOL = 18.01534f + (float)K;
    R.SPHFOR = -57.798f + 1.25f * (float)K;
    R.SPILOW = (int16_t)(1 + K % 3);
    R.SPDENS = K % 2 == 0 ? 0.0f : 0.917f + 0.001f * (float)K;
    int I = 0;
    for (const auto& A : ATOMS) {
        ++I;
        R.SPNAT(I) = (int16_t)A.first;
        R.SPSYM(I).set(A.second);
    }
    R.SPIHI = (int16_t)(K % 4 == 0 ? 0 : 60 - K % 5);
    for (int J = 1; J <= species::NGRID; ++J) {
        R.SPS0(J) = 35.0f + 0.731f * (float)J + 0.013f * (float)K;
        R.SPDH(J) = J == 1 ? -0.983f : J == 2 ? 0.0f : 0.0173f * (float)(J * J) + 0.01f * (float)K;
    }
    return R;
}

// The bits of a float, so that -0.0, NaN payloads and denormals compare exactly.
inline uint32_t BITS(float X)
{
    uint32_t U;
    std::memcpy(&U, &X, 4);
    return U;
}

// Every field equal, reals bit for bit.
inline ::testing::AssertionResult SAMEREC(const SPREC& A, const SPREC& B, bool REF = true)
{
    auto DIFF = [&](const char* F, int J = 0) {
        return ::testing::AssertionFailure() << "field " << F << (J ? "(" + std::to_string(J) + ")" : "")
                                             << " differs for " << A.SPNAME.trimmed();
    };
    if (A.SPNAME != B.SPNAME) return DIFF("SPNAME");
    if (REF && A.SPREF != B.SPREF) return DIFF("SPREF");
    if (BITS(A.SPWMOL) != BITS(B.SPWMOL)) return DIFF("SPWMOL");
    if (BITS(A.SPHFOR) != BITS(B.SPHFOR)) return DIFF("SPHFOR");
    if (A.SPILOW != B.SPILOW) return DIFF("SPILOW");
    if (BITS(A.SPDENS) != BITS(B.SPDENS)) return DIFF("SPDENS");
    for (int I = 1; I <= species::NSLOT; ++I) {
        if (A.SPNAT(I) != B.SPNAT(I)) return DIFF("SPNAT", I);
        if (A.SPSYM(I) != B.SPSYM(I)) return DIFF("SPSYM", I);
    }
    if (A.SPIHI != B.SPIHI) return DIFF("SPIHI");
    for (int J = 1; J <= species::NGRID; ++J) {
        if (BITS(A.SPS0(J)) != BITS(B.SPS0(J))) return DIFF("SPS0", J);
        if (BITS(A.SPDH(J)) != BITS(B.SPDH(J))) return DIFF("SPDH", J);
    }
    return ::testing::AssertionSuccess();
}

// Write the records as a new species file NAME (in the current directory); the form
// follows UNF.  Returns false when the file could not be created.
inline bool PUTFILE(const std::string& NAME, const std::vector<SPREC>& RECS, bool UNF, int UNIT = 9)
{
    common::Channels io;
    if (common::FOPEN(io, UNIT, NAME.c_str(), (int)NAME.size(), true, UNF, true) != 0) return false;
    bool OK = true;
    for (const SPREC& R : RECS) OK = OK && species::SPWRITE(io, UNIT, R) == 0;
    common::FCLOSE(io, UNIT);
    return OK;
}

// Read a species file to its end: the records read and the result of the last read.
struct READRES {
    std::vector<SPREC> RECS;
    int LAST = common::RDOK;
};
inline READRES GETFILE(const std::string& NAME, bool UNF, bool KEEPREF, int UNIT = 8,
                       int MAXREC = 1000)
{
    READRES RES;
    common::Channels io;
    if (common::FOPEN(io, UNIT, NAME.c_str(), (int)NAME.size(), false, UNF, false) != 0) {
        ADD_FAILURE() << "cannot open " << NAME;
        RES.LAST = -99;
        return RES;
    }
    for (int N = 0; N < MAXREC; ++N) {
        SPREC R;
        RES.LAST = species::SPREAD(io, UNIT, R, KEEPREF);
        if (RES.LAST != common::RDOK) break;
        RES.RECS.push_back(R);
    }
    common::FCLOSE(io, UNIT);
    return RES;
}

}  // namespace sptest
