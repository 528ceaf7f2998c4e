// problem.cpp: read_problem, the reading and checking of a problem file.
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
#include "species/record.h"

namespace batch {

namespace {

// Gives "file:line:column", for instance "p.toml:12:5". Besides heading the messages of fault, the
// text is kept in the where fields of cases, typed species, reactants and phase names, so that a
// position can still be told once the parsed TOML tree is gone.
std::string where(const std::string& file, const toml::source_region& r)
{
    std::ostringstream o;
    o << file << ':' << r.begin.line << ':' << r.begin.column;
    return o.str();
}

// Does not return: it throws ProblemError, which main turns into exit status 2. The checks here
// lean on that: after "if (!x) fault(...)" the code uses x without a further test, and number and
// boolean end in a call of it instead of a return.
[[noreturn]] void fault(const std::string& file, const toml::source_region& r, const std::string& what)
{
    throw ProblemError(where(file, r) + ": " + what);
}

// The entries of a table in the order of the file.
std::vector<std::pair<const toml::key*, const toml::node*>> in_order(const toml::table& t)
{
    // A toml::table iterates by sorted key, so a file with O2 before CH4 would come out CH4 first.
    // The pointers refer into t, which must outlive the list.
    std::vector<std::pair<const toml::key*, const toml::node*>> e;
    for (auto&& [key, val] : t) e.push_back({&key, &val});
    std::sort(e.begin(), e.end(), [](auto& a, auto& b) {
        const auto& pa = a.first->source().begin;
        const auto& pb = b.first->source().begin;
        // The column decides among keys of one line, as in an inline table { C = 1, O = 2 }.
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    return e;
}

// Checks names only: a key that is absent passes here, and the callers test for the required ones
// themselves. The message lists the accepted keys in the sorted order of the set, not in the order
// the caller wrote them.
void known(const std::string& file, const toml::table& t, const std::set<std::string>& keys,
           const std::string& what)
{
    for (auto&& [key, val] : t) {
        if (keys.count(std::string(key.str()))) continue;
        std::string l;
        for (auto& n : keys) l += (l.empty() ? "" : ", ") + n;
        fault(file, key.source(), "unknown key '" + std::string(key.str()) + "' in " + what + "; expected one of " + l);
    }
}

// Takes a TOML integer or float, so 3000 and 3000.0 are the same, and no other type, whatever
// value<double> might convert. TOML can also spell inf and nan; they are refused here, so the
// range checks that follow compare finite numbers only.
double number(const std::string& file, const toml::node& n, const std::string& what)
{
    if (auto v = n.value<double>(); v && (n.is_floating_point() || n.is_integer())) {
        if (!std::isfinite(*v)) fault(file, n.source(), "expected " + what + " as a finite number");
        return *v;
    }
    fault(file, n.source(), "expected " + what + " as a number");
}

bool boolean(const std::string& file, const toml::node& n, const std::string& what)
{
    // value_exact converts nothing: 1, 0 and "true" are faults.
    if (auto v = n.value_exact<bool>()) return *v;
    fault(file, n.source(), "expected " + what + " as true or false");
}

// The range a value must lie in, and how it is told.
struct Range {
    // Both bounds are inclusive, except that loopen excludes lo: 200 K passes trange, while 0
    // fails posrange. The text is the whole message after the position, not a part of it.
    double lo, hi;
    bool loopen;
    const char* text;
};

void check_range(const std::string& file, const toml::node& n, double x, const Range& r)
{
    const bool ok = (r.loopen ? x > r.lo : x >= r.lo) && x <= r.hi;
    if (!ok) fault(file, n.source(), r.text);
}

// A value of a case variable: a number, a list of numbers, or { from, to, step }.
std::vector<double> values(const std::string& file, const toml::node& n, const std::string& what)
{
    // The result has at least one element: an empty list is a fault, and a range yields its 'from'
    // at k = 0. A list keeps its order and its duplicates, and a list inside a list fails in
    // number.
    std::vector<double> v;
    if (auto* a = n.as_array()) {
        if (a->empty()) fault(file, n.source(), "expected at least one value of " + what);
        for (auto& e : *a) v.push_back(number(file, e, "a value of " + what));
        return v;
    }
    if (auto* t = n.as_table()) {
        known(file, *t, {"from", "to", "step"}, "the range of " + what);
        for (const char* k : {"from", "to", "step"})
            if (!t->contains(k))
                fault(file, n.source(), std::string("expected the key '") + k + "' in the range of " + what);
        const double f = number(file, *t->get("from"), "from");
        const double to = number(file, *t->get("to"), "to");
        const double st = number(file, *t->get("step"), "step");
        // The quotient is the number of steps, and its sign tells whether the step leads the right
        // way: from 3000 to 1000, a step of -500 gives 4 and is accepted, a step of 500 gives -4
        // and is a fault. Equal ends with any nonzero step give 0, a range of one value.
        if (st == 0.0 || (to - f) / st < 0.0)
            fault(file, t->get("step")->source(), "expected a step that leads from 'from' to 'to'");
        // The values from + k step up to 'to'; a last value within a millionth of a
        // step of 'to' counts (0.1 steps do not add up exactly).
        const double nstep = std::floor((to - f) / st + 1e-6);
        // From 0 to 0.3 by 0.1 the quotient is a little below 3 in doubles; the added 1e-6 brings
        // it to 3, so 0.3 is kept. The bound must come before the cast to int below: a tiny step
        // can make nstep larger than an int holds, or infinite.
        if (nstep > 1.0e6) fault(file, n.source(), "expected at most a million values in a range");
        // Each value is computed from k, not by adding to the one before, so rounding does not
        // build up along the range. There are nstep + 1 values, both ends counted.
        for (int k = 0; k <= (int)nstep; ++k) v.push_back(f + k * st);
        return v;
    }
    v.push_back(number(file, n, what));
    return v;
}

// Shared by a case's T and T_estimate, a reactant's T and the temperatures of a typed species'
// table.
const Range trange{200.0, 6000.0, false, "expected T in the range 200-6000 K"};
const Range posrange{0.0, HUGE_VAL, true, "expected a positive value"};

// The number goes with the case into the results, where output.cpp uses it as an index into its
// own list of pair names (1 is "TP", 9 is "VS"). The two lists must change together. 0 is left
// free to mean that no pair matched.
struct PairDef {
    const char* name;
    int modei;
};
const PairDef pairs[] = {{"TP", 1}, {"TV", 2}, {"TS", 3}, {"PV", 4}, {"PH", 5},
                         {"PS", 6}, {"VU", 7}, {"VH", 8}, {"VS", 9}};

// Needs pb.warm, pb.pfact and the presence of [reactants] settled beforehand, which is why
// read_problem calls it last.
CaseDef read_case(const std::string& file, const toml::table& t, const Problem& pb, bool havereact)
{
    CaseDef c;
    c.where = where(file, t.source());
    c.warm = pb.warm;
    const toml::node* pn = t.get("pair");
    if (!pn) fault(file, t.source(), "expected the key 'pair' in [[case]] (TP TV TS PV PH PS VU VH VS)");
    // Empty when the pair is not a string; modei then stays 0 and the fault below is raised, so
    // *ps is read afterwards only for a matched name.
    auto ps = pn->value_exact<std::string>();
    int modei = 0;
    if (ps)
        for (auto& d : pairs)
            if (*ps == d.name) modei = d.modei;
    if (modei == 0) fault(file, pn->source(), "expected the pair as one of TP TV TS PV PH PS VU VH VS");
    c.pair = *ps;
    c.modei = modei;
    // The two letters of the pair are also the names of its keys in the file, and var[k] belongs
    // with vals[k] and fromreact[k].
    c.var[0] = c.pair[0];
    c.var[1] = c.pair[1];
    // In the table of pairs T occurs only as the first letter, but P as either one (TP, PV), hence
    // the two tests. PH leaves T free, TV leaves P free, and VU leaves both.
    const bool tfree = c.var[0] != 'T';
    const bool pfree = c.var[0] != 'P' && c.var[1] != 'P';

    // The accepted keys depend on the pair, so an estimate of a variable that the pair fixes, such
    // as T_estimate with TP, is reported as an unknown key and not ignored.
    std::set<std::string> keys = {"pair", "frozen", "sound", "warm", std::string(1, c.var[0]),
                                  std::string(1, c.var[1])};
    if (tfree) keys.insert("T_estimate");
    if (pfree) keys.insert("P_estimate");
    known(file, t, keys, "a [[case]] of pair " + c.pair);

    for (int k = 0; k < 2; ++k) {
        const std::string name(1, c.var[k]);
        const toml::node* n = t.get(name);
        if (!n) fault(file, t.source(), "expected the key '" + name + "' in this [[case]] of pair " + c.pair);
        if (auto s = n->value_exact<std::string>()) {
            if ((c.var[k] == 'H' || c.var[k] == 'U') && *s == "reactants") {
                if (!havereact) fault(file, n->source(), "expected [reactants] for " + name + " = \"reactants\"");
                // This flag, not the 0.0 put in below, marks the value as the reactants' own;
                // write_json too goes by it to echo "reactants". The single entry keeps the list
                // non-empty, and the continue skips reading it as a number.
                c.fromreact[k] = true;
                c.vals[k].push_back(0.0);  // filled when the species are known
                continue;
            }
            fault(file, n->source(), "expected " + name + " as a number, a list, a range" +
                                         std::string(c.var[k] == 'H' || c.var[k] == 'U' ? " or \"reactants\"" : ""));
        }
        std::vector<double> v = values(file, *n, name);
        // By reference, as a pressure is converted in place: with bar, 5 becomes 5e5. From here on
        // vals holds Pa whatever the file's unit, and write_json divides by pfact to show the
        // user's numbers again.
        for (double& x : v) {
            switch (c.var[k]) {
            case 'T': check_range(file, *n, x, trange); break;
            case 'P': check_range(file, *n, x, posrange); x = to_pascal(x, pb.pfact); break;
            case 'V': check_range(file, *n, x, posrange); break;
            case 'S': check_range(file, *n, x, posrange); break;
            default: break;  // U and H may be negative
            }
        }
        c.vals[k] = v;
    }
    if (auto* n = t.get("T_estimate")) {
        c.test = number(file, *n, "T_estimate");
        check_range(file, *n, c.test, trange);
        // Tells an estimate the user gave from the default that test otherwise keeps.
        c.hast = true;
    }
    if (auto* n = t.get("P_estimate")) {
        c.pest = number(file, *n, "P_estimate");
        check_range(file, *n, c.pest, posrange);
        c.pest = to_pascal(c.pest, pb.pfact);
        c.hasp = true;
    }
    if (auto* n = t.get("frozen")) c.frozen = boolean(file, *n, "frozen");
    if (auto* n = t.get("sound")) c.sound = boolean(file, *n, "sound");
    // Replaces the file-wide value copied into c.warm at the start.
    if (auto* n = t.get("warm")) c.warm = boolean(file, *n, "warm");
    if (c.frozen && !havereact)
        fault(file, t.get("frozen")->source(), "expected [reactants] for a frozen case (the frozen composition)");
    return c;
}

}  // namespace

// One [[typed]] table: a name, the molal mass, the enthalpy of formation, the density
// of a condensed species (none for a gas), the atoms, and the table of (T, dH, S).
TypedSpecies read_typed(const std::string& file, const toml::table& t)
{
    TypedSpecies ty;
    known(file, t, {"name", "M", "hf", "density", "atoms", "table"}, "a [[typed]] species");
    const toml::node* nn = t.get("name");
    if (!nn) fault(file, t.source(), "expected the key 'name' of the typed species");
    auto nm = nn->value_exact<std::string>();
    // "*" and "#" stand for all gases and all condensed species in phases, so a species of that
    // name could not be told from them.
    if (!nm || nm->empty() || nm->size() > 8 || nm->find_first_of(" ,") != std::string::npos || *nm == "*" ||
        *nm == "#")
        fault(file, nn->source(), "expected a species name of at most 8 characters, without blanks or commas");
    ty.name = *nm;
    ty.where = where(file, nn->source());  // later faults of the species point at its name
    const std::string what = "typed species " + ty.name;
    // Presence is settled here for the four required keys, so the lookups below can be
    // dereferenced at once. Density is left out because its absence means a gas.
    for (const char* k : {"M", "hf", "atoms", "table"})
        if (!t.contains(k)) fault(file, nn->source(), "expected the key '" + std::string(k) + "' of " + what);
    const toml::node& mn = *t.get("M");
    ty.wmol = number(file, mn, "the molal mass M (g/mol)");
    if (!(ty.wmol > 0.0)) fault(file, mn.source(), "expected a molal mass greater than zero");
    ty.hform = number(file, *t.get("hf"), "the enthalpy of formation hf (J/mol)");
    if (auto* dn = t.get("density")) {
        ty.density = number(file, *dn, "the density (g/cm3)");
        if (!(ty.density > 0.0)) fault(file, dn->source(), "expected a density greater than zero (no density: a gas)");
    }
    const toml::node& an = *t.get("atoms");
    auto* at = an.as_table();
    if (!at || at->empty()) fault(file, an.source(), "expected the atoms of " + what + " as a table, { C = 1, O = 2 }");
    for (auto& [key, val] : in_order(*at)) {
        const std::string sym(key->str());
        if (sym.empty() || sym.size() > 2) fault(file, key->source(), "expected an atom symbol of one or two characters");
        // An exact integer: 2.0 is refused. A negative count is allowed, as for e- in a positive
        // ion.
        auto c = val->value_exact<int64_t>();
        if (!c || *c == 0 || *c < -32767 || *c > 32767)
            fault(file, val->source(), "expected the count of " + sym + " atoms as a whole number other than zero");
        ty.atoms.push_back({sym, (int)*c});
    }
    if (ty.atoms.size() > (size_t)species::NSLOT)
        fault(file, an.source(), "expected at most " + std::to_string(species::NSLOT) + " kinds of atoms");
    const toml::node& tb = *t.get("table");
    auto* ta = tb.as_array();
    if (!ta || ta->empty())
        fault(file, tb.source(), "expected the table of " + what + " as a list of [T, dH, S] (K, J/mol, J/(mol K))");
    for (auto& e : *ta) {
        auto* row = e.as_array();
        if (!row || row->size() != 3) fault(file, e.source(), "expected a point [T, dH, S] (K, J/mol, J/(mol K))");
        std::array<double, 3> x;
        for (int k = 0; k < 3; ++k) x[k] = number(file, *row->get(k), k == 0 ? "T" : k == 1 ? "dH" : "S");
        check_range(file, *row->get(0), x[0], trange);
        // Strictly increasing: a second point at 1000 K after one at 1000 K is a fault. The first
        // point has nothing to be compared with.
        if (!ty.points.empty() && !(x[0] > ty.points.back()[0]))
            fault(file, row->get(0)->source(), "expected the temperatures of the table increasing");
        if (!(x[2] > 0.0)) fault(file, row->get(2)->source(), "expected an entropy greater than zero");
        ty.points.push_back(x);
    }
    return ty;
}

// fact is the number of pascals in one of the user's units, 1 for Pa itself.
double to_pascal(double p, double fact) { return fact * p; }

Problem read_problem(const std::string& path)
{
    Problem pb;
    pb.file = path;
    const std::string& file = path;
    toml::table root;
    try {
        root = toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        const auto& b = e.source().begin;
        std::ostringstream o;
        o << file << ':' << b.line << ':' << b.column << ": " << e.description();
        // A file that cannot be opened has no position.
        if (b.line == 0) throw ProblemError(file + ": " + std::string(e.description()));
        throw ProblemError(o.str());
    }
    // A key missing from the whole file has no node to point at, so such faults are given the
    // position 1:1.
    const toml::source_region top{{1, 1}, {1, 1}, nullptr};
    // Comes before the required keys are looked up, so that a misspelt "phases" is reported as the
    // unknown key it is and not as a missing one.
    known(file, root, {"species", "typed", "phases", "reactants", "atoms", "units", "warm", "case"}, "the problem file");

    // species
    const toml::node* sn = root.get("species");
    if (!sn) fault(file, top, "expected the key 'species' (the species data file)");
    auto sp = sn->value_exact<std::string>();
    if (!sp || sp->empty()) fault(file, sn->source(), "expected the species file name as a string");
    pb.specieskey = *sp;
    {
        // A relative name is looked for beside the problem file, then in the current
        // directory.
        namespace fs = std::filesystem;
        fs::path p(*sp);
        std::error_code ec;
        if (p.is_relative()) {
            // For a problem file named without a directory the parent path is empty, and this is
            // the name itself, in the current directory. If something of that name exists beside
            // the problem file it is taken, and the current directory is not tried even when it
            // turns out to be no regular file.
            const fs::path beside = fs::path(path).parent_path() / p;
            if (fs::exists(beside, ec)) p = beside;
        }
        if (!fs::is_regular_file(p, ec)) fault(file, sn->source(), "expected an existing species file: '" + *sp + "' not found");
        // The resolved path; specieskey keeps the name as the user wrote it, which is what
        // write_json echoes.
        pb.species = p.string();
    }

    // typed species
    if (const toml::node* tn = root.get("typed")) {
        auto* ta = tn->as_array();
        // is_array_of_tables makes sure that as_table gives no null for any element in the loop
        // below.
        if (!ta || ta->empty() || !ta->is_array_of_tables())
            fault(file, tn->source(), "expected the typed species as [[typed]] tables");
        for (auto& e : *ta) pb.typed.push_back(read_typed(file, *e.as_table()));
    }

    // phases
    const toml::node* pn = root.get("phases");
    if (!pn) fault(file, top, "expected the key 'phases' (lists of species names)");
    auto* pa = pn->as_array();
    if (!pa || pa->empty()) fault(file, pn->source(), "expected phases as a list of lists of names, [[\"*\"], [\"C(gr)\"]]");
    for (auto& ph : *pa) {
        auto* l = ph.as_array();
        if (!l || l->empty()) fault(file, ph.source(), "expected a phase as a non-empty list of names");
        std::vector<std::string> names, at;
        for (auto& e : *l) {
            auto s = e.value_exact<std::string>();
            if (!s || s->empty()) fault(file, e.source(), "expected a species name as a string");
            if (s->size() > 8 || s->find_first_of(" ,") != std::string::npos)
                fault(file, e.source(), "expected a species name of at most 8 characters, without blanks or commas");
            names.push_back(*s);
            // phwhere runs parallel to phases: the same two indices give a name and its position.
            // "*" and "#" pass as names here and are stored unexpanded.
            at.push_back(where(file, e.source()));
        }
        pb.phases.push_back(names);
        pb.phwhere.push_back(at);
    }

    // units
    if (auto* un = root.get("units")) {
        auto* ut = un->as_table();
        if (!ut) fault(file, un->source(), "expected [units] as a table");
        known(file, *ut, {"P"}, "[units]");
        if (auto* n = ut->get("P")) {
            struct U { const char* name; double f; };
            // Pascals per unit. The factor of atm is the constant that output.cpp divides by for
            // its P_atm values.
            const U units[] = {{"atm", common::ATM}, {"bar", 1.0e5}, {"Pa", 1.0}, {"kPa", 1.0e3},
                               {"MPa", 1.0e6}, {"psia", 6894.757293168361}};
            auto s = n->value_exact<std::string>();
            bool ok = false;
            if (s)
                for (auto& x : units)
                    if (*s == x.name) { pb.punit = x.name; pb.pfact = x.f; ok = true; }
            if (!ok) fault(file, n->source(), "expected the unit of P as one of atm, bar, Pa, kPa, MPa, psia");
        }
    }
    if (auto* n = root.get("warm")) pb.warm = boolean(file, *n, "warm");

    // reactants or atoms
    const toml::node* rn = root.get("reactants");
    const toml::node* an = root.get("atoms");
    if (rn && an) fault(file, an->source(), "expected either [reactants] or [atoms], not both");
    if (!rn && !an) fault(file, top, "expected [reactants] or [atoms]");
    if (rn) {
        auto* rt = rn->as_table();
        if (!rt || rt->empty()) fault(file, rn->source(), "expected [reactants] as a table of species and their mols");
        // No name can come twice: TOML forbids a repeated key, and the parser has already refused
        // it.
        for (auto& [key, val] : in_order(*rt)) {
            Reactant r;
            r.name = std::string(key->str());
            r.where = where(file, key->source());
            if (r.name.size() > 8) fault(file, key->source(), "expected a species name of at most 8 characters");
            if (auto* t = val->as_table()) {
                known(file, *t, {"mols", "T", "h"}, "reactant " + r.name);
                const toml::node* m = t->get("mols");
                if (!m) fault(file, val->source(), "expected the key 'mols' for reactant " + r.name);
                r.MOLS = number(file, *m, "mols");
                if (!(r.MOLS > 0.0)) fault(file, m->source(), "expected mols greater than zero");
                // Either one would settle the reactant's enthalpy, so both could contradict each
                // other. Neither is needed: hast and hash then keep their initial values, as they
                // do for the short form NAME = mols.
                if (t->contains("T") && t->contains("h"))
                    fault(file, t->get("h")->source(), "expected either T or h for reactant " + r.name + ", not both");
                if (auto* n = t->get("T")) {
                    r.T = number(file, *n, "T");
                    check_range(file, *n, r.T, trange);
                    r.hast = true;
                }
                if (auto* n = t->get("h")) {
                    r.hmol = number(file, *n, "h (J/mol)");
                    r.hash = true;
                }
            } else {
                r.MOLS = number(file, *val, "the mols of reactant " + r.name + " (or a table { mols = .., T = .. })");
                if (!(r.MOLS > 0.0)) fault(file, val->source(), "expected mols greater than zero");
            }
            pb.reacts.push_back(r);
        }
        if (pb.reacts.size() > 20) fault(file, rn->source(), "expected at most 20 reactants");
    } else {
        auto* at = an->as_table();
        if (!at || at->empty()) fault(file, an->source(), "expected [atoms] as a table of atom symbols and their mols");
        pb.atomswhere = where(file, an->source());
        for (auto& [key, val] : in_order(*at)) {
            const std::string sym(key->str());
            if (sym.empty() || sym.size() > 2) fault(file, key->source(), "expected an atom symbol of one or two characters");
            const double x = number(file, *val, "the mols of atom " + sym);
            // The electron is exempt because its amount stands for net charge, which may be zero
            // or negative; the other atoms must be present in a positive amount.
            if (!(x > 0.0) && sym != "e-") fault(file, val->source(), "expected the mols of " + sym + " greater than zero");
            pb.atoms.push_back({sym, x});
        }
    }

    // cases
    const toml::node* cn = root.get("case");
    if (!cn) fault(file, top, "expected at least one [[case]]");
    auto* ca = cn->as_array();
    if (!ca || ca->empty() || !ca->is_array_of_tables())
        fault(file, cn->source(), "expected the cases as [[case]] tables");
    // After the units, warm and the reactants, since read_case uses all three.
    for (auto& e : *ca) pb.cases.push_back(read_case(file, *e.as_table(), pb, rn != nullptr));
    return pb;
}

}  // namespace batch
