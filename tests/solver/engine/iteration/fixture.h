// fixture.h: problems for the iteration tests, built from the species tables that
// peer/make_peer.py tabulated from the NASA-Glenn polynomials (single precision,
// unrounded, entropies at 1 atm), and the reference states it took from NASA CEA.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "solver/engine/engine.h"
#include "solver/state/state.h"
#include "solver/state/filetab.h"
#include "tests/support/harness.h"

namespace iterfix {

// Reads two text tables and turns a problem, given as named atoms and phases, into a state the
// engine can run on. SETUP finds each species in the map that SPECIES loads, and writes its data
// to the file table and to the state under one shared number. PEERCASES returns reference cases
// that carry a PROBLEM in the same form, so a case can go straight to SETUP. POPERR and PHSUMERR
// only read a state, and are meant for after a solve has filled its mols and fractions. The state
// keeps a pointer to the caller's FILETAB, which must therefore outlive its use.
struct SPDATA {
    std::string NAME;
    float WMOL = 0, HFORM = 0, DENS = 0;
    std::vector<std::pair<std::string, int>> ATOMS;
    float S0[60], DH[60];
};

// The file is parsed on the first call and the map is then shared by later ones. If the file
// cannot be opened the map stays empty, so the next call tries again and SETUP reports each name
// as having no table.
inline const std::map<std::string, SPDATA>& SPECIES()
{
    static std::map<std::string, SPDATA> M;
    if (!M.empty()) return M;
    std::ifstream F(std::string(EQ_SOURCE_DIR) + "/tests/solver/engine/iteration/peer/tables.tab");
    std::string LINE;
    SPDATA D;
    while (std::getline(F, LINE)) {
        if (LINE.empty() || LINE[0] == '#') continue;
        std::istringstream IS(LINE);
        std::string KEY;
        IS >> KEY;
        if (KEY == "SPECIES") {
            D = SPDATA{};
            std::string W, H, R;
            int NAT = 0;
            IS >> D.NAME >> W >> H >> R >> NAT;
            D.WMOL = std::strtof(W.c_str(), nullptr);  // nearest float: the exact entry
            D.HFORM = std::strtof(H.c_str(), nullptr);
            D.DENS = std::strtof(R.c_str(), nullptr);
            for (int I = 0; I < NAT; ++I) {
                std::string SYM;
                int CNT = 0;
                IS >> SYM >> CNT;
                D.ATOMS.push_back({SYM, CNT});
            }
        } else {
            float* T = KEY == "S" ? D.S0 : D.DH;
            for (int I = 0; I < 60; ++I) {
                std::string V;
                IS >> V;
                T[I] = std::strtof(V.c_str(), nullptr);
            }
            // The H row completes a record, so the SPECIES and S rows must come before it: the map
            // takes a copy, and values read later would not reach it.
            if (KEY == "H") M[D.NAME] = D;
        }
    }
    return M;
}

// A problem: atoms with populations, phases with their species.
struct PROBLEM {
    // The order here fixes the atom numbers, from 1.
    std::vector<std::pair<std::string, double>> ATOMS;
    // Position gives the phase number, and species are numbered on through the phases: with four
    // names in the first phase and one in the second, that last one is species 5 of phase 2.
    std::vector<std::vector<std::string>> PHASES;
};

// Fill the state (and the species table it reads) for a problem; S.IERR = 0.
inline void SETUP(engine::STATE& S, thermo::FILETAB& FT, const PROBLEM& PR)
{
    S = engine::STATE{};
    S.IO = &harness::IO();
    FT = thermo::FILETAB{};
    S.FT = &FT;
    S.NA = (int)PR.ATOMS.size();
    for (int I = 1; I <= S.NA; ++I) {
        S.ANAME(I).set(PR.ATOMS[I - 1].first);
        S.A(I) = PR.ATOMS[I - 1].second;
    }
    S.NP = (int)PR.PHASES.size();
    int J = 0;
    for (int M = 1; M <= S.NP; ++M) {
        S.NSP(M) = (int)PR.PHASES[M - 1].size();
        for (const std::string& NM : PR.PHASES[M - 1]) {
            // Counted before the lookup, so an unknown name still takes up its number and NSP and
            // NS stay consistent; ADD_FAILURE fails the test without ending the loop.
            ++J;
            auto IT = SPECIES().find(NM);
            if (IT == SPECIES().end()) {
                ADD_FAILURE() << "no table for " << NM;
                continue;
            }
            const SPDATA& D = IT->second;
            FT.FNS = J;
            FT.FSNAME(J).set(NM);
            FT.FWMOL(J) = D.WMOL;
            FT.FHFOR(J) = D.HFORM;
            FT.FDENS(J) = D.DENS;
            FT.FILOW(J) = 1;
            FT.FIHI(J) = 60;
            for (int L = 1; L <= 60; ++L) {
                FT.FS0(J, L) = D.S0[L - 1];
                FT.FDH(J, L) = D.DH[L - 1];
            }
            S.SNAME(J).set(NM);
            S.MPH(J) = M;
            // The species has the same number in the file table, so the mapping is the identity.
            S.IFILE(J) = J;
            S.ILOW(J) = 1;
            S.IHIGH(J) = 60;
            S.WMOL(J) = D.WMOL;
            S.HFORM(J) = D.HFORM;
            S.DENS(J) = D.DENS;
            for (const auto& AT : D.ATOMS) {
                bool FOUND = false;
                for (int I = 1; I <= S.NA; ++I)
                    if (S.ANAME(I).trimmed() == AT.first) {
                        S.N(I, J) = AT.second;
                        FOUND = true;
                    }
                if (!FOUND) ADD_FAILURE() << NM << ": atom " << AT.first << " not in the problem";
            }
        }
    }
    S.NS = J;
    S.MONOUT = common::IUCON;
    S.MONLEV = 0;
}

// Largest relative atom-population error of the species mols (relative to the
// population, or to the largest term where the population is 0, e.g. charge).
inline double POPERR(const engine::STATE& S)
{
    double E = 0.0;
    for (int I = 1; I <= S.NA; ++I) {
        double SUM = 0.0, SC = std::fabs(S.A(I));
        for (int J = 1; J <= S.NS; ++J) {
            const double T = S.N(I, J) * S.MOLS(J);
            SUM += T;
            SC = std::fmax(SC, std::fabs(T));
        }
        // With population 2 and terms 1.5 and 0.502 the error is 0.002/2 = 1e-3. If the population
        // and all terms are 0 there is no scale, and the atom is passed over.
        if (SC > 0.0) E = std::fmax(E, std::fabs(SUM - S.A(I)) / SC);
    }
    return E;
}

// Largest |sum X - 1| over the present phases.
inline double PHSUMERR(const engine::STATE& S)
{
    double E = 0.0;
    for (int M = 1; M <= S.NP; ++M) {
        // A phase without mols is absent, and its fractions need not sum to 1.
        if (S.PMOLS(M) == 0.0) continue;
        double Z = 0.0;
        for (int J = engine::FIRSTJ(S, M); J <= engine::LASTJ(S, M); ++J) Z += S.X(J);
        E = std::fmax(E, std::fabs(Z - 1.0));
    }
    return E;
}

// One reference state of the peer.
struct PEERCASE {
    std::string TAG, SET;
    double T = 0, PATM = 0, H = 0, S = 0, V = 0;
    PROBLEM PR;
    std::map<std::string, double> X;  // mol fraction in the whole mixture
};

// Reads the file anew on each call; a file that cannot be opened gives an empty list.
inline std::vector<PEERCASE> PEERCASES()
{
    std::vector<PEERCASE> V;
    std::ifstream F(std::string(EQ_SOURCE_DIR) + "/tests/solver/engine/iteration/peer/peer.ref");
    std::string LINE;
    PEERCASE C;
    while (std::getline(F, LINE)) {
        if (LINE.empty() || LINE[0] == '#') continue;
        std::istringstream IS(LINE);
        std::string KEY;
        IS >> KEY;
        if (KEY == "CASE") {
            // The reset matters because ATOMS and PHASE rows append to the problem.
            C = PEERCASE{};
            IS >> C.TAG >> C.SET >> C.T >> C.PATM >> C.H >> C.S >> C.V;
        } else if (KEY == "ATOMS") {
            int NAT = 0;
            IS >> NAT;
            for (int I = 0; I < NAT; ++I) {
                std::string SYM;
                double POP = 0;
                IS >> SYM >> POP;
                C.PR.ATOMS.push_back({SYM, POP});
            }
        } else if (KEY == "PHASE") {
            int NSPM = 0;
            IS >> NSPM;
            std::vector<std::string> PH(NSPM);
            for (auto& NM : PH) IS >> NM;
            C.PR.PHASES.push_back(PH);
        } else if (KEY == "X") {
            std::string NM;
            double X = 0;
            IS >> NM >> X;
            C.X[NM] = X;
        } else if (KEY == "END") {
            // Only END stores a case, so one without it is dropped.
            V.push_back(C);
        }
    }
    return V;
}

}  // namespace iterfix
