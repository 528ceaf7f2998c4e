// solve.h: the cases of a sweep solved by the engine.
//
// A sweep is cut into chains (the runs of its innermost list, in pieces); the cases
// of a chain are solved in order, each warm case started from the converged cases
// before it in its chain, so that the results depend on the chain alone and never on
// how the chains are shared among threads.
#pragma once
#include <string>
#include <vector>

#include "batch/setup.h"

namespace batch {

// One case as the engine takes it.
struct CaseIn {
    int index = 0;         // case number, 1..
    int table = 0;         // its [[case]] table, 0..
    int modei = 1;         // the pair, 1..9
    char var[2] = {'T', 'P'};
    double val[2] = {0, 0};  // the pair's values (SI; P in Pa)
    double test = 2000.0;  // estimates of a free T (K) and a free P (Pa)
    double pest = 101325.0;
    bool frozen = false, sound = false, warm = true;
};

// What a case gives.
struct Result {
    bool ok = false;
    int IERR = 0;
    std::string method;    // "specified", or the fallback that found the state
    std::string message;   // the failure, the warnings
    double T = 0, P = 0, V = 0, U = 0, H = 0, S = 0, WM = 0;
    bool haves = false;    // sound speed, cp and gamma found
    double cpeq = 0, cpfr = 0, geq = 0, gfr = 0, c = 0;
    int NTPIT = 0, NEQIT = 0;
    int NB = 0;
    int IB[engine::MAXA + 1] = {};
    double LAMDA[engine::MAXA + 1] = {};
    double PMOLS[engine::MAXP + 1] = {}, PWM[engine::MAXP + 1] = {};
    double X[engine::MAXS + 1] = {}, XMIX[engine::MAXS + 1] = {}, YMASS[engine::MAXS + 1] = {},
           MOLS[engine::MAXS + 1] = {};
};

// Solve the cases of one chain, in order, into out[0 .. in.size() - 1].
void solve_chain(const System& sy, const std::vector<CaseIn>& in, Result* out);

// The state of a warm start from the converged state from, in s (a state of the same
// system, whatever it holds): from's composition, populations, mixture state, control
// and engine memory; the rest of s is either the same in every state of the system
// or not read by the engine before it is written.  A restart from s then goes as
// one from a copy of from, bit for bit.
void warm_copy(engine::STATE& s, const engine::STATE& from);

// The failure text of an engine code.
std::string fail_text(int ierr);

}  // namespace batch
