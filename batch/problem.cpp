// problem.cpp: READPB, the reading and checking of a problem file.
//
// Every key is known: a key that is not (a typing error, a key of another pair) is
// a fault, so that a misspelt value is never silently replaced by its default.
// Tables of reactants and atoms are taken in the order of the file, as the user
// wrote them (the populations are summed in that order).
#include "batch/problem.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>

#include <toml++/toml.h>

#include "common/units.h"

namespace batch {

namespace {

std::string WHERE(const std::string& FILE, const toml::source_region& R)
{
    std::ostringstream O;
    O << FILE << ':' << R.begin.line << ':' << R.begin.column;
    return O.str();
}

[[noreturn]] void FAULT(const std::string& FILE, const toml::source_region& R, const std::string& WHAT)
{
    throw PROBERR(WHERE(FILE, R) + ": " + WHAT);
}

// The entries of a table in the order of the file.
std::vector<std::pair<const toml::key*, const toml::node*>> INORDER(const toml::table& T)
{
    std::vector<std::pair<const toml::key*, const toml::node*>> E;
    for (auto&& [K, V] : T) E.push_back({&K, &V});
    std::sort(E.begin(), E.end(), [](auto& A, auto& B) {
        const auto& a = A.first->source().begin;
        const auto& b = B.first->source().begin;
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    return E;
}

void KNOWN(const std::string& FILE, const toml::table& T, const std::set<std::string>& KEYS,
           const std::string& WHAT)
{
    for (auto&& [K, V] : T) {
        if (KEYS.count(std::string(K.str()))) continue;
        std::string L;
        for (auto& N : KEYS) L += (L.empty() ? "" : ", ") + N;
        FAULT(FILE, K.source(), "unknown key '" + std::string(K.str()) + "' in " + WHAT + "; expected one of " + L);
    }
}

double NUMBER(const std::string& FILE, const toml::node& N, const std::string& WHAT)
{
    if (auto V = N.value<double>(); V && (N.is_floating_point() || N.is_integer())) {
        if (!std::isfinite(*V)) FAULT(FILE, N.source(), "expected " + WHAT + " as a finite number");
        return *V;
    }
    FAULT(FILE, N.source(), "expected " + WHAT + " as a number");
}

bool BOOLEAN(const std::string& FILE, const toml::node& N, const std::string& WHAT)
{
    if (auto V = N.value_exact<bool>()) return *V;
    FAULT(FILE, N.source(), "expected " + WHAT + " as true or false");
}

// The range a value must lie in, and how it is told.
struct RANGE {
    double LO, HI;
    bool LOOPEN;
    const char* TEXT;
};

void INRANGE(const std::string& FILE, const toml::node& N, double X, const RANGE& R)
{
    const bool OK = (R.LOOPEN ? X > R.LO : X >= R.LO) && X <= R.HI;
    if (!OK) FAULT(FILE, N.source(), R.TEXT);
}

// A value of a case variable: a number, a list of numbers, or { from, to, step }.
std::vector<double> VALUES(const std::string& FILE, const toml::node& N, const std::string& WHAT)
{
    std::vector<double> V;
    if (auto* A = N.as_array()) {
        if (A->empty()) FAULT(FILE, N.source(), "expected at least one value of " + WHAT);
        for (auto& E : *A) V.push_back(NUMBER(FILE, E, "a value of " + WHAT));
        return V;
    }
    if (auto* T = N.as_table()) {
        KNOWN(FILE, *T, {"from", "to", "step"}, "the range of " + WHAT);
        for (const char* K : {"from", "to", "step"})
            if (!T->contains(K))
                FAULT(FILE, N.source(), std::string("expected the key '") + K + "' in the range of " + WHAT);
        const double F = NUMBER(FILE, *T->get("from"), "from");
        const double TO = NUMBER(FILE, *T->get("to"), "to");
        const double ST = NUMBER(FILE, *T->get("step"), "step");
        if (ST == 0.0 || (TO - F) / ST < 0.0)
            FAULT(FILE, T->get("step")->source(), "expected a step that leads from 'from' to 'to'");
        // The values from + k step up to 'to'; a last value within a millionth of a
        // step of 'to' counts (0.1 steps do not add up exactly).
        const double NSTEP = std::floor((TO - F) / ST + 1e-6);
        if (NSTEP > 1.0e6) FAULT(FILE, N.source(), "expected at most a million values in a range");
        for (int K = 0; K <= (int)NSTEP; ++K) V.push_back(F + K * ST);
        return V;
    }
    V.push_back(NUMBER(FILE, N, WHAT));
    return V;
}

const RANGE TRANGE{200.0, 6000.0, false, "expected T in the range 200-6000 K"};
const RANGE POSRANGE{0.0, HUGE_VAL, true, "expected a positive value"};

struct PAIRDEF {
    const char* NAME;
    int MODEI;
};
const PAIRDEF PAIRS[] = {{"TP", 1}, {"TV", 2}, {"TS", 3}, {"PV", 4}, {"PH", 5},
                         {"PS", 6}, {"VU", 7}, {"VH", 8}, {"VS", 9}};

CASEDEF READCASE(const std::string& FILE, const toml::table& T, const PROBLEM& PB, bool HAVEREACT)
{
    CASEDEF C;
    C.WHERE = WHERE(FILE, T.source());
    C.WARM = PB.WARM;
    const toml::node* PN = T.get("pair");
    if (!PN) FAULT(FILE, T.source(), "expected the key 'pair' in [[case]] (TP TV TS PV PH PS VU VH VS)");
    auto PS = PN->value_exact<std::string>();
    int MODEI = 0;
    if (PS)
        for (auto& D : PAIRS)
            if (*PS == D.NAME) MODEI = D.MODEI;
    if (MODEI == 0) FAULT(FILE, PN->source(), "expected the pair as one of TP TV TS PV PH PS VU VH VS");
    C.PAIR = *PS;
    C.MODEI = MODEI;
    C.VAR[0] = C.PAIR[0];
    C.VAR[1] = C.PAIR[1];
    const bool TFREE = C.VAR[0] != 'T';
    const bool PFREE = C.VAR[0] != 'P' && C.VAR[1] != 'P';

    std::set<std::string> KEYS = {"pair", "frozen", "sound", "warm", std::string(1, C.VAR[0]),
                                  std::string(1, C.VAR[1])};
    if (TFREE) KEYS.insert("T_estimate");
    if (PFREE) KEYS.insert("P_estimate");
    KNOWN(FILE, T, KEYS, "a [[case]] of pair " + C.PAIR);

    for (int K = 0; K < 2; ++K) {
        const std::string NAME(1, C.VAR[K]);
        const toml::node* N = T.get(NAME);
        if (!N) FAULT(FILE, T.source(), "expected the key '" + NAME + "' in this [[case]] of pair " + C.PAIR);
        if (auto S = N->value_exact<std::string>()) {
            if ((C.VAR[K] == 'H' || C.VAR[K] == 'U') && *S == "reactants") {
                if (!HAVEREACT) FAULT(FILE, N->source(), "expected [reactants] for " + NAME + " = \"reactants\"");
                C.FROMREACT[K] = true;
                C.VALS[K].push_back(0.0);  // filled when the species are known
                continue;
            }
            FAULT(FILE, N->source(), "expected " + NAME + " as a number, a list, a range" +
                                         std::string(C.VAR[K] == 'H' || C.VAR[K] == 'U' ? " or \"reactants\"" : ""));
        }
        std::vector<double> V = VALUES(FILE, *N, NAME);
        for (double& X : V) {
            switch (C.VAR[K]) {
            case 'T': INRANGE(FILE, *N, X, TRANGE); break;
            case 'P': INRANGE(FILE, *N, X, POSRANGE); X = TOPA(X, PB.PFACT); break;
            case 'V': INRANGE(FILE, *N, X, POSRANGE); break;
            case 'S': INRANGE(FILE, *N, X, POSRANGE); break;
            default: break;  // U and H may be negative
            }
        }
        C.VALS[K] = V;
    }
    if (auto* N = T.get("T_estimate")) {
        C.TEST = NUMBER(FILE, *N, "T_estimate");
        INRANGE(FILE, *N, C.TEST, TRANGE);
        C.HAST = true;
    }
    if (auto* N = T.get("P_estimate")) {
        C.PEST = NUMBER(FILE, *N, "P_estimate");
        INRANGE(FILE, *N, C.PEST, POSRANGE);
        C.PEST = TOPA(C.PEST, PB.PFACT);
        C.HASP = true;
    }
    if (auto* N = T.get("frozen")) C.FROZEN = BOOLEAN(FILE, *N, "frozen");
    if (auto* N = T.get("sound")) C.SOUND = BOOLEAN(FILE, *N, "sound");
    if (auto* N = T.get("warm")) C.WARM = BOOLEAN(FILE, *N, "warm");
    if (C.FROZEN && !HAVEREACT)
        FAULT(FILE, T.get("frozen")->source(), "expected [reactants] for a frozen case (the frozen composition)");
    return C;
}

}  // namespace

double TOPA(double P, double FACT) { return FACT * P; }

PROBLEM READPB(const std::string& PATH)
{
    PROBLEM PB;
    PB.FILE = PATH;
    const std::string& FILE = PATH;
    toml::table ROOT;
    try {
        ROOT = toml::parse_file(PATH);
    } catch (const toml::parse_error& E) {
        const auto& B = E.source().begin;
        std::ostringstream O;
        O << FILE << ':' << B.line << ':' << B.column << ": " << E.description();
        // A file that cannot be opened has no position.
        if (B.line == 0) throw PROBERR(FILE + ": " + std::string(E.description()));
        throw PROBERR(O.str());
    }
    const toml::source_region TOP{{1, 1}, {1, 1}, nullptr};
    KNOWN(FILE, ROOT, {"species", "phases", "reactants", "atoms", "units", "warm", "case"}, "the problem file");

    // species
    const toml::node* SN = ROOT.get("species");
    if (!SN) FAULT(FILE, TOP, "expected the key 'species' (the species data file)");
    auto SP = SN->value_exact<std::string>();
    if (!SP || SP->empty()) FAULT(FILE, SN->source(), "expected the species file name as a string");
    PB.SPECIESKEY = *SP;
    {
        // A relative name is looked for beside the problem file, then in the current
        // directory.
        namespace fs = std::filesystem;
        fs::path P(*SP);
        std::error_code EC;
        if (P.is_relative()) {
            const fs::path BESIDE = fs::path(PATH).parent_path() / P;
            if (fs::exists(BESIDE, EC)) P = BESIDE;
        }
        if (!fs::is_regular_file(P, EC)) FAULT(FILE, SN->source(), "expected an existing species file: '" + *SP + "' not found");
        PB.SPECIES = P.string();
    }

    // phases
    const toml::node* PN = ROOT.get("phases");
    if (!PN) FAULT(FILE, TOP, "expected the key 'phases' (lists of species names)");
    auto* PA = PN->as_array();
    if (!PA || PA->empty()) FAULT(FILE, PN->source(), "expected phases as a list of lists of names, [[\"*\"], [\"C(gr)\"]]");
    for (auto& PH : *PA) {
        auto* L = PH.as_array();
        if (!L || L->empty()) FAULT(FILE, PH.source(), "expected a phase as a non-empty list of names");
        std::vector<std::string> NAMES, AT;
        for (auto& E : *L) {
            auto S = E.value_exact<std::string>();
            if (!S || S->empty()) FAULT(FILE, E.source(), "expected a species name as a string");
            if (S->size() > 8 || S->find_first_of(" ,") != std::string::npos)
                FAULT(FILE, E.source(), "expected a species name of at most 8 characters, without blanks or commas");
            NAMES.push_back(*S);
            AT.push_back(WHERE(FILE, E.source()));
        }
        PB.PHASES.push_back(NAMES);
        PB.PHWHERE.push_back(AT);
    }

    // units
    if (auto* UN = ROOT.get("units")) {
        auto* UT = UN->as_table();
        if (!UT) FAULT(FILE, UN->source(), "expected [units] as a table");
        KNOWN(FILE, *UT, {"P"}, "[units]");
        if (auto* N = UT->get("P")) {
            struct U { const char* NAME; double F; };
            const U UNITS[] = {{"atm", common::ATM}, {"bar", 1.0e5}, {"Pa", 1.0}, {"kPa", 1.0e3},
                               {"MPa", 1.0e6}, {"psia", 6894.757293168361}};
            auto S = N->value_exact<std::string>();
            bool OK = false;
            if (S)
                for (auto& X : UNITS)
                    if (*S == X.NAME) { PB.PUNIT = X.NAME; PB.PFACT = X.F; OK = true; }
            if (!OK) FAULT(FILE, N->source(), "expected the unit of P as one of atm, bar, Pa, kPa, MPa, psia");
        }
    }
    if (auto* N = ROOT.get("warm")) PB.WARM = BOOLEAN(FILE, *N, "warm");

    // reactants or atoms
    const toml::node* RN = ROOT.get("reactants");
    const toml::node* AN = ROOT.get("atoms");
    if (RN && AN) FAULT(FILE, AN->source(), "expected either [reactants] or [atoms], not both");
    if (!RN && !AN) FAULT(FILE, TOP, "expected [reactants] or [atoms]");
    if (RN) {
        auto* RT = RN->as_table();
        if (!RT || RT->empty()) FAULT(FILE, RN->source(), "expected [reactants] as a table of species and their mols");
        for (auto& [K, V] : INORDER(*RT)) {
            REACT R;
            R.NAME = std::string(K->str());
            R.WHERE = WHERE(FILE, K->source());
            if (R.NAME.size() > 8) FAULT(FILE, K->source(), "expected a species name of at most 8 characters");
            if (auto* T = V->as_table()) {
                KNOWN(FILE, *T, {"mols", "T", "h"}, "reactant " + R.NAME);
                const toml::node* M = T->get("mols");
                if (!M) FAULT(FILE, V->source(), "expected the key 'mols' for reactant " + R.NAME);
                R.MOLS = NUMBER(FILE, *M, "mols");
                if (!(R.MOLS > 0.0)) FAULT(FILE, M->source(), "expected mols greater than zero");
                if (T->contains("T") && T->contains("h"))
                    FAULT(FILE, T->get("h")->source(), "expected either T or h for reactant " + R.NAME + ", not both");
                if (auto* N = T->get("T")) {
                    R.T = NUMBER(FILE, *N, "T");
                    INRANGE(FILE, *N, R.T, TRANGE);
                    R.HAST = true;
                }
                if (auto* N = T->get("h")) {
                    R.HMOL = NUMBER(FILE, *N, "h (J/mol)");
                    R.HASH = true;
                }
            } else {
                R.MOLS = NUMBER(FILE, *V, "the mols of reactant " + R.NAME + " (or a table { mols = .., T = .. })");
                if (!(R.MOLS > 0.0)) FAULT(FILE, V->source(), "expected mols greater than zero");
            }
            PB.REACTS.push_back(R);
        }
        if (PB.REACTS.size() > 20) FAULT(FILE, RN->source(), "expected at most 20 reactants");
    } else {
        auto* AT = AN->as_table();
        if (!AT || AT->empty()) FAULT(FILE, AN->source(), "expected [atoms] as a table of atom symbols and their mols");
        PB.ATOMSWHERE = WHERE(FILE, AN->source());
        for (auto& [K, V] : INORDER(*AT)) {
            const std::string SYM(K->str());
            if (SYM.empty() || SYM.size() > 2) FAULT(FILE, K->source(), "expected an atom symbol of one or two characters");
            const double X = NUMBER(FILE, *V, "the mols of atom " + SYM);
            if (!(X > 0.0) && SYM != "e-") FAULT(FILE, V->source(), "expected the mols of " + SYM + " greater than zero");
            PB.ATOMS.push_back({SYM, X});
        }
    }

    // cases
    const toml::node* CN = ROOT.get("case");
    if (!CN) FAULT(FILE, TOP, "expected at least one [[case]]");
    auto* CA = CN->as_array();
    if (!CA || CA->empty() || !CA->is_array_of_tables())
        FAULT(FILE, CN->source(), "expected the cases as [[case]] tables");
    for (auto& E : *CA) PB.CASES.push_back(READCASE(FILE, *E.as_table(), PB, RN != nullptr));
    return PB;
}

}  // namespace batch
