// peer.h: the species data of the peer comparisons (tests/solver/engine/iteration/peer/tables.tab,
// tabulated from thermo.inp) loaded into a file species table, and a one-phase run
// of chosen species built on it as the set-up dialogue would build it.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "solver/state/state.h"
#include "solver/state/filetab.h"
#include "tests/support/harness.h"

namespace peer {

struct SPDATA {
    double WM = 0, HF = 0, DENS = 0;
    std::vector<std::pair<std::string, int>> ATOMS;
    float S0[60], DH[60];
};

inline std::map<std::string, SPDATA> SPECIES()
{
    std::map<std::string, SPDATA> M;
    std::ifstream F(harness::SRCPATH("tests/solver/engine/iteration/peer/tables.tab"));
    std::string LINE, NAME;
    while (std::getline(F, LINE)) {
        if (LINE.empty() || LINE[0] == '#') continue;
        std::istringstream L(LINE);
        std::string KEY;
        L >> KEY;
        if (KEY == "SPECIES") {
            SPDATA D;
            int NAT = 0;
            L >> NAME >> D.WM >> D.HF >> D.DENS >> NAT;
            for (int K = 0; K < NAT; ++K) {
                std::string SYM;
                int C = 0;
                L >> SYM >> C;
                D.ATOMS.push_back({SYM, C});
            }
            M[NAME] = D;
        } else if (KEY == "S" || KEY == "H") {
            float* T = KEY == "S" ? M[NAME].S0 : M[NAME].DH;
            for (int J = 0; J < 60; ++J) L >> T[J];
        }
    }
    return M;
}

// One gas phase of the species NAMES (or one condensed phase), with the atom
// populations of the reactants REACT (name, mols).  F is filled with the same
// species in the same order, as a loaded file would hold them.
inline void SETUP(engine::STATE& S, thermo::FILETAB& F, const std::vector<std::string>& NAMES,
                  const std::vector<std::pair<std::string, double>>& REACT)
{
    static const std::map<std::string, SPDATA> ALL = SPECIES();
    S = engine::STATE{};
    S.IO = &harness::IO();
    F = thermo::FILETAB{};
    for (const std::string& N : NAMES) {
        const SPDATA& D = ALL.at(N);
        const int K = ++F.FNS;
        F.FSNAME(K).set(N);
        F.FWMOL(K) = (float)D.WM;
        F.FHFOR(K) = (float)D.HF;
        F.FDENS(K) = (float)D.DENS;
        F.FILOW(K) = 1;
        F.FIHI(K) = 60;
        for (int J = 1; J <= 60; ++J) {
            F.FS0(K, J) = D.S0[J - 1];
            F.FDH(K, J) = D.DH[J - 1];
        }
        for (const auto& [SYM, C] : D.ATOMS) {
            int I = 1;
            while (I <= F.FNA && F.FATSYM(I).trimmed() != SYM) ++I;
            if (I > F.FNA) F.FATSYM(++F.FNA).set(SYM);
            F.FNAT(I, K) = C;
        }
    }
    S.FT = &F;
    S.NA = F.FNA;
    for (int I = 1; I <= S.NA; ++I) S.ANAME(I) = F.FATSYM(I);
    S.NP = 1;
    S.NS = F.FNS;
    S.NSP(1) = S.NS;
    for (int J = 1; J <= S.NS; ++J) {
        S.SNAME(J) = F.FSNAME(J);
        S.MPH(J) = 1;
        S.IFILE(J) = J;
        S.ILOW(J) = F.FILOW(J);
        S.IHIGH(J) = F.FIHI(J);
        S.DENS(J) = (double)F.FDENS(J);
        S.HFORM(J) = (double)F.FHFOR(J);
        S.WMOL(J) = (double)F.FWMOL(J);
        for (int I = 1; I <= S.NA; ++I) S.N(I, J) = F.FNAT(I, J);
    }
    for (const auto& [N, MOL] : REACT) {
        const SPDATA& D = ALL.at(N);
        for (const auto& [SYM, C] : D.ATOMS)
            for (int I = 1; I <= S.NA; ++I)
                if (S.ANAME(I).trimmed() == SYM) S.A(I) += C * MOL;
    }
}

// Lines of states.ref whose first word is KEY, split into words.
inline std::vector<std::vector<std::string>> REF(const std::string& KEY)
{
    std::vector<std::vector<std::string>> R;
    std::ifstream F(harness::SRCPATH("tests/solver/engine/sprop/peer/states.ref"));
    std::string LINE;
    while (std::getline(F, LINE)) {
        std::istringstream L(LINE);
        std::vector<std::string> W;
        std::string X;
        while (L >> X) W.push_back(X);
        if (!W.empty() && W[0] == KEY) R.push_back(W);
    }
    return R;
}

}  // namespace peer
