// setup.h: the cases of the benchmarks, built the way the set-up dialogue builds
// them: a species file loaded by GETSPF (its console on strings), the run's species
// chosen by name (the gas species in one phase, each condensed species in a phase of
// its own), and the atom populations of methane-air (CH4 + 2 O2 + 7.52 N2, with the
// argon of the air where argon is a species of the run).
#pragma once
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "common/channel.h"
#include "common/format.h"
#include "solver/dialogue/dialogue.h"
#include "solver/engine/engine.h"
#include "solver/state/filetab.h"
#include "solver/state/state.h"

namespace bench {

// Output that goes nowhere, and input that is an endless run of empty lines.
struct NULLBUF : std::streambuf {
    int overflow(int C) override { return C; }
    std::streamsize xsputn(const char*, std::streamsize N) override { return N; }
};
struct RETURNS : std::streambuf {
    char B[4096];
    RETURNS() { for (char& C : B) C = '\n'; setg(B, B, B + sizeof B); }
    int underflow() override { setg(B, B, B + sizeof B); return '\n'; }
};

inline std::string DATADIR() { return std::string(EQ_SOURCE_DIR) + "/data"; }

// The benchmarks' channels: the console writes to nowhere.
inline std::ostream& NOWHERE()
{
    static NULLBUF NB;
    static std::ostream NOUT(&NB);
    return NOUT;
}
inline common::Channels& IO()
{
    static common::Channels* C = [] {
        auto* X = new common::Channels;
        common::CONSOLE(*X, nullptr, &NOWHERE());
        return X;
    }();
    return *C;
}

// Load NAME (COMB.DAT or COMB.FRD) from data/ into F, as the program does.
inline void LOAD(thermo::FILETAB& F, const char* NAME)
{
    const std::filesystem::path HERE = std::filesystem::current_path();
    std::filesystem::current_path(DATADIR());
    std::istringstream IN(std::string(NAME) + "\n");
    common::CONSOLE(IO(), &IN, &NOWHERE());
    dialogue::GETSPF(IO(), F);
    common::CONSOLE(IO(), nullptr, &NOWHERE());
    std::filesystem::current_path(HERE);
}

// The species NAMES of F (file names, in the order given; condensed ones after the
// gases) with the populations of methane-air.
inline void MIX(engine::STATE& S, const thermo::FILETAB& F, const std::vector<std::string>& NAMES)
{
    S = engine::STATE{};
    S.FT = &F;
    S.IO = &IO();  // the engine's monitor (never written at level 0)
    std::vector<int> K;
    for (int PASS = 0; PASS < 2; ++PASS)  // gases first
        for (const std::string& N : NAMES)
            for (int J = 1; J <= F.FNS; ++J)
                if (F.FSNAME(J).trimmed() == N && ((F.FDENS(J) != 0.0f) == (PASS == 1))) K.push_back(J);
    if (K.size() != NAMES.size()) { std::cerr << "bench: a species is not in the file\n"; std::exit(2); }
    // The atoms of the chosen species, in the file's order.
    std::vector<int> AT;
    for (int I = 1; I <= F.FNA; ++I)
        for (int J : K)
            if (F.FNAT(I, J) != 0) { AT.push_back(I); break; }
    S.NA = (int)AT.size();
    for (int I = 1; I <= S.NA; ++I) S.ANAME(I) = F.FATSYM(AT[I - 1]);
    S.NS = (int)K.size();
    S.NP = 0;
    for (int J = 1; J <= S.NS; ++J) {
        const int FJ = K[J - 1];
        const bool GAS = F.FDENS(FJ) == 0.0f;
        if (!GAS || S.NP == 0) { ++S.NP; S.NSP(S.NP) = 0; }
        S.NSP(S.NP) += 1;
        S.MPH(J) = S.NP;
        S.SNAME(J) = F.FSNAME(FJ);
        S.IFILE(J) = FJ;
        S.ILOW(J) = F.FILOW(FJ);
        S.IHIGH(J) = F.FIHI(FJ);
        S.DENS(J) = (double)F.FDENS(FJ);
        S.HFORM(J) = (double)F.FHFOR(FJ);
        S.WMOL(J) = (double)F.FWMOL(FJ);
        for (int I = 1; I <= S.NA; ++I) S.N(I, J) = F.FNAT(AT[I - 1], FJ);
    }
    for (int I = 1; I <= S.NA; ++I) {
        const std::string A = S.ANAME(I).trimmed();
        S.A(I) = A == "C" ? 1.0 : A == "H" ? 4.0 : A == "O" ? 4.0 : A == "N" ? 15.04
               : A == "Ar" ? 0.0893 : 0.0;
    }
}

// The 18 gas species of the methane-air table, the 12 and graphite of the flame,
// and the first N species of the file for the growth of the cost.
inline const std::vector<std::string> TABLE18 = {
    "N2", "O2", "CO2", "H2O", "CO", "H2", "OH", "H", "O", "NO", "N", "HO2",
    "NO2", "N2O", "H2O2", "HCO", "CH4", "C2H2"};
inline const std::vector<std::string> FLAME = {
    "CH4", "O2", "N2", "CO2", "H2O", "CO", "H2", "OH", "H", "O", "NO", "N", "C(gr)"};
inline std::vector<std::string> FIRST(const thermo::FILETAB& F, int N)
{
    std::vector<std::string> R;
    for (int J = 1; J <= N && J <= F.FNS; ++J) R.push_back(F.FSNAME(J).trimmed());
    return R;
}

// The 40 x 40 grid of the table: 40 pressures from 0.01 to 100 atm (geometric) and
// 40 temperatures from 600 K to 4500 K by 100 K, single precision as typed.
inline std::vector<float> TABP()
{
    std::vector<float> P;
    for (int I = 0; I < 40; ++I) P.push_back((float)(0.01 * std::pow(10.0, 4.0 * I / 39.0)));
    return P;
}
inline std::vector<float> TABT()
{
    std::vector<float> T;
    for (int I = 0; I < 40; ++I) T.push_back((float)(600 + 100 * I));
    return T;
}

// The reactants of the flame and of the explosion at 298.15 K and 1 atm, from the
// enthalpies of formation (all reactants gases): H (J/kg), V (m3/kg), U (J/kg).
struct REACT { double H, V, U; };
inline REACT REACTANTS(const thermo::FILETAB& F)
{
    auto FIND = [&](const char* N) { for (int J = 1; J <= F.FNS; ++J) if (F.FSNAME(J).trimmed() == N) return J; return 0; };
    const int CH4 = FIND("CH4"), O2 = FIND("O2"), N2 = FIND("N2");
    const double MOL[3] = {1.0, 2.0, 7.52};
    const int J[3] = {CH4, O2, N2};
    double HM = 0, M = 0, NM = 0;
    for (int K = 0; K < 3; ++K) {
        HM += MOL[K] * F.FHFOR(J[K]) * 4184.0;
        M += MOL[K] * F.FWMOL(J[K]) * 1e-3;
        NM += MOL[K];
    }
    REACT R;
    R.H = HM / M;
    R.V = NM * 8.31451 * 298.15 / 101325.0 / M;
    R.U = R.H - 101325.0 * R.V;
    return R;
}

}  // namespace bench
