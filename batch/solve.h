// solve.h: the cases of a sweep solved by the engine.
//
// A sweep is cut into chains (the runs of its innermost list); the cases of a chain
// are solved in order, each started from the last converged case of its chain when
// the case is warm, so that the results depend on the chain alone and never on how
// the chains are shared among threads.
#pragma once
#include <string>
#include <vector>

#include "batch/setup.h"

namespace batch {

// One case as the engine takes it.
struct CASEIN {
    int INDEX = 0;         // case number, 1..
    int TABLE = 0;         // its [[case]] table, 0..
    int MODEI = 1;         // the pair, 1..9
    char VAR[2] = {'T', 'P'};
    double VAL[2] = {0, 0};  // the pair's values (SI; P in Pa)
    double TEST = 2000.0;  // estimates of a free T (K) and a free P (Pa)
    double PEST = 101325.0;
    bool FROZEN = false, SOUND = false, WARM = true;
};

// What a case gives.
struct RESULT {
    bool OK = false;
    int IERR = 0;
    std::string METHOD;    // "specified", or the fallback that found the state
    std::string MESSAGE;   // the failure, the warnings
    double T = 0, P = 0, V = 0, U = 0, H = 0, S = 0, WM = 0;
    bool HAVES = false;    // sound speed, cp and gamma found
    double CPEQ = 0, CPFR = 0, GEQ = 0, GFR = 0, C = 0;
    int NTPIT = 0, NEQIT = 0;
    int NB = 0;
    int IB[engine::MAXA + 1] = {};
    double LAMDA[engine::MAXA + 1] = {};
    double PMOLS[engine::MAXP + 1] = {}, PWM[engine::MAXP + 1] = {};
    double X[engine::MAXS + 1] = {}, XMIX[engine::MAXS + 1] = {}, YMASS[engine::MAXS + 1] = {},
           MOLS[engine::MAXS + 1] = {};
};

// Solve the cases of one chain, in order, into OUT (same size as IN).
void SOLVECHAIN(const SYSTEM& SY, const std::vector<CASEIN>& IN, std::vector<RESULT>& OUT);

// The failure text of an engine code.
std::string FAILTEXT(int IERR);

}  // namespace batch
