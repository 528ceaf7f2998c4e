// setup.cpp: build_system, the chemical system of a problem, and extrap_warnings, the warnings of a
// result.
#include "batch/setup.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "common/channel.h"
#include "common/format.h"
#include "common/units.h"
#include "solver/thermo/spprop.h"
#include "species/extrap.h"
#include "species/spfile.h"

namespace batch {

using engine::MAXA;
using engine::MAXP;
using engine::MAXS;
using engine::SMALL;
using engine::STATE;

namespace {

constexpr int IUSPF = 9;  // the channel of the species file while it is read

// The form of a species file from its first two bytes: the fast-read form starts
// with the signature 0x4B and a block-length byte; a formatted file is text (a
// record of a species "K" starts with "K ").
bool is_frd(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    const int b0 = f.get(), b1 = f.get();
    return b0 == 0x4B && !(b1 >= 0x20 && b1 < 0x7F);
}

// The loader: species in file order, up to MAXS, their atoms merged into one list.
void load_species(const Problem& pb, thermo::FILETAB& f, std::vector<std::string>& notes)
{
    const std::string& p = pb.species;
    const bool frd = is_frd(p);
    f.SPFNAM.set(pb.specieskey);
    f.KSPUNF = frd ? 1 : 0;
    f.FNS = 0;
    f.FNA = 0;
    // The typed species come after the file's, and the file gives up its last ones
    // for them when the table is full.
    if (pb.typed.size() > (size_t)MAXS)
        throw ProblemError(pb.typed[MAXS].where + ": too many typed species; at most " + std::to_string(MAXS));
    const int room = MAXS - (int)pb.typed.size();
    common::Channels io;  // closes the file at the end, whatever the way out
    if (common::fopen_host(io, IUSPF, p, frd) != 0) throw ProblemError(p + ": the species file cannot be opened");
    for (;;) {
        const int k = f.FNS + 1;
        species::SPREC r;
        const int rc = species::SPREAD(io, IUSPF, r, false);
        if (rc == common::RDEOF) break;
        if (rc != common::RDOK)
            throw ProblemError(p + ": error reading the species file after " + std::to_string(f.FNS) +
                          " species (a damaged file, or TABs in a formatted file)");
        if (f.FNS == room) {
            notes.push_back("only the first " + std::to_string(room) + " species of " + pb.specieskey + " are used");
            break;
        }
        thermo::store_record(f, k, r);
        for (int i = 1; i <= MAXA; ++i) f.FNAT(i, k) = 0;
        f.FNS = k;
        for (int sl = 1; sl <= species::NSLOT; ++sl) {
            if (r.SPNAT(sl) == 0) continue;
            int ia = 0;
            for (int i = 1; i <= f.FNA; ++i)
                if (f.FATSYM(i) == r.SPSYM(sl)) { ia = i; break; }
            if (ia == 0) {
                if (f.FNA == MAXA)
                    throw ProblemError(p + ": the species file has more than " + std::to_string(MAXA) + " kinds of atoms");
                f.FNA = f.FNA + 1;
                f.FATSYM(f.FNA) = r.SPSYM(sl);
                ia = f.FNA;
            }
            f.FNAT(ia, k) = r.SPNAT(sl);
        }
    }
}

// The typed species, after the file's: their grid of the tables from the user's
// points, linear in T between them (the engine's cubic on the grid then runs through
// these values), and beyond the points the constant heat capacity of the nearest
// step, as the manager fills a table tabulated over part of the range (a single
// point: its values at every temperature).  The atoms join the file's list.
void add_typed(const Problem& pb, thermo::FILETAB& f)
{
    auto grid_t = [](int l) { return l == 1 ? 200.0 : l == 2 ? 298.15 : 100.0 * l; };
    for (const TypedSpecies& ty : pb.typed) {
        const common::NAME8 name(ty.name);
        for (int k = 1; k <= f.FNS; ++k)
            if (f.FSNAME(k) == name)
                throw ProblemError(ty.where + ": typed species " + ty.name + " is already a species of " +
                                   pb.specieskey + " or typed before");
        const int k = f.FNS + 1;
        f.FSNAME(k) = name;
        f.FWMOL(k) = (float)ty.wmol;
        f.FHFOR(k) = (float)(ty.hform / common::JKCAL);
        f.FDENS(k) = (float)ty.density;
        common::arr1<float, species::NGRID> s0{}, dh{};
        int low = 0, high = 0;
        const auto& pt = ty.points;
        for (int l = 1; l <= species::NGRID; ++l) {
            const double t = grid_t(l);
            if (t < pt.front()[0] - 1.0e-9 || t > pt.back()[0] + 1.0e-9) continue;
            size_t i = 0;
            while (i + 1 < pt.size() && pt[i + 1][0] < t) ++i;
            double d = pt[i][1], sv = pt[i][2];
            if (i + 1 < pt.size()) {
                const double w = (t - pt[i][0]) / (pt[i + 1][0] - pt[i][0]);
                d += w * (pt[i + 1][1] - pt[i][1]);
                sv += w * (pt[i + 1][2] - pt[i][2]);
            }
            dh(l) = (float)(d / common::JKCAL);
            s0(l) = (float)(sv / common::JCAL);
            if (low == 0) low = l;
            high = l;
        }
        if (low == 0)
            throw ProblemError(ty.where + ": expected the table of " + ty.name +
                               " to reach a temperature of the grid (200, 298.15, 300, 400 .. 6000 K)");
        species::EXTRAP(s0, dh, low, high, species::XBOTH);
        for (int l = 1; l <= species::NGRID; ++l) {
            f.FS0(k, l) = s0(l);
            f.FDH(k, l) = dh(l);
        }
        f.FILOW(k) = low;
        f.FIHI(k) = high;
        for (int i = 1; i <= MAXA; ++i) f.FNAT(i, k) = 0;
        for (auto& [sym, n] : ty.atoms) {
            const common::SYM2 a(sym.c_str());
            int ia = 0;
            for (int i = 1; i <= f.FNA; ++i)
                if (f.FATSYM(i) == a) { ia = i; break; }
            if (ia == 0) {
                if (f.FNA == MAXA)
                    throw ProblemError(ty.where + ": more than " + std::to_string(MAXA) + " kinds of atoms with " + ty.name);
                f.FNA = f.FNA + 1;
                f.FATSYM(f.FNA) = a;
                ia = f.FNA;
            }
            f.FNAT(ia, k) = n;
        }
        f.FNS = k;
    }
}

int find_species(const thermo::FILETAB& f, const common::NAME8& name)
{
    for (int k = 1; k <= f.FNS; ++k)
        if (f.FSNAME(k) == name) return k;
    return 0;
}

bool is_electron(const common::SYM2& s) { return s == common::SYM2("e-"); }

// The species of the phases, as the selection takes them.
// "*" and "#" take the species of the file (the first NFILE), a typed one by its name.
void select_species(const Problem& pb, const thermo::FILETAB& f, int nfile, STATE& s)
{
    s.NS = 0;
    s.NP = 0;
    for (size_t m = 0; m < pb.phases.size(); ++m) {
        if (s.NP == MAXP)
            throw ProblemError(pb.phwhere[m][0] + ": too many phases; at most " + std::to_string(MAXP));
        s.NP = s.NP + 1;
        const int jfirst = s.NS + 1;
        auto add = [&](const common::NAME8& name, const std::string& at) {
            for (int j = jfirst; j <= s.NS; ++j)
                if (s.SNAME(j) == name) return;  // already in this phase
            if (s.NS == MAXS) throw ProblemError(at + ": too many species; at most " + std::to_string(MAXS));
            s.NS = s.NS + 1;
            s.SNAME(s.NS) = name;
            s.MPH(s.NS) = s.NP;
        };
        for (size_t l = 0; l < pb.phases[m].size(); ++l) {
            const std::string& nm = pb.phases[m][l];
            const std::string& at = pb.phwhere[m][l];
            if (nm == "*" || nm == "#") {
                for (int k = 1; k <= nfile; ++k)
                    if ((f.FDENS(k) == 0.0f) == (nm == "*")) add(f.FSNAME(k), at);
                continue;
            }
            const common::NAME8 name(nm);
            if (find_species(f, name) == 0)
                throw ProblemError(at + ": expected a species of " + pb.specieskey + "; '" + nm + "' is not in it");
            add(name, at);
        }
        s.NSP(s.NP) = s.NS - jfirst + 1;
        if (s.NSP(s.NP) == 0)
            throw ProblemError(pb.phwhere[m][0] + ": phase " + std::to_string(s.NP) + " holds no species");
    }
    // Kinds: all gas or all condensed, one gas phase at most.
    bool gasph = false;
    for (int m = 1; m <= s.NP; ++m) {
        const int j1 = engine::FIRSTJ(s, m);
        const bool gas = f.FDENS(find_species(f, s.SNAME(j1))) == 0.0f;
        for (int j = j1; j <= engine::LASTJ(s, m); ++j)
            if ((f.FDENS(find_species(f, s.SNAME(j))) == 0.0f) != gas)
                throw ProblemError(pb.phwhere[m - 1][0] + ": phase " + std::to_string(m) +
                              " mixes gases and condensed species; a phase must be all gas or all condensed");
        if (gas && gasph)
            throw ProblemError(pb.phwhere[m - 1][0] + ": phase " + std::to_string(m) + " is a second gas phase; only one is allowed");
        gasph = gasph || gas;
    }
    // Atoms: those of the file that a selected species holds, in the file's order.
    for (int j = 1; j <= s.NS; ++j) s.IFILE(j) = find_species(f, s.SNAME(j));
    s.NA = 0;
    int iuse[MAXA + 1] = {};
    for (int jf = 1; jf <= f.FNA; ++jf) {
        bool used = false;
        for (int j = 1; j <= s.NS; ++j)
            if (f.FNAT(jf, s.IFILE(j)) != 0) used = true;
        if (used) {
            s.NA = s.NA + 1;
            s.ANAME(s.NA) = f.FATSYM(jf);
            iuse[s.NA] = jf;
        }
    }
    for (int j = 1; j <= s.NS; ++j) {
        const int k = s.IFILE(j);
        for (int i = 1; i <= MAXA; ++i) s.N(i, j) = 0;
        for (int i = 1; i <= s.NA; ++i) s.N(i, j) = f.FNAT(iuse[i], k);
        s.DENS(j) = f.FDENS(k);
        s.HFORM(j) = f.FHFOR(k);
        s.WMOL(j) = f.FWMOL(k);
        s.ILOW(j) = f.FILOW(k);
        s.IHIGH(j) = f.FIHI(k);
    }
}

// The populations from the reactants, summed as the reactant dialogue sums them.
void pops_from_reactants(const Problem& pb, const thermo::FILETAB& f, STATE& s)
{
    common::arr1<bool, MAXA> have{};
    for (int i = 1; i <= s.NA; ++i) s.A(i) = 0.0;
    for (const Reactant& r : pb.reacts) {
        const int kf = find_species(f, common::NAME8(r.name));
        if (kf == 0) throw ProblemError(r.where + ": reactant " + r.name + " is not in " + pb.specieskey);
        for (int jf = 1; jf <= f.FNA; ++jf) {
            if (f.FNAT(jf, kf) == 0) continue;
            int i = 1;
            while (i <= s.NA && s.ANAME(i) != f.FATSYM(jf)) ++i;
            if (i > s.NA)
                throw ProblemError(r.where + ": reactant " + r.name + " contains " + f.FATSYM(jf).trimmed() +
                              " atoms, which no species of the phases holds");
            have(i) = true;
        }
    }
    for (int i = 1; i <= s.NA; ++i)
        if (!have(i) && !is_electron(s.ANAME(i)))
            throw ProblemError(pb.reacts[0].where + ": the reactants must include " + s.ANAME(i).trimmed() + " atoms");
    for (const Reactant& r : pb.reacts) {
        const int kf = find_species(f, common::NAME8(r.name));
        for (int jf = 1; jf <= f.FNA; ++jf) {
            const int nc = f.FNAT(jf, kf);
            if (nc == 0) continue;
            int i = 1;
            while (s.ANAME(i) != f.FATSYM(jf)) ++i;
            const double term = nc * r.MOLS;
            s.A(i) = s.A(i) + term;
            if (SMALL * std::fabs(term) > std::fabs(s.A(i))) s.A(i) = 0.0;  // cancelled
        }
    }
}

void pops_from_atoms(const Problem& pb, STATE& s)
{
    for (int i = 1; i <= s.NA; ++i) {
        bool found = false;
        for (auto& [sym, x] : pb.atoms)
            if (common::SYM2(sym) == s.ANAME(i)) { s.A(i) = x; found = true; }
        if (!found)
            throw ProblemError(pb.atomswhere + ": expected the mols of " + s.ANAME(i).trimmed() + " atoms in [atoms]");
    }
    for (auto& [sym, x] : pb.atoms) {
        bool found = false;
        for (int i = 1; i <= s.NA; ++i)
            if (common::SYM2(sym) == s.ANAME(i)) found = true;
        if (!found) throw ProblemError(pb.atomswhere + ": atom " + sym + " of [atoms] is in no species of the phases");
    }
}

// The frozen composition: the reactants' mols on their species of the mixture (the
// first phase that holds each), and the populations they make, as the frozen-mols
// dialogue computes them.
bool frozen_state(const Problem& pb, STATE& s, std::string& why)
{
    for (int j = 1; j <= s.NS; ++j) s.MOLS(j) = 0.0;
    for (const Reactant& r : pb.reacts) {
        int jr = 0;
        for (int j = 1; j <= s.NS && jr == 0; ++j)
            if (s.SNAME(j) == common::NAME8(r.name)) jr = j;
        if (jr == 0) {
            why = r.where + ": reactant " + r.name + " is in no phase, so a frozen case cannot hold it";
            return false;
        }
        s.MOLS(jr) = r.MOLS;
    }
    double amax = 0.0;
    for (int i = 1; i <= s.NA; ++i) {
        double sum = 0.0, tmax = 0.0;
        for (int j = 1; j <= s.NS; ++j) {
            const double term = s.N(i, j) * s.MOLS(j);
            sum = sum + term;
            tmax = std::fmax(tmax, std::fabs(term));
        }
        if (std::fabs(sum) < SMALL * tmax) sum = 0.0;
        s.A(i) = sum;
        amax = std::fmax(amax, sum);
    }
    if (amax == 0.0) {
        why = pb.file + ": the frozen composition has no positive atom population";
        return false;
    }
    s.KFROZ = 1;
    return true;
}

// H and U of the reactants per kilogram: each reactant's molar enthalpy at its T
// from the tables (at 1 atm), or its given h; U = H - RT per mol of a gas.
void reactant_enthalpies(const Problem& pb, System& sy)
{
    using common::RGAS;  // cal/(mol K)
    const thermo::FILETAB& f = *sy.ft;
    sy.haveh = sy.haveu = !pb.reacts.empty();
    double hsum = 0.0, usum = 0.0, wt = 0.0;
    auto scr = std::make_unique<STATE>();
    scr->FT = sy.ft.get();
    scr->IO = sy.io.get();
    for (const Reactant& r : pb.reacts) {
        const int kf = find_species(f, common::NAME8(r.name));
        const bool gas = f.FDENS(kf) == 0.0f;
        double h = 0.0;  // kcal/mol
        if (r.hash) {
            h = r.hmol / common::JKCAL;
        } else if (r.hast) {
            scr->NS = 1;
            scr->IFILE(1) = kf;
            scr->HFORM(1) = f.FHFOR(kf);
            scr->DENS(1) = f.FDENS(kf);
            scr->WMOL(1) = f.FWMOL(kf);
            thermo::SPPROP(*scr, r.T, common::ATM);
            h = scr->HSP(1);
        } else {
            sy.haveh = sy.haveu = false;
        }
        if (gas && !r.hast) sy.haveu = false;
        hsum += h * r.MOLS;
        usum += (h - (gas ? RGAS * r.T / 1000.0 : 0.0)) * r.MOLS;
        wt += r.MOLS * f.FWMOL(kf);
    }
    if (sy.haveh) sy.hreac = 4184000.0 * hsum / wt;  // kcal/g -> J/kg, as the property sums
    if (sy.haveu) sy.ureac = 4184000.0 * usum / wt;
}

// The tabulated range of species j, K: from low to high (0: no end).
int tab_low(const STATE& s, int j) { return s.ILOW(j) == 1 ? 200 : s.ILOW(j) == 2 ? 298 : 100 * s.ILOW(j); }
int tab_high(const STATE& s, int j) { return 100 * s.IHIGH(j); }

}  // namespace

System build_system(Problem& pb)
{
    System sy;
    sy.ft = std::make_unique<thermo::FILETAB>();
    sy.base = std::make_unique<STATE>();
    load_species(pb, *sy.ft, sy.notes);
    const int nfile = sy.ft->FNS;
    add_typed(pb, *sy.ft);
    STATE& s = *sy.base;
    s.FT = sy.ft.get();
    sy.io = std::make_unique<common::Channels>();
    s.IO = sy.io.get();
    s.MONOUT = common::IUCON;
    s.MONLEV = 0;
    select_species(pb, *sy.ft, nfile, s);
    if (!pb.reacts.empty())
        pops_from_reactants(pb, *sy.ft, s);
    else
        pops_from_atoms(pb, s);
    s.KFROZ = 0;
    s.KSOUND = 0;

    if (!pb.reacts.empty()) {
        sy.froz = std::make_unique<STATE>(s);
        std::string why;
        sy.havefroz = frozen_state(pb, *sy.froz, why);
        for (const CaseDef& c : pb.cases)
            if (c.frozen && !sy.havefroz) throw ProblemError(why);
        reactant_enthalpies(pb, sy);
    }
    // The values "reactants" of H and U.
    for (CaseDef& c : pb.cases)
        for (int k = 0; k < 2; ++k) {
            if (!c.fromreact[k]) continue;
            const bool h = c.var[k] == 'H';
            if (!(h ? sy.haveh : sy.haveu))
                throw ProblemError(c.where + ": " + std::string(1, c.var[k]) +
                              " = \"reactants\" needs the T (or, for H, the h) of every reactant" +
                              (h ? "" : "; U needs the T of every gas reactant"));
            c.vals[k] = {h ? sy.hreac : sy.ureac};
        }

    // The column names; a name met again in a later phase is told by its phase.
    for (int j = 1; j <= s.NS; ++j) {
        std::string n = "x:";
        n += s.SNAME(j).trimmed();
        bool again = false;
        for (int l = 1; l < j; ++l)
            if (s.SNAME(l) == s.SNAME(j)) again = true;
        if (again) {
            n += '@';
            n += std::to_string(s.MPH(j));
        }
        sy.xnames.push_back(n);
    }
    sy.tabfrom = 0;
    sy.tabto = INT_MAX;
    for (int j = 1; j <= s.NS; ++j) {
        sy.tabfrom = std::max(sy.tabfrom, tab_low(s, j));
        if (tab_high(s, j) != 0) sy.tabto = std::min(sy.tabto, tab_high(s, j));
    }
    return sy;
}

std::string extrap_warnings(const STATE& s)
{
    std::string w;
    const int tk = (int)s.T;
    for (int j = 1; j <= s.NS; ++j) {
        if (s.MOLS(j) == 0.0) continue;
        const int low = tab_low(s, j);
        const int high = tab_high(s, j);
        auto add = [&](const char* way, int tl) {
            if (!w.empty()) w += "; ";
            w += "WARNING! the thermochemical data for " + s.SNAME(j).trimmed() + " are extrapolated " + way +
                 " " + std::to_string(tl) + " K";
        };
        if (tk < low) add("below", low);
        if (high != 0 && high < tk) add("above", high);
    }
    return w;
}

std::string extrap_warnings(const System& sy, const STATE& s)
{
    const int tk = (int)s.T;
    if (tk >= sy.tabfrom && tk <= sy.tabto) return std::string();
    return extrap_warnings(s);
}

}  // namespace batch
