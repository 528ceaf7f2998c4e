// peer.cpp: EQUIMIX's side of the comparison with NASA CEA (bench/peer).  The 17
// gas species of the peer tests (tests/solver/engine/iteration/peer/tables.tab, from the
// same NASA-Glenn polynomials as CEA's data) in one phase, stoichiometric
// methane-air, and the 1600 (T,P) cases of the 40 x 40 table, each from a fresh
// estimate as the table runs them.  Prints the best time per case of REPEAT passes.
//   equimix_peer TABLES REPEAT
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/channel.h"
#include "solver/engine/engine.h"
#include "solver/state/filetab.h"

namespace {

// The order here fixes the species numbers: the set-up loop numbers the names as it meets them,
// CH4 as 1 up to HCN as 17. A name that the table does not supply ends the run with exit code 2.
const std::vector<std::string> GAS = {"CH4", "CO", "CO2", "H", "H2", "H2O", "HO2", "N", "N2",
                                      "NO", "NO2", "N2O", "NH3", "O", "O2", "OH", "HCN"};

struct SP {
    float WM = 0, HF = 0;
    std::vector<std::pair<std::string, int>> AT;
    float S0[60], DH[60];
};

}  // namespace

int main(int ARGC, char** ARGV)
{
    if (ARGC != 3) { std::fprintf(stderr, "usage: equimix_peer TABLES REPEAT\n"); return 2; }
    std::map<std::string, SP> ALL;
    std::ifstream IN(ARGV[1]);
    // NAME outlives the pass that reads it, because the property rows carry no species name and
    // belong to the last SPECIES row above them.
    std::string LINE, NAME;
    while (std::getline(IN, LINE)) {
        if (LINE.empty() || LINE[0] == '#') continue;
        std::istringstream L(LINE);
        std::string KEY;
        L >> KEY;
        if (KEY == "SPECIES") {
            SP D;
            // DENS is read only to step over its column and reach NAT.
            double WM, HF, DENS;
            int NAT;
            L >> NAME >> WM >> HF >> DENS >> NAT;
            D.WM = (float)WM;
            D.HF = (float)HF;
            for (int K = 0; K < NAT; ++K) {
                std::string SYM;
                int C;
                L >> SYM >> C;
                D.AT.push_back({SYM, C});
            }
            // This replaces the whole entry, so a species' SPECIES row has to come before its
            // property rows.
            ALL[NAME] = D;
        } else {
            // A key other than S fills DH.
            float* T = KEY == "S" ? ALL[NAME].S0 : ALL[NAME].DH;
            for (int J = 0; J < 60; ++J) L >> T[J];
        }
    }
    static thermo::FILETAB F;
    static engine::STATE S0;
    for (const std::string& N : GAS) {
        if (!ALL.count(N)) { std::fprintf(stderr, "no species %s\n", N.c_str()); return 2; }
        const SP& D = ALL[N];
        const int K = ++F.FNS;
        F.FSNAME(K).set(N);
        F.FWMOL(K) = D.WM;
        F.FHFOR(K) = D.HF;
        F.FILOW(K) = 1;
        F.FIHI(K) = 60;
        for (int J = 1; J <= 60; ++J) { F.FS0(K, J) = D.S0[J - 1]; F.FDH(K, J) = D.DH[J - 1]; }
        for (const auto& [SYM, C] : D.AT) {
            int I = 1;
            while (I <= F.FNA && F.FATSYM(I).trimmed() != SYM) ++I;
            if (I > F.FNA) F.FATSYM(++F.FNA).set(SYM);
            F.FNAT(I, K) = C;
        }
    }
    engine::STATE& S = S0;
    common::Channels IO;  // the engine's monitor channels (level 0: never written)
    S.FT = &F;
    S.IO = &IO;
    S.NA = F.FNA;
    S.NP = 1;
    S.NS = F.FNS;
    S.NSP(1) = S.NS;
    for (int I = 1; I <= S.NA; ++I) {
        S.ANAME(I) = F.FATSYM(I);
        const std::string A = S.ANAME(I).trimmed();
        // Atoms of CH4 + 2 O2 + 7.52 N2: O is 2 x 2 = 4 and N is 2 x 7.52 = 15.04. They are chosen
        // by symbol because the atom order follows the table.
        S.A(I) = A == "C" ? 1.0 : A == "H" ? 4.0 : A == "O" ? 4.0 : A == "N" ? 15.04 : 0.0;
    }
    for (int J = 1; J <= S.NS; ++J) {
        S.SNAME(J) = F.FSNAME(J);
        S.MPH(J) = 1;
        // The species were entered in F in this same order, so each one's number there is J
        // itself.
        S.IFILE(J) = J;
        S.ILOW(J) = 1;
        S.IHIGH(J) = 60;
        S.HFORM(J) = F.FHFOR(J);
        S.WMOL(J) = F.FWMOL(J);
        for (int I = 1; I <= S.NA; ++I) S.N(I, J) = F.FNAT(I, J);
    }
    S.MODEI = 1;
    const int REPEAT = std::atoi(ARGV[2]);
    double BEST = 1e30;
    for (int R = 0; R < REPEAT; ++R) {
        const auto T0 = std::chrono::steady_clock::now();
        for (int I = 0; I < 40; ++I) {
            // Even steps in the logarithm, from 0.01 atm at I = 0 to 0.01 x 10^4 = 100 atm at I =
            // 39, rounded to float before the conversion to Pa.
            S.P = 101325.0 * (double)(float)(0.01 * std::pow(10.0, 4.0 * I / 39.0));
            for (int J = 0; J < 40; ++J) {
                S.T = 600.0 + 100.0 * J;
                engine::SPROP(S, 1);
                if (S.IERR != 0) { std::fprintf(stderr, "failed at %g K %g Pa\n", S.T, S.P); return 1; }
            }
        }
        const double US = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - T0).count();
        // The shortest pass is kept, since other work on the machine can only lengthen one.
        if (US < BEST) BEST = US;
    }
    // A pass is 40 x 40 = 1600 cases, so a best pass of 4800 microseconds prints 3.000.
    std::printf("%.3f\n", BEST / 1600.0);
    return 0;
}
