// dat_fuzz.cpp: the text-form (.DAT) readers on any byte string.
//
// The two readers take the same columns but 9-18, which the manager's reads as
// characters (11-18, a read that cannot fail) and the solver's skips: on any input
// both must take the same number of records.
#include "fuzz/spfuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    spfuzz::INIT();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* DATA, size_t SIZE)
{
    spfuzz::PUT("IN.DAT", DATA, SIZE);
    // Every record takes 13 lines, each at least its line end or the file's end.
    const int NM = spfuzz::READALL("IN.DAT", false, true, SIZE + 13, 13);
    const int NS = spfuzz::READALL("IN.DAT", false, false, SIZE + 13, 13);
    if (NM != NS) std::abort();
    // The same bytes under the unformatted name.
    spfuzz::PUT("IN.FRD", DATA, SIZE);
    spfuzz::READALL("IN.FRD", true, false, SIZE + 546, 546);
    return 0;
}
