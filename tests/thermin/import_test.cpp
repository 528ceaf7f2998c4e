// import_test.cpp: the records THERMIN makes: the tables against the polynomials and
// against JANAF values, the extrapolated entries, the composition, the pressure
// conversion, and the CHEMKIN form against the NASA-Glenn form.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "species/extrap.h"
#include "tests/thermin/th.h"

using namespace thtest;
using thermin::MKREC;
using thermin::THOPT;

namespace {

const double R = 8.314510;        // J/(mol K), the constant of the fits
const double LNATM = std::log(1.01325);

const thermin::THDATA& NASA()
{
    static thermin::THDATA D = [] {
        std::ifstream F(NASADATA());
        thermin::THDATA X;
        thermin::RDNASA(F, "thermo.inp", X);
        return X;
    }();
    return D;
}

const thermin::DENTAB& DENS()
{
    static thermin::DENTAB T = [] {
        std::ifstream F(NASADENS());
        thermin::DENTAB X;
        thermin::RDDENS(F, "densities.tsv", X);
        return X;
    }();
    return T;
}

SPREC MAKE(const thermin::THSPEC& SP, double PREF = thermin::PBAR)
{
    THOPT O;
    O.PREF = PREF;
    SPREC REC;
    MKREC(SP, O, DENS(), REC);
    return REC;
}

// Every species of the sample sets.
const char* const SAMPLES[] = {
    "N2", "O2", "Ar", "CO2", "H2O", "CO", "H2", "OH", "H", "O", "NO", "N", "HO2", "NO2",
    "N2O", "H2O2", "HCO", "CH4", "C2H2,acetylene", "C(gr)", "O3", "N2+", "O2+", "NO+",
    "N+", "O+", "Ar+", "e-", "H2O(L)", "H2O(cr)", "AL", "ALO", "AL2O", "ALO2", "AL2O2",
    "AL(cr)", "AL(L)", "AL2O3(a)", "AL2O3(L)"};

}  // namespace

TEST(Import, TablesAgreeWithThePolynomialsAtTheGridPoints)
{
    for (const char* NAME : SAMPLES) {
        const thermin::THSPEC& SP = FIND(NASA(), NAME);
        const SPREC REC = MAKE(SP);
        const double SHIFT = SP.COND ? 0.0 : LNATM;  // 1 bar -> 1 atm for a gas
        EXPECT_FLOAT_EQ(REC.SPHFOR, (float)(SP.HF / 4184.0)) << NAME;
        EXPECT_FLOAT_EQ(REC.SPWMOL, (float)SP.WMOL) << NAME;
        for (int J = REC.SPILOW; J <= REC.SPIHI; ++J) {
            const double T = species::TGRID(J);
            const thermin::THINT* I = thermin::THFIND(SP, T);
            ASSERT_NE(I, nullptr) << NAME << " T=" << T;
            double CPR, HRT, SR;
            NASA9(*I, T, CPR, HRT, SR);
            const double S = R * (SR - SHIFT) / 4.184;
            const double DH = (R * T * HRT - SP.HF) / 4184.0;
            EXPECT_NEAR(REC.SPS0(J), S, 1e-6 * std::fabs(S) + 1e-6) << NAME << " T=" << T;
            if (J == 2) {
                EXPECT_EQ(REC.SPDH(2), 0.0f) << NAME;  // by definition, exactly
                EXPECT_NEAR(DH, 0.0, 2e-4) << NAME << ": the polynomial at 298.15 K";
            } else {
                EXPECT_NEAR(REC.SPDH(J), DH, 1e-6 * std::fabs(DH) + 1e-6) << NAME << " T=" << T;
            }
        }
    }
}

TEST(Import, ValuesOfTheJanafTables)
{
    // JANAF (Chase 1998) at 1 bar, J and kJ per mol; the records at 1 atm in cal, kcal.
    struct JCASE { const char* NAME; double T, S, DH; bool GAS; };
    const JCASE CASES[] = {
        {"CO2", 298.15, 213.785, 0.0, true},     {"CO2", 1000.0, 269.299, 33.397, true},
        {"H2O", 298.15, 188.834, 0.0, true},     {"H2O", 1000.0, 232.738, 26.000, true},
        {"N2", 298.15, 191.609, 0.0, true},      {"N2", 1000.0, 228.170, 21.463, true},
        {"C(gr)", 298.15, 5.740, 0.0, false},
        {"C(gr)", 1000.0, 24.457, 11.795, false}, {"H2O(L)", 298.15, 69.950, 0.0, false},
        {"AL2O3(a)", 298.15, 50.950, 0.0, false},
    };
    for (const JCASE& C : CASES) {
        const SPREC REC = MAKE(FIND(NASA(), C.NAME));
        int J = 0;
        for (int K = 1; K <= 60; ++K)
            if (species::TGRID(K) == C.T) J = K;
        const double S = (C.S - (C.GAS ? R * LNATM : 0.0)) / 4.184;
        EXPECT_NEAR(REC.SPS0(J), S, 0.02) << C.NAME << " " << C.T;
        EXPECT_NEAR(REC.SPDH(J), C.DH / 4.184, 0.01) << C.NAME << " " << C.T;
    }
    // Enthalpies of formation, kJ/mol.
    EXPECT_NEAR(MAKE(FIND(NASA(), "CO2")).SPHFOR, -393.51 / 4.184, 0.01);
    EXPECT_NEAR(MAKE(FIND(NASA(), "H2O")).SPHFOR, -241.826 / 4.184, 0.01);
}

TEST(Import, OutOfRangeEntriesAreExactlyThoseOfExtrapAndMarkedByTheRange)
{
    struct XCASE { const char* NAME; int A, B; };
    const XCASE CASES[] = {
        {"AL2O3(L)", 24, 60},  // data 2327-6000 K
        {"AL(cr)", 1, 9},      // data 200-933.61 K
        {"AL(L)", 10, 60},     // data 933.61-6000 K
        {"AL2O3(a)", 1, 23},   // data 200-2327 K
        {"H2O(L)", 2, 6},      // data 273.15-600 K
        {"H2O(cr)", 1, 1},     // data 200-273.15 K: one grid point
        {"e-", 2, 60},         // data from 298.15 K
        {"N2+", 2, 60},
        {"CO2", 1, 60},        // data 200-6000 K: nothing extrapolated
    };
    for (const XCASE& C : CASES) {
        const SPREC REC = MAKE(FIND(NASA(), C.NAME));
        EXPECT_EQ(REC.SPILOW, C.A) << C.NAME;
        EXPECT_EQ(REC.SPIHI, C.B) << C.NAME;
        for (int J = 1; J <= 60; ++J)
            EXPECT_EQ(species::ISEXTR(REC, J), J < C.A || J > C.B) << C.NAME << " j=" << J;
        // The untabulated entries again from the tabulated ones alone.
        SPREC X = REC;
        for (int J = 1; J <= 60; ++J)
            if (species::ISEXTR(X, J)) X.SPS0(J) = X.SPDH(J) = 1.0e6f;
        species::EXTRAP(X, species::XBOTH);
        for (int J = 1; J <= 60; ++J) {
            EXPECT_EQ(BITS(X.SPS0(J)), BITS(REC.SPS0(J))) << C.NAME << " j=" << J;
            EXPECT_EQ(BITS(X.SPDH(J)), BITS(REC.SPDH(J))) << C.NAME << " j=" << J;
        }
    }
}

TEST(Import, CompositionWithChargeAsElectrons)
{
    struct CCASE { const char* NAME; const char* ATOMS; };  // "count symbol" pairs
    const CCASE CASES[] = {
        {"N2+", "2N -1e-"}, {"e-", "1e-"}, {"CO2", "1C 2O"}, {"AL2O3(a)", "2Al 3O"},
        {"Ar", "1Ar"}, {"Ar+", "1Ar -1e-"}, {"C(gr)", "1C"},
    };
    for (const CCASE& C : CASES) {
        const SPREC REC = MAKE(FIND(NASA(), C.NAME));
        std::string GOT;
        for (int I = 1; I <= 6; ++I) {
            if (REC.SPNAT(I) == 0) {
                EXPECT_TRUE(REC.SPSYM(I).isblank()) << C.NAME;
                continue;
            }
            GOT += (GOT.empty() ? "" : " ") + std::to_string(REC.SPNAT(I)) + REC.SPSYM(I).trimmed();
        }
        EXPECT_EQ(GOT, C.ATOMS) << C.NAME;
    }
}

TEST(Import, NamesReferencesAndDensities)
{
    const SPREC CO = MAKE(FIND(NASA(), "CO"));
    EXPECT_EQ(CO.SPNAME.sv(), "CO      ");
    EXPECT_EQ(CO.SPREF.sv(), "tpis79  ");  // the date code
    EXPECT_EQ(CO.SPDENS, 0.0f);
    // A long name is cut to 8 characters; a rename replaces it.
    const thermin::THSPEC& C2H2 = FIND(NASA(), "C2H2,acetylene");
    EXPECT_EQ(MAKE(C2H2).SPNAME.sv(), "C2H2,ace");
    THOPT O;
    O.NAME = "C2H2";
    SPREC REC;
    MKREC(C2H2, O, DENS(), REC);
    EXPECT_EQ(REC.SPNAME.sv(), "C2H2    ");
    // Condensed: the table's density, or the option's before it.
    EXPECT_FLOAT_EQ(MAKE(FIND(NASA(), "AL2O3(a)")).SPDENS, 3.97f);
    O = THOPT{};
    O.HAVERO = true;
    O.DENS = 4.0;
    MKREC(FIND(NASA(), "AL2O3(a)"), O, DENS(), REC);
    EXPECT_FLOAT_EQ(REC.SPDENS, 4.0f);
}

TEST(Import, ReferencePressureConvertsGasEntropiesOnly)
{
    for (const char* NAME : {"CO2", "H2O(L)", "C(gr)", "e-"}) {
        const thermin::THSPEC& SP = FIND(NASA(), NAME);
        const SPREC BAR = MAKE(SP, thermin::PBAR), ATM = MAKE(SP, thermin::PATM);
        const double D = SP.COND ? 0.0 : R * LNATM / 4.184;  // 0.02616 cal/(mol K)
        for (int J = BAR.SPILOW; J <= BAR.SPIHI; ++J) {
            EXPECT_NEAR(ATM.SPS0(J) - BAR.SPS0(J), D, 1e-5) << NAME << " j=" << J;
            EXPECT_EQ(ATM.SPDH(J), BAR.SPDH(J)) << NAME;
        }
    }
}

TEST(Import, ChemkinFormAgreesWithTheNasaGlennFits)
{
    // GRI-Mech 3.0's fits of H2O and CO2 (200-3500 K, 1 bar) against NASA-Glenn's:
    // two independent fits of the same tables.
    const thermin::THDATA CK = FIXDATA("small.thermo");
    for (const char* NAME : {"H2O", "CO2"}) {
        const SPREC A = MAKE(FIND(CK, NAME)), B = MAKE(FIND(NASA(), NAME));
        EXPECT_EQ(A.SPILOW, 1);
        EXPECT_EQ(A.SPIHI, 35) << NAME;  // to 3500 K
        EXPECT_NEAR(A.SPWMOL, B.SPWMOL, 1e-4) << NAME << ": summed from the atomic weights";
        EXPECT_NEAR(A.SPHFOR, B.SPHFOR, 0.05) << NAME;
        EXPECT_EQ(A.SPDH(2), 0.0f);
        for (int J = 1; J <= 35; ++J) {
            EXPECT_NEAR(A.SPS0(J), B.SPS0(J), 0.05) << NAME << " j=" << J;
            EXPECT_NEAR(A.SPDH(J) + A.SPHFOR, B.SPDH(J) + B.SPHFOR, 0.06) << NAME << " j=" << J;
        }
    }
}

TEST(Import, ChemkinSpecialCases)
{
    const thermin::THDATA CK = FIXDATA("small.thermo");
    // A charged species: E -1 is -1 e-, one electron lighter.
    const SPREC ARP = MAKE(FIND(CK, "AR+"));
    EXPECT_EQ(ARP.SPSYM(1).sv(), "Ar");
    EXPECT_EQ(ARP.SPSYM(2).sv(), "e-");
    EXPECT_EQ(ARP.SPNAT(2), -1);
    EXPECT_FLOAT_EQ(ARP.SPWMOL, (float)(39.948 - 0.000548579903));
    // Tlow = 300 K: 298.15 K lies outside and is extrapolated from 300-400 K.
    EXPECT_EQ(ARP.SPILOW, 3);
    EXPECT_EQ(ARP.SPIHI, 50);
    EXPECT_NEAR(ARP.SPDH(2), 0.0, 1e-6);
    // A condensed species of constant Cp = R: analytic tables, entropy unconverted.
    thermin::DENTAB DT;
    DT.ROWS.push_back({"CSOLID", 2.0});
    SPREC C;
    MKREC(FIND(CK, "CSOLID"), THOPT{}, DT, C);
    EXPECT_FLOAT_EQ(C.SPDENS, 2.0f);
    EXPECT_FLOAT_EQ(C.SPHFOR, 0.0f);
    for (int J = 1; J <= 60; ++J) {
        const double T = species::TGRID(J);
        EXPECT_NEAR(C.SPS0(J), R * (std::log(T) + 0.5) / 4.184, 1e-4) << J;
        if (J != 2) {
            EXPECT_NEAR(C.SPDH(J), R * (T - 298.15) / 4184.0, 1e-5) << J;
        }
    }
    // Six atom types fill the record; a seventh cannot be stored.
    const SPREC SIX = MAKE(FIND(CK, "SIX"));
    EXPECT_EQ(SIX.SPSYM(6).sv(), "Cl");
    EXPECT_THROW(MAKE(FIND(CK, "BIG")), thermin::THFAIL);
}

TEST(Import, SpeciesThatCannotBeTabulated)
{
    const thermin::THDATA D = FIXDATA("small.inp");
    struct FCASE { const char* NAME; const char* MSG; };
    const FCASE CASES[] = {
        {"B2H6(L)", "no temperature intervals"},  // an assigned enthalpy only
        {"Air", "not a whole number"},            // a mixture's fractional composition
        {"H2O(L)", "no density"},                 // condensed: no table given here
    };
    for (const FCASE& C : CASES) {
        try {
            SPREC REC;
            MKREC(FIND(D, C.NAME), THOPT{}, thermin::DENTAB{}, REC);
            ADD_FAILURE() << C.NAME << " was accepted";
        } catch (const thermin::THFAIL& F) {
            EXPECT_NE(F.MSG.find(C.MSG), std::string::npos) << F.MSG;
        }
    }
}
