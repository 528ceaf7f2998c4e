// spfuzz.h: what every fuzz target of the species readers shares.  The input bytes
// become a file in a private scratch directory, opened on a channel as a species file
// of the given form, and read record by record with both readers (the manager's,
// which keeps the reference, and the solver's).  Any byte string must end in
// records, the end of the file or a read error: never a crash, never an endless
// read, never a read outside the data (the sanitizers watch that).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "common/channel.h"
#include "common/format.h"
#include "species/spfile.h"

namespace spfuzz {

// Once per process: work in a fresh directory, so that the names used are ours.
inline void INIT()
{
    // In memory where the host has it: the inputs are written and read as files.
    char SHM[] = "/dev/shm/spfuzz-XXXXXX", TMP[] = "/tmp/spfuzz-XXXXXX";
    char* T = ::mkdtemp(SHM);
    if (!T) T = ::mkdtemp(TMP);
    if (!T || ::chdir(T) != 0) std::abort();
}

inline void PUT(const char* NAME, const uint8_t* DATA, size_t SIZE)
{
    std::FILE* F = std::fopen(NAME, "wb");
    if (!F) std::abort();
    if (SIZE) std::fwrite(DATA, 1, SIZE, F);
    std::fclose(F);
}

// Read NAME to its end with one reader; returns the records read.  A reader that
// returns more records than the file could hold has not advanced: a fault.
inline int READALL(const char* NAME, bool UNF, bool KEEPREF, size_t SIZE, size_t MINREC)
{
    common::Channels io;
    if (common::FOPEN(io, 8, NAME, (int)std::string(NAME).size(), false, UNF, false) != 0) std::abort();
    int N = 0;
    for (;;) {
        species::SPREC R;
        const int RC = species::SPREAD(io, 8, R, KEEPREF);
        if (RC == common::RDEOF || RC == common::RDERR) break;
        if (RC != common::RDOK) std::abort();  // no other result exists
        ++N;
        if ((size_t)N * MINREC > SIZE) std::abort();
    }
    common::FCLOSE(io, 8);
    return N;
}

}  // namespace spfuzz
