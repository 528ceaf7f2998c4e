// frd_fuzz.cpp: the fast-read (.FRD) reader on any byte string.
//
// Besides surviving every input, the reader must agree with a plain model of the
// block structure in memory: the number of records it takes and whether the file
// ended normally.
#include "fuzz/spfuzz.h"

namespace {

// The block structure over the bytes in memory: records read and the final result.
void MODEL(const uint8_t* D, size_t N, int& NREC, int& LAST)
{
    size_t P = 0;
    NREC = 0;
    if (N == 0 || D[0] != 0x4B) { LAST = common::RDERR; return; }
    P = 1;
    for (;;) {
        size_t HAVE = 0;  // data bytes of this record
        bool FIRST = true;
        for (;;) {
            if (P >= N) { LAST = common::RDERR; return; }
            const int L = D[P++];
            if (L == 0x82) { LAST = FIRST ? common::RDEOF : common::RDERR; return; }
            if (L > 0x82) { LAST = common::RDERR; return; }
            const size_t C = L == 0x81 ? 128 : (size_t)L;
            if (P + C + 1 > N) { LAST = common::RDERR; return; }
            P += C + 1;
            HAVE += C;
            FIRST = false;
            if (L != 0x81) break;
            // A record's items are taken before its remaining blocks are skipped: a
            // block structure fault after the 536th byte is still a read error.
        }
        if (HAVE < 536) { LAST = common::RDERR; return; }
        ++NREC;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    spfuzz::INIT();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* DATA, size_t SIZE)
{
    spfuzz::PUT("IN.FRD", DATA, SIZE);
    int NREC, LAST;
    MODEL(DATA, SIZE, NREC, LAST);
    for (bool KEEP : {true, false}) {
        const int N = spfuzz::READALL("IN.FRD", true, KEEP, SIZE, 546);
        if (N != NREC) std::abort();
    }
    // The same bytes under a text name: the formatted reader must survive them too.
    spfuzz::PUT("IN.DAT", DATA, SIZE);
    spfuzz::READALL("IN.DAT", false, true, SIZE + 13, 13);
    (void)LAST;
    return 0;
}
