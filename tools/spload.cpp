// spload.cpp: the loading dialogue of EQUIMIX on one species file, and the table it
// loaded, for the species-file mutation check (tools/spmutate.py).
//
//   spload NAME      (NAME a file of the current directory, as typed at the prompt)
//
// The dialogue is given NAME as its one answer.  It either loads the file, or
// refuses it and asks again, and then meets the end of its input.  Printed: the
// transcript of the dialogue, a line "=== LOADED" or "=== REFUSED", and the file
// species table as loaded, every real as the bits of its single-precision value
// (so that a comparison is exact, NaN included):
//
//   FNS n  FNA m
//   ATOM i symbol            (characters in hex)
//   SP k name|wmol hfor dens|ilow ihi|n(1..m)|s0(1..60)|dh(1..60)
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "common/channel.h"
#include "solver/dialogue/dialogue.h"

namespace {

// Characters as hex, two digits each: a name may hold any byte.
std::string HEX(std::string_view S)
{
    std::string R;
    char B[3];
    for (unsigned char C : S) {
        std::snprintf(B, sizeof B, "%02x", C);
        R += B;
    }
    return R;
}

uint32_t BITS(float X)
{
    uint32_t B;
    std::memcpy(&B, &X, 4);
    return B;
}

}  // namespace

int main(int ARGC, char** ARGV)
{
    if (ARGC != 2) {
        std::fprintf(stderr, "usage: spload NAME\n");
        return 2;
    }
    static thermo::FILETAB F;
    std::istringstream IN(std::string(ARGV[1]) + "\n");
    std::ostringstream OUT;
    common::Channels io;
    common::CONSOLE(io, &IN, &OUT);
    io.opnfil = dialogue::opnfil_equimix;
    bool LOADED = true;
    try {
        dialogue::GETSPF(io, F);
    } catch (const common::ENDINPUT&) {
        LOADED = false;  // refused, and asked again
        common::FCLOSEALL(io);
    }
    common::CONSOLE(io, nullptr, nullptr);
    std::fputs(OUT.str().c_str(), stdout);
    std::printf("\n=== %s\n", LOADED ? "LOADED" : "REFUSED");
    std::printf("FNS %d FNA %d\n", F.FNS, F.FNA);
    for (int I = 1; I <= F.FNA; ++I) std::printf("ATOM %d %s\n", I, HEX(F.FATSYM(I).sv()).c_str());
    for (int K = 1; K <= F.FNS; ++K) {
        std::printf("SP %d %s|%08" PRIx32 " %08" PRIx32 " %08" PRIx32 "|%d %d|", K,
                    HEX(F.FSNAME(K).sv()).c_str(), BITS(F.FWMOL(K)), BITS(F.FHFOR(K)),
                    BITS(F.FDENS(K)), F.FILOW(K), F.FIHI(K));
        for (int I = 1; I <= F.FNA; ++I) std::printf("%s%d", I > 1 ? " " : "", F.FNAT(I, K));
        std::printf("|");
        for (int J = 1; J <= species::NGRID; ++J) std::printf("%s%08" PRIx32, J > 1 ? " " : "", BITS(F.FS0(K, J)));
        std::printf("|");
        for (int J = 1; J <= species::NGRID; ++J) std::printf("%s%08" PRIx32, J > 1 ? " " : "", BITS(F.FDH(K, J)));
        std::printf("\n");
    }
    return 0;
}
