// thermin.h: THERMIN, the import of thermochemical polynomials into species records.
//
// Engineers hold thermochemical data as polynomials fitted to the tables: the
// NASA-Glenn 9-coefficient form of the public NASA database and the 7-coefficient
// CHEMKIN THERMO form that combustion mechanisms ship.  THERMIN evaluates them on the
// 60-point grid of the species tables and writes a species data file in either form
// with the writer the file manager uses.  Files:
//   thermin.h    the polynomial species and the routines below
//   rdnasa.cpp   RDNASA: the NASA-Glenn reader
//   rdchem.cpp   RDCHEM: the CHEMKIN THERMO reader
//   fields.cpp   fixed-column fields of both readers
//   thpoly.cpp   THPOLY: Cp, H and S of a polynomial species at T
//   atwt.cpp     ATWT: standard atomic weights (CHEMKIN data carry no molal mass)
//   rddens.cpp   RDDENS: the table of densities of condensed species
//   mkrec.cpp    MKREC: one species record from a polynomial species
//   thmain.cpp   THMAIN: the command line
//
// Every failure is thrown as a THFAIL with its message; the command line prints it
// and ends with a non-zero status, so no output is written from bad data.
#pragma once
#include "common/units.h"
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "species/record.h"

namespace thermin {

// R with which the polynomials are fitted (Cp/R, H/RT, S/R are dimensionless): the
// NASA-Glenn database and the CHEMKIN codes both use 8.314510 J/(mol K).
constexpr double RGAS = 8.314510;
constexpr double JPCAL = common::JCAL;  // J per thermochemical calorie
constexpr double TREF = 298.15;      // K, the reference temperature of formation
constexpr double PATM = common::ATM;    // Pa: the tables hold entropies at 1 atm
constexpr double PBAR = 100000.0;    // Pa: the usual reference of the data
constexpr int MAXTRM = 8;            // terms a T interval may carry

// A failure: the message, complete (file and line where there is one).
struct THFAIL {
    std::string MSG;
};

// One temperature interval of a polynomial species:
//   Cp/R = sum A(i) T^E(i),   H/RT = sum A(i) T^E(i)/(E(i)+1) + B1/T
//   (a term T^-1 gives ln(T)/T),   S/R = sum A(i) T^E(i)/E(i) + B2 (T^0 gives ln T).
struct THINT {
    double TLO = 0.0, THI = 0.0;  // K
    int NT = 0;                   // terms
    double E[MAXTRM] = {};        // exponents
    double A[MAXTRM] = {};        // coefficients
    double B1 = 0.0, B2 = 0.0;    // integration constants of H and S
};

// One species of a polynomial data file.
struct THSPEC {
    std::string NAME;       // as in the data
    std::string FILE;       // the data file, named in messages
    std::string DATE;       // the data's date code
    int LINE = 0;           // line of the entry's first line
    bool COND = false;      // a condensed phase
    bool HAVEWM = false;    // WMOL given by the data (NASA-Glenn)
    double WMOL = 0.0;      // g/mol
    bool HAVEHF = false;    // HF given by the data (NASA-Glenn)
    double HF = 0.0;        // J/mol, enthalpy of formation at 298.15 K
    std::vector<std::pair<std::string, double>> ATOMS;  // symbols and counts as given
    std::vector<THINT> INTS;  // contiguous, ascending in T
};

// A polynomial data file; FILE names it in messages.
struct THDATA {
    std::string FILE;
    std::vector<THSPEC> SPECS;
};

// Readers of the two forms.  Every line that cannot be read throws with its number.
void RDNASA(std::istream& IN, const std::string& FILE, THDATA& D);
void RDCHEM(std::istream& IN, const std::string& FILE, THDATA& D);
// The form of a data file from its header: 'n' NASA-Glenn, 'c' CHEMKIN, 0 unknown.
char THFORM(std::istream& IN);

// Cp (J/(mol K)), H (J/mol, on the scale of the enthalpies of formation) and
// S (J/(mol K), at the data's reference pressure) of interval I at T.
void THPOLY(const THINT& I, double T, double& CP, double& H, double& S);
// The interval of SP that holds T (the lower one at a common end); null outside.
const THINT* THFIND(const THSPEC& SP, double T);

// Standard atomic weight (g/mol) of an element symbol as the records hold it
// ("C ", "Al", "e-"); 0 when unknown.
double ATWT(const common::SYM2& SYM);

// Densities of condensed species: lines "name<TAB or blanks>g/cm3"; '#' starts a comment.
// A name given again is warned of (WARN, complete messages) and its first line kept.
struct DENTAB {
    std::string FILE;  // named in messages; empty: no table
    std::vector<std::pair<std::string, double>> ROWS;
    std::vector<int> LINE;  // the line of each row
    std::vector<std::string> WARN;
};
void RDDENS(std::istream& IN, const std::string& FILE, DENTAB& T);

// How a species is to be written.
struct THOPT {
    std::string NAME;        // the record's name; empty: the data's name cut to 8
    bool HAVERO = false;     // a density given for it
    double DENS = 0.0;       // g/cm3
    double PREF = PBAR;      // Pa, the data's reference pressure
    bool TEXT = false;       // the text form will be written: fields must fit
};

// The record of species SP: name, date code, molal mass, enthalpy of formation in
// kcal/mol, density, composition (charge as "e-"), and the tables at the grid points
// within the data's range, the rest filled by EXTRAP.  DT: the densities table.
void MKREC(const THSPEC& SP, const THOPT& OPT, const DENTAB& DT, species::SPREC& R);

// The command line: ARGS without the program name.  Returns the exit status;
// OUT receives the summary, ERR the messages.
int THMAIN(const std::vector<std::string>& ARGS, std::ostream& OUT, std::ostream& ERR);

}  // namespace thermin
