// est.h: small problem states for the tests of the initial estimate, and g/RT of
// real species from the nine-coefficient NASA polynomials of fixtures/nasa9.inp.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "solver/engine/engine.h"

namespace est {

using engine::STATE;

// One species of a test system: name, phase, atom counts by atom symbol, g/RT.
struct SPC {
    std::string NAME;
    int PHASE;
    std::vector<std::pair<std::string, int>> ATOMS;
    double G;
};

// A state with the given atoms (and populations) and species, phases numbered
// from 1 in the order the species are given (consecutive).
inline void BUILD(STATE& S, const std::vector<std::pair<std::string, double>>& ATOMS,
                  const std::vector<SPC>& SP)
{
    S.NA = (int)ATOMS.size();
    for (int I = 1; I <= S.NA; ++I) {
        S.ANAME(I).set(ATOMS[I - 1].first);
        S.A(I) = ATOMS[I - 1].second;
    }
    S.NS = (int)SP.size();
    S.NP = 0;
    for (int J = 1; J <= S.NS; ++J) {
        const SPC& P = SP[J - 1];
        if (P.PHASE != S.NP) { S.NP = P.PHASE; S.NSP(S.NP) = 0; }
        S.NSP(S.NP) += 1;
        S.MPH(J) = P.PHASE;
        S.SNAME(J).set(P.NAME);
        S.G(J) = P.G;
        for (int I = 1; I <= S.NA; ++I) S.N(I, J) = 0;
        for (const auto& [SYM, CNT] : P.ATOMS) {
            bool FOUND = false;
            for (int I = 1; I <= S.NA; ++I)
                if (ATOMS[I - 1].first == SYM) { S.N(I, J) = CNT; FOUND = true; }
            EXPECT_TRUE(FOUND) << SYM;
        }
    }
}

// |sum_j N(i,j) MOLS(j) - A(i)| relative to the largest of |A(i)| and the terms.
inline double POPERR(const STATE& S, int I)
{
    double SUM = 0.0;
    double AMAX = std::fabs(S.A(I));
    for (int J = 1; J <= S.NS; ++J) {
        const double T = S.N(I, J) * S.MOLS(J);
        SUM += T;
        AMAX = std::fmax(AMAX, std::fabs(T));
    }
    return AMAX == 0.0 ? 0.0 : std::fabs(SUM - S.A(I)) / AMAX;
}

// The NASA nine-coefficient data of one species.
struct NASA9 {
    std::string NAME;
    bool CONDENSED = false;
    std::vector<std::pair<std::string, int>> ATOMS;
    struct RANGE { double TLO, THI; double A[7]; double B1, B2; };
    std::vector<RANGE> R;
    // g/RT at T (K) and P (atm): h/RT - s/R, plus ln P for a gas.
    double GRT(double T, double PATM) const
    {
        for (const RANGE& Q : R) {
            if (T < Q.TLO || T > Q.THI) continue;
            const double* a = Q.A;
            const double H = -a[0] / (T * T) + a[1] * std::log(T) / T + a[2] + a[3] * T / 2
                             + a[4] * T * T / 3 + a[5] * T * T * T / 4
                             + a[6] * T * T * T * T / 5 + Q.B1 / T;
            const double SR = -a[0] / (2 * T * T) - a[1] / T + a[2] * std::log(T) + a[3] * T
                              + a[4] * T * T / 2 + a[5] * T * T * T / 3
                              + a[6] * T * T * T * T / 4 + Q.B2;
            return H - SR + (CONDENSED ? 0.0 : std::log(PATM));
        }
        ADD_FAILURE() << NAME << " has no data at " << T;
        return 0.0;
    }
};

inline double DNUM(std::string F)
{
    for (char& C : F) if (C == 'D') C = 'E';
    return std::stod(F);
}

// Every species of the fixture, by name.
inline const std::map<std::string, NASA9>& LIB()
{
    static std::map<std::string, NASA9> M;
    if (!M.empty()) return M;
    std::ifstream IN(std::string(EQ_SOURCE_DIR) + "/tests/solver/engine/estimate/fixtures/nasa9.inp");
    EXPECT_TRUE(IN.good());
    std::string L1, L2;
    while (std::getline(IN, L1) && std::getline(IN, L2)) {
        NASA9 D;
        D.NAME = L1.substr(0, 18);
        D.NAME.erase(D.NAME.find_last_not_of(' ') + 1);
        const int NR = std::stoi(L2.substr(0, 2));
        for (int K = 0; K < 5; ++K) {
            std::string SYM = L2.substr(10 + 8 * K, 2);
            SYM.erase(SYM.find_last_not_of(' ') + 1);
            const double CNT = std::stod(L2.substr(12 + 8 * K, 6));
            if (CNT == 0.0) continue;
            if (SYM == "E") SYM = "e-";  // the electron, as the engine names it
            else if (SYM.size() == 2) SYM[1] = (char)std::tolower(SYM[1]);
            D.ATOMS.push_back({SYM, (int)std::lround(CNT)});
        }
        D.CONDENSED = L2.substr(50, 2) != " 0";
        for (int K = 0; K < NR; ++K) {
            std::string A, B, C;
            std::getline(IN, A);
            std::getline(IN, B);
            std::getline(IN, C);
            NASA9::RANGE Q{};
            Q.TLO = std::stod(A.substr(0, 11));
            Q.THI = std::stod(A.substr(11, 11));
            for (int I = 0; I < 5; ++I) Q.A[I] = DNUM(B.substr(16 * I, 16));
            Q.A[5] = DNUM(C.substr(0, 16));
            Q.A[6] = DNUM(C.substr(16, 16));
            Q.B1 = DNUM(C.substr(48, 16));
            Q.B2 = DNUM(C.substr(64, 16));
            D.R.push_back(Q);
        }
        M[D.NAME] = D;
    }
    return M;
}

// A species of the fixture in phase PH at (T, P).
inline SPC REAL(const std::string& NAME, int PH, double T, double PATM)
{
    const NASA9& D = LIB().at(NAME);
    return SPC{NAME, PH, D.ATOMS, D.GRT(T, PATM)};
}

// A basis of the given species (one per atom, in atom order), conditioned.
inline void BASIS(STATE& S, std::initializer_list<int> JBS)
{
    S.NB = 0;
    for (int J : JBS) {
        S.NB += 1;
        S.IB(S.NB) = S.NB;
        S.JB(S.NB) = J;
        S.KB(J) = 1;
    }
    engine::CONDIT(S);
    ASSERT_EQ(S.IERR, 0);
}

// Occurrences of NEEDLE in HAY (monitor lines of a step).
inline int COUNT(const std::string& HAY, const std::string& NEEDLE)
{
    int N = 0;
    for (size_t P = HAY.find(NEEDLE); P != std::string::npos; P = HAY.find(NEEDLE, P + 1)) ++N;
    return N;
}

// A random layout of 1..NAMAX atoms A, B, ... and 1-3 phases of 1..NSPMAX species
// S1, S2, ..., each atom number 0 two times in three and otherwise NLO..NHI, g/RT
// -40.0..0; then populations of a random non-negative distribution of the species
// (possibly all 0).  The draws are made in this order, so a seed gives its problem.
inline void RANDOM_SPECIES(std::mt19937& R, STATE& S, int NAMAX, int NSPMAX, int NLO, int NHI)
{
    S.NA = 1 + (int)(R() % NAMAX);
    S.NP = 1 + (int)(R() % 3);
    S.NS = 0;
    for (int M = 1; M <= S.NP; ++M) { S.NSP(M) = 1 + (int)(R() % NSPMAX); S.NS += S.NSP(M); }
    int J = 0;
    for (int M = 1; M <= S.NP; ++M)
        for (int K = 0; K < S.NSP(M); ++K) {
            ++J;
            S.MPH(J) = M;
            S.SNAME(J).set("S" + std::to_string(J));
        }
    for (int I = 1; I <= S.NA; ++I) S.ANAME(I).set(std::string(1, (char)('A' + I - 1)));
    for (J = 1; J <= S.NS; ++J) {
        for (int I = 1; I <= S.NA; ++I)
            S.N(I, J) = (R() % 3 == 0) ? NLO + (int)(R() % (NHI - NLO + 1)) : 0;
        S.G(J) = -((int)(R() % 400)) / 10.0;
    }
}

// Populations met by a random non-negative distribution of the species.
inline void RANDOM_POPULATIONS(std::mt19937& R, STATE& S)
{
    for (int I = 1; I <= S.NA; ++I) S.A(I) = 0.0;
    for (int J = 1; J <= S.NS; ++J) {
        if (R() % 2) {
            const double M = (1 + R() % 9) / 4.0;
            for (int I = 1; I <= S.NA; ++I) S.A(I) += S.N(I, J) * M;
        }
    }
}

}  // namespace est
