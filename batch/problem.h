// problem.h: the problem file of the batch program, as read.
//
// A problem file (TOML) names a species file, the phases, the reactants or the atom
// populations, and a list of cases; a case holds one pair of state variables fixed,
// each of its values a number, a list or a range, and a list of values of each
// variable makes the product of the lists.  The whole file is read and checked
// before anything is solved: any fault is a ProblemError naming the file, the line and
// the column and what was expected there.
#pragma once
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace batch {

// A fault of the problem file (or of the species file it names), as one line
// "FILE:LINE:COL: what was expected".
struct ProblemError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Reactant {
    std::string name;
    double MOLS = 0.0;
    bool hast = false;   // the reactant's temperature, K
    double T = 0.0;
    bool hash = false;   // or its molar enthalpy, J/mol
    double hmol = 0.0;
    std::string where;   // "FILE:LINE:COL" of its entry, for later messages
};

// A species whose data the user enters in the problem file ([[typed]]), in the
// file's units: the table points are (T K, H - H(298.15 K) J/mol, S at 1 atm J/(mol K)).
struct TypedSpecies {
    std::string name;
    double wmol = 0.0;                                // molal mass, g/mol
    double hform = 0.0;                               // enthalpy of formation at 298.15 K, J/mol
    double density = 0.0;                             // g/cm3; 0 a gas
    std::vector<std::pair<std::string, int>> atoms;   // atom symbol and count, in file order
    std::vector<std::array<double, 3>> points;        // (T, dH, S), T increasing
    std::string where;                                // "FILE:LINE:COL" of its name
};

// One [[case]] table.
struct CaseDef {
    std::string pair;             // "TP", "TV", .. "VS"
    int modei = 1;                // the engine's code of the pair, 1..9
    char var[2] = {'T', 'P'};     // the pair's two variables
    std::vector<double> vals[2];  // their values in SI units (P in Pa)
    bool fromreact[2] = {false, false};  // H or U = "reactants"
    bool hast = false, hasp = false;     // estimates given
    double test = 2000.0;         // estimate of a free T, K
    double pest = 101325.0;       // estimate of a free P, Pa
    bool frozen = false;
    bool sound = false;
    bool warm = true;
    std::string where;            // "FILE:LINE:COL" of the table
};

struct Problem {
    std::string file;                               // the problem file as named
    std::string species;                            // the species file, as a host path
    std::string specieskey;                         // ... as written in the problem file
    std::vector<TypedSpecies> typed;                // [[typed]], in file order
    std::vector<std::vector<std::string>> phases;   // names of each phase, "*" and "#" too
    std::vector<std::vector<std::string>> phwhere;  // "FILE:LINE:COL" of each name
    std::vector<Reactant> reacts;                      // [reactants], in file order
    std::vector<std::pair<std::string, double>> atoms;  // or [atoms], in file order
    std::string atomswhere;                         // "FILE:LINE:COL" of [atoms]
    std::string punit = "atm";                      // unit of P in the file
    double pfact = 101325.0;                        // Pa per unit
    bool warm = true;                               // default of the cases
    std::vector<CaseDef> cases;
};

// Read and check the whole problem file; throws ProblemError.
Problem read_problem(const std::string& path);

// Multiply a pressure in the file's unit into Pa: atm as the dialogue does (P x
// 101325), the others by their exact factors.
double to_pascal(double p, double fact);

}  // namespace batch
