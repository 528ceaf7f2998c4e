// samples_test.cpp: the sample species files of data/: both readers load every one in
// both forms, the two forms hold the same records, and the files are what the script
// makes with the built import program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "common/dialog.h"
#include "solver/dialogue/dialogue.h"
#include "tests/thermin/th.h"

using namespace thtest;

namespace {

// One sample set: NAME is the file stem, to which the tests append .DAT or .FRD, and SPECIES gives
// the names in record order, because the tests compare them index by index.
struct SAMPLE {
    const char* NAME;
    std::vector<std::string> SPECIES;
};

// Names stand here as the records hold them after trimming, within 8 characters, so C2H2 rather
// than C2H2,acetylene. COMB already has 20 entries, the limit tested below; one more species there
// fails the load test.
const SAMPLE SETS[] = {
    {"COMB", {"N2", "O2", "Ar", "CO2", "H2O", "CO", "H2", "OH", "H", "O", "NO", "N", "HO2",
              "NO2", "N2O", "H2O2", "HCO", "CH4", "C2H2", "C(gr)"}},
    {"HYDOX", {"H2", "O2", "H2O", "H", "O", "OH", "HO2", "H2O2", "O3"}},
    {"IONAIR", {"N2", "O2", "Ar", "NO", "N", "O", "NO2", "N2O", "N2+", "O2+", "NO+", "N+", "O+",
                "Ar+", "e-"}},
    {"WATER", {"H2O", "H2O(L)", "H2O(cr)", "H2", "O2", "OH", "H", "O"}},
    {"ALOX", {"O2", "O", "AL", "ALO", "AL2O", "ALO2", "AL2O2", "AL(cr)", "AL(L)", "AL2O3(a)",
              "AL2O3(L)"}},
};

const harness::fs::path DATADIR = harness::SRCPATH("data");

}  // namespace

TEST(Samples, EveryFileLoadsInBothReadersAndForms)
{
    for (const SAMPLE& S : SETS)
        for (const char* EXT : {".DAT", ".FRD"})
            for (bool KEEPREF : {false, true}) {
                const std::string F = std::string(S.NAME) + EXT;
                int RC;
                const std::vector<SPREC> V = READALL(DATADIR, F, KEEPREF, RC);
                // READALL presets RC to RDERR and returns no records when the file cannot be
                // opened, so a missing file fails here as well as at the size check.
                EXPECT_EQ(RC, common::RDEOF) << F << ": read to its normal end";
                // Fatal on a mismatch, because the loop below indexes SPECIES by record number.
                ASSERT_EQ(V.size(), S.SPECIES.size()) << F;
                EXPECT_LE(V.size(), 20u) << F << ": the solver loads 20";
                std::set<std::string> ATOMS;
                for (size_t K = 0; K < V.size(); ++K) {
                    EXPECT_EQ(V[K].SPNAME.trimmed(), S.SPECIES[K]) << F;
                    // Only the manager's reader (KEEPREF true) keeps the reference, so this also
                    // requires every sample record to carry a nonblank one.
                    EXPECT_EQ(V[K].SPREF.isblank(), !KEEPREF) << F;
                    EXPECT_GE(V[K].SPILOW, 1);
                    EXPECT_LE(V[K].SPIHI, 60);
                    EXPECT_LE(V[K].SPILOW, V[K].SPIHI);
                    // The test is for nonzero, not positive: an ion such as N2+ holds e- with
                    // count -1, and e- takes up one of the atom types too.
                    for (int I = 1; I <= 6; ++I)
                        if (V[K].SPNAT(I) != 0) ATOMS.insert(V[K].SPSYM(I).trimmed());
                }
                EXPECT_LE(ATOMS.size(), 8u) << F << ": the solver's atom types";
            }
}

TEST(Samples, EquimixLoadsEveryFile)
{
    // The solver's own loading dialogue, given the file's name: all species are
    // taken (no refusal, which would ask again and meet the end of the answers).
    for (const SAMPLE& S : SETS)
        for (const char* EXT : {".DAT", ".FRD"}) {
            const std::string F = std::string(S.NAME) + EXT;
            harness::SCRATCH D({{"data/" + F}});
            // The dialogue gets the bare file name, so the working directory must be the scratch
            // one while it runs. W is declared after D and is therefore destroyed before it.
            harness::INDIR W(D.DIR);
            harness::IO().opnfil = dialogue::opnfil_equimix;
            harness::RESETHINTS();
            thermo::FILETAB T;
            const harness::CONRES C = harness::CONRUN(F + "\n", [&] { dialogue::GETSPF(harness::IO(), T); });
            EXPECT_FALSE(C.ENDED) << F << "\n" << C.OUT;
            EXPECT_EQ(T.FNS, (int)S.SPECIES.size()) << F;
            EXPECT_EQ(T.KSPUNF, std::string(EXT) == ".FRD" ? 1 : 0) << F;
            // FSNAME counts from 1, SPECIES from 0.
            for (int K = 1; K <= T.FNS; ++K) EXPECT_EQ(T.FSNAME(K).trimmed(), S.SPECIES[K - 1]) << F;
        }
}

TEST(Samples, BothFormsHoldTheSameRecords)
{
    // The text form prints the molal mass with 5 decimals and the rest with 3.
    auto close = [](float DAT, float FRD, double HALF) {
        // HALF is half a unit of the last printed decimal; the relative term allows for
        // single-precision rounding. For an entropy of 50.0 the limit is about 0.0005 + 0.0002 =
        // 0.0007; for a zero in the .FRD form it is HALF alone.
        return std::fabs((double)DAT - (double)FRD) <= HALF * (1.0 + 1e-6) + 4e-6 * std::fabs(FRD);
    };
    for (const SAMPLE& S : SETS) {
        int RC1, RC2;
        // KEEPREF is true for both files; with the solver's reader the references would be blank
        // and comparing them would show nothing.
        const std::vector<SPREC> D = READALL(DATADIR, std::string(S.NAME) + ".DAT", true, RC1);
        const std::vector<SPREC> U = READALL(DATADIR, std::string(S.NAME) + ".FRD", true, RC2);
        ASSERT_EQ(D.size(), U.size()) << S.NAME;
        for (size_t K = 0; K < D.size(); ++K) {
            const SPREC &A = D[K], &B = U[K];
            const std::string W = std::string(S.NAME) + " " + B.SPNAME.trimmed();
            EXPECT_EQ(A.SPNAME, B.SPNAME) << W;
            EXPECT_EQ(A.SPREF, B.SPREF) << W;
            EXPECT_EQ(A.SPILOW, B.SPILOW) << W;
            EXPECT_EQ(A.SPIHI, B.SPIHI) << W;
            for (int I = 1; I <= 6; ++I) {
                EXPECT_EQ(A.SPNAT(I), B.SPNAT(I)) << W;
                EXPECT_EQ(A.SPSYM(I), B.SPSYM(I)) << W;
            }
            EXPECT_TRUE(close(A.SPWMOL, B.SPWMOL, 0.5e-5)) << W;
            EXPECT_TRUE(close(A.SPHFOR, B.SPHFOR, 0.5e-3)) << W;
            EXPECT_TRUE(close(A.SPDENS, B.SPDENS, 0.5e-3)) << W;
            // All 60 entries are compared, the extrapolated ones outside SPILOW..SPIHI included.
            for (int J = 1; J <= 60; ++J) {
                EXPECT_TRUE(close(A.SPS0(J), B.SPS0(J), 0.5e-3)) << W << " S j=" << J;
                EXPECT_TRUE(close(A.SPDH(J), B.SPDH(J), 0.5e-3)) << W << " H j=" << J;
            }
        }
    }
}

TEST(Samples, TheScriptRemakesThemByteForByte)
{
    // The committed files are what the script makes with the program built here.
    harness::SCRATCH OUT;
    const std::string CMD = "'" + harness::SRCPATH("data/make-samples").string() + "' '" +
                            harness::PROGPATH("thermin") + "' '" + OUT.DIR.string() +
                            "' >/dev/null";
    // Fatal, since after a failed script the comparisons below would report files as stale for the
    // wrong reason.
    ASSERT_EQ(std::system(CMD.c_str()), 0) << CMD;
    for (const SAMPLE& S : SETS)
        for (const char* EXT : {".DAT", ".FRD"}) {
            const std::string F = std::string(S.NAME) + EXT;
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files' contents,
            // which for .FRD are binary.
            EXPECT_TRUE(OUT.get(F) == harness::READFILE(DATADIR / F)) << F << " is stale";
        }
}
