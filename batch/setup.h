// setup.h: the chemical system of a problem, built as the dialogue builds it.
//
// The species file is loaded into the file species table as the dialogue's loader
// does (the first 20 species, their atoms merged into one list of at most 8); the
// phases, the atom list, the atom counts and the constant data go into the problem
// state exactly as the selection puts them there, and the populations are summed
// from the reactants as the reactant dialogue sums them (or taken from [atoms]), so
// that a case solved from this state is the run the dialogue would make with the
// same answers.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "batch/problem.h"
#include "solver/state/state.h"

namespace batch {

struct System {
    // The channels the states point at.  The engine writes on them only at a monitor
    // level above 0, and the cases run at 0, so the threads share them unwritten.
    std::unique_ptr<common::Channels> io;
    std::unique_ptr<thermo::FILETAB> ft;   // the loaded species
    std::unique_ptr<engine::STATE> base;   // the state every case starts from
    bool havefroz = false;                 // the reactants are all mixture species:
    std::unique_ptr<engine::STATE> froz;   // the state of a frozen case (MOLS, A)
    double hreac = 0.0, ureac = 0.0;       // H and U of the reactants, J/kg
    bool haveh = false, haveu = false;     // (when every reactant's T or h is known)
    std::vector<std::string> notes;        // remarks on the set-up (species left out)
    std::vector<std::string> xnames;       // column name of each species, "x:NAME"
    // The temperatures (K, whole) within which no species' data are extrapolated:
    // the highest start and the lowest end of the species' tabulated ranges.
    int tabfrom = 0, tabto = 0;
};

// Load the species file and build the system; throws ProblemError (the species file or
// a name of the problem cannot be used).
System build_system(Problem& pb);

// The extrapolation warnings of a result: the present species whose table was
// extended beyond its tabulated range at the final temperature, "" when none.
std::string extrap_warnings(const engine::STATE& s);
// The same for a state of the system sy, found at once when no species can be
// extrapolated at its temperature.
std::string extrap_warnings(const System& sy, const engine::STATE& s);

}  // namespace batch
