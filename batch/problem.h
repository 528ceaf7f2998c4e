// problem.h: the problem file of the batch program, as read.
//
// A problem file (TOML) names a species file, the phases, the reactants or the atom
// populations, and a list of cases; a case holds one pair of state variables fixed,
// each of its values a number, a list or a range, and a list of values of each
// variable makes the product of the lists.  The whole file is read and checked
// before anything is solved: any fault is a PROBERR naming the file, the line and
// the column and what was expected there.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace batch {

// A fault of the problem file (or of the species file it names), as one line
// "FILE:LINE:COL: what was expected".
struct PROBERR : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct REACT {
    std::string NAME;
    double MOLS = 0.0;
    bool HAST = false;   // the reactant's temperature, K
    double T = 0.0;
    bool HASH = false;   // or its molar enthalpy, J/mol
    double HMOL = 0.0;
    std::string WHERE;   // "FILE:LINE:COL" of its entry, for later messages
};

// One [[case]] table.
struct CASEDEF {
    std::string PAIR;             // "TP", "TV", .. "VS"
    int MODEI = 1;                // the engine's code of the pair, 1..9
    char VAR[2] = {'T', 'P'};     // the pair's two variables
    std::vector<double> VALS[2];  // their values in SI units (P in Pa)
    bool FROMREACT[2] = {false, false};  // H or U = "reactants"
    bool HAST = false, HASP = false;     // estimates given
    double TEST = 2000.0;         // estimate of a free T, K
    double PEST = 101325.0;       // estimate of a free P, Pa
    bool FROZEN = false;
    bool SOUND = false;
    bool WARM = true;
    std::string WHERE;            // "FILE:LINE:COL" of the table
};

struct PROBLEM {
    std::string FILE;                               // the problem file as named
    std::string SPECIES;                            // the species file, as a host path
    std::string SPECIESKEY;                         // ... as written in the problem file
    std::vector<std::vector<std::string>> PHASES;   // names of each phase, "*" and "#" too
    std::vector<std::vector<std::string>> PHWHERE;  // "FILE:LINE:COL" of each name
    std::vector<REACT> REACTS;                      // [reactants], in file order
    std::vector<std::pair<std::string, double>> ATOMS;  // or [atoms], in file order
    std::string ATOMSWHERE;                         // "FILE:LINE:COL" of [atoms]
    std::string PUNIT = "atm";                      // unit of P in the file
    double PFACT = 101325.0;                        // Pa per unit
    bool WARM = true;                               // default of the cases
    std::vector<CASEDEF> CASES;
};

// Read and check the whole problem file; throws PROBERR.
PROBLEM READPB(const std::string& PATH);

// Multiply a pressure in the file's unit into Pa: atm as the dialogue does (P x
// 101325), the others by their exact factors.
double TOPA(double P, double FACT);

}  // namespace batch
