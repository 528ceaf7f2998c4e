// solve.cpp: every call of the batch program into the engine.
//
// A case is first solved by the specified state iteration (SPROP), warm from the
// converged cases before it in its chain (their composition carried on along the
// chain: Kept) or from the fresh initial estimate.  When that
// fails, the fallbacks are tried in order, each from a state that satisfies the
// engine's own convergence tests:
//   "fresh estimate"   the iteration again from the fresh estimate (after a warm try);
//   "restart"          from the last converged case of the chain (after a fresh try);
//   "continuation"     the specified values moved in steps from those of a converged
//                      state (the last converged case, or the state at the
//                      estimates) to the case's, each step an SPROP from the last;
//   "search"           for the pairs with a free T or P, a safeguarded root search on
//                      the free variable: the root bracketed by widening steps, then
//                      narrowed by false position (Illinois) or bisection to the
//                      tolerance of the state iteration (0.01 K; 1.0E-4 P), every
//                      trial state an equilibrium at given T and P.  For V,U V,H V,S
//                      the search on T holds the volume by a search on P at each T.
// The sound speed comes from the four evaluations of GSOUND, made here in its order
// with its formulas, and the same derivatives give cp and gamma; the frozen ones
// come from the same four evaluations at the solution's frozen composition.
//
// The engine keeps what its routines remember from one call to the next in the
// problem state itself, so each chain works on states of its own and chains run
// side by side on threads; a copy of a state carries its memory with it (a restart
// from a converged case is judged by that case's own last evaluation).  The engine
// writes nothing at monitor level 0, and the species table is only read.
#include "batch/solve.h"
#include "batch/twophase.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "solver/engine/engine.h"
#include "solver/thermo/spprop.h"

namespace batch {

using engine::MAXA;
using engine::MAXP;
using engine::STATE;

namespace {

double get_var(const STATE& s, char v)
{
    switch (v) {
    case 'T': return s.T;
    case 'P': return s.P;
    case 'V': return s.V;
    case 'U': return s.U;
    case 'H': return s.H;
    default: return s.S;
    }
}

void set_var(STATE& s, char v, double x)
{
    switch (v) {
    case 'T': s.T = x; break;
    case 'P': s.P = x; break;
    case 'V': s.V = x; break;
    case 'U': s.U = x; break;
    case 'H': s.H = x; break;
    default: s.S = x; break;
    }
}

// The mixture state of a run: the specified pair, and the estimates of a free T or P.
void set_run(STATE& s, const CaseIn& c, const double val[2], double test, double pest)
{
    s.MODEI = c.modei;
    s.KSOUND = 0;
    s.T = test;
    s.P = pest;
    set_var(s, c.var[0], val[0]);
    set_var(s, c.var[1], val[1]);
}

const STATE& start(const System& sy, const CaseIn& c) { return c.frozen ? *sy.froz : *sy.base; }

// The second inner method, for a state at given T and P where the element-potential
// iteration of the engine cannot settle (a condensed phase that vaporises into a gas
// of another composition: the iteration cycles between the phase present and absent).
// The same equations, solved as one Newton system: the element potentials L(i) of
// every atom and the mols n(m) of the phases taken as present, with
//     x(j) = exp(-g(j) + sum_i L(i) N(i,j)),
//     sum over the species of m of x(j) = 1            (each present phase),
//     sum_m n(m) sum over m of N(i,j) x(j) = A(i)     (each atom);
// steps limited to 1 in any L and to keeping every n positive; a phase whose mols
// fall to nothing leaves the set, and the absent phase whose mol-fraction sum exceeds
// 1 most joins it, until the sums of the absent phases are at most 1.  The state is
// taken only when it meets the engine's own final tests: conditioned populations to
// SMALL (here the populations, relative to the largest), mol-fraction sums of the
// present phases to 1.0E-10.  lam0 holds the starting potentials, by atom.
bool inner2_set(STATE& s, double t, double p, const double* lam0, double* lamout, int mask)
{
    using engine::MAXA;
    using engine::MAXP;
    using engine::MAXS;
    if (s.KFROZ != 0) return false;
    thermo::SPPROP(s, t, p);
    const int na = s.NA, np = s.NP, ns = s.NS;
    double l[MAXA + 1], xj[MAXS + 1], z[MAXP + 1], nm[MAXP + 1];
    bool act[MAXP + 1];
    double amax = 0.0;
    for (int i = 1; i <= na; ++i) {
        l[i] = lam0[i];
        amax = std::fmax(amax, std::fabs(s.A(i)));
    }
    auto compute = [&] {
        for (int j = 1; j <= ns; ++j) {
            double e = -s.G(j);
            for (int i = 1; i <= na; ++i) e += l[i] * s.N(i, j);
            xj[j] = std::exp(std::fmin(e, 700.0));
        }
        for (int m = 1; m <= np; ++m) {
            z[m] = 0.0;
            for (int j = engine::FIRSTJ(s, m); j <= engine::LASTJ(s, m); ++j) z[m] += xj[j];
        }
    };
    compute();
    // Present at the start: the phases whose sums are near 1, with a share of mols.
    double total = 0.0;
    for (int i = 1; i <= na; ++i) total += std::fabs(s.A(i));
    int nact = 0;
    for (int m = 1; m <= np; ++m) {
        act[m] = mask != 0 ? (mask >> (m - 1)) & 1 : z[m] > 0.5;
        nm[m] = act[m] ? 0.1 * total : 0.0;
        nact += act[m];
    }
    if (nact == 0) return false;
    bool conv = false;
    for (int it = 0; it < 400 && !conv; ++it) {
        compute();
        // The residuals and the Jacobian, unknowns L(1..NA) then n of the present phases.
        int idx[MAXP + 1], nv = na;
        for (int m = 1; m <= np; ++m) idx[m] = act[m] ? ++nv : 0;
        double j[MAXA + MAXP][MAXA + MAXP + 1] = {};
        double rmax = 0.0, zmax = 0.0;
        for (int i = 1; i <= na; ++i) {
            double b = -s.A(i);
            for (int m = 1; m <= np; ++m) {
                if (!act[m]) continue;
                double d = 0.0;
                for (int jj = engine::FIRSTJ(s, m); jj <= engine::LASTJ(s, m); ++jj) {
                    d += s.N(i, jj) * xj[jj];
                    for (int k = 1; k <= na; ++k) j[i - 1][k - 1] += nm[m] * s.N(i, jj) * s.N(k, jj) * xj[jj];
                }
                b += nm[m] * d;
                j[i - 1][idx[m] - 1] = d;
            }
            j[i - 1][nv] = -b;
            rmax = std::fmax(rmax, std::fabs(b) / amax);
        }
        for (int m = 1; m <= np; ++m) {
            if (!act[m]) continue;
            const int r = idx[m] - 1;
            for (int jj = engine::FIRSTJ(s, m); jj <= engine::LASTJ(s, m); ++jj)
                for (int k = 1; k <= na; ++k) j[r][k - 1] += s.N(k, jj) * xj[jj];
            j[r][nv] = -(z[m] - 1.0);
            zmax = std::fmax(zmax, std::fabs(z[m] - 1.0));
        }
        // Converged: the set is right when no absent phase wants to appear.
        if (rmax < engine::SMALL && zmax < 1.0E-10) {
            int madd = 0;
            for (int m = 1; m <= np; ++m)
                if (!act[m] && z[m] > 1.0 + 1.0E-10 && (madd == 0 || z[m] > z[madd])) madd = m;
            if (madd == 0) {
                conv = true;
                break;
            }
            if (mask != 0) return false;  // the set given is not the equilibrium's
            act[madd] = true;
            nm[madd] = 1.0E-6 * total;
            continue;
        }
        // Gaussian elimination with partial pivoting.
        const int n = nv;
        bool sing = false;
        for (int c = 0; c < n && !sing; ++c) {
            int piv = c;
            for (int r = c + 1; r < n; ++r)
                if (std::fabs(j[r][c]) > std::fabs(j[piv][c])) piv = r;
            if (j[piv][c] == 0.0) { sing = true; break; }
            if (piv != c)
                for (int k = 0; k <= n; ++k) std::swap(j[c][k], j[piv][k]);
            for (int r = c + 1; r < n; ++r) {
                const double f = j[r][c] / j[c][c];
                for (int k = c; k <= n; ++k) j[r][k] -= f * j[c][k];
            }
        }
        if (sing) return false;
        double d[MAXA + MAXP];
        for (int r = n - 1; r >= 0; --r) {
            double x = j[r][n];
            for (int k = r + 1; k < n; ++k) x -= j[r][k] * d[k];
            d[r] = x / j[r][r];
        }
        // The step, limited.
        double f = 1.0;
        for (int i = 0; i < na; ++i)
            if (std::fabs(d[i]) * f > 1.0) f = 1.0 / std::fabs(d[i]);
        int mdrop = 0;
        for (int m = 1; m <= np; ++m) {
            if (!act[m]) continue;
            const double dn = d[idx[m] - 1];
            if (nm[m] + f * dn < 0.1 * nm[m]) {
                if (nm[m] < 1.0E-9 * total && dn < 0.0) mdrop = m;  // vanishing
                else f = 0.9 * nm[m] / -dn;
            }
        }
        if (mdrop != 0) {
            if (mask != 0) return false;
            act[mdrop] = false;
            nm[mdrop] = 0.0;
            continue;
        }
        for (int i = 1; i <= na; ++i) l[i] += f * d[i - 1];
        for (int m = 1; m <= np; ++m)
            if (act[m]) nm[m] += f * d[idx[m] - 1];
    }
    if (!conv) return false;
    // The state: fractions, mols, then the mixture properties from them (the
    // property sums of the engine, for the composition as given).
    compute();
    for (int m = 1; m <= np; ++m) {
        for (int jj = engine::FIRSTJ(s, m); jj <= engine::LASTJ(s, m); ++jj)
            s.MOLS(jj) = act[m] ? nm[m] * xj[jj] / z[m] : 0.0;
    }
    s.KFROZ = 1;
    double v, u, h, ss, wm;
    engine::EPROP(s, 1, t, p, v, u, h, ss, wm);
    s.KFROZ = 0;
    if (s.IERR != 0) return false;
    s.NB = na;
    for (int i = 1; i <= na; ++i) {
        s.IB(i) = i;
        s.LAMDA(i) = l[i];
        lamout[i] = l[i];
    }
    s.T = t, s.P = p, s.V = v, s.U = u, s.H = h, s.S = ss, s.WM = wm;
    return true;
}

// The second method with the phases found by itself, and when their changes do not
// settle (near a temperature where one phase turns into another of the same
// composition), with every set of phases held fixed in turn, the smaller sets first.
bool inner2(STATE& s, double t, double p, const double* lam0, double* lamout)
{
    const STATE s0 = s;
    if (inner2_set(s, t, p, lam0, lamout, 0)) return true;
    for (int size = 1; size <= s0.NP; ++size)
        for (int mask = 1; mask < (1 << s0.NP); ++mask) {
            if (__builtin_popcount(mask) != size) continue;
            s = s0;
            if (inner2_set(s, t, p, lam0, lamout, mask)) return true;
        }
    s = s0;
    return false;
}

// The element potentials of a converged state by atom: those of the independent
// atoms, and for a dependent atom the value its most abundant species implies.
void lambda_by_atom(const STATE& s, double* l)
{
    for (int i = 1; i <= s.NA; ++i) l[i] = 0.0;
    // (A state an iteration gave up at may hold a basis not yet filled.)
    for (int k = 1; k <= s.NB; ++k)
        if (s.IB(k) >= 1 && s.IB(k) <= s.NA) l[s.IB(k)] = s.LAMDA(k);
    for (int k = s.NB + 1; k <= s.NA; ++k) {
        const int i = s.IB(k);
        if (i < 1 || i > s.NA) continue;
        int jm = 0;
        for (int j = 1; j <= s.NS; ++j)
            if (s.N(i, j) != 0 && s.X(j) > 0.0 && (jm == 0 || s.MOLS(j) > s.MOLS(jm))) jm = j;
        if (jm == 0) continue;
        double e = s.G(jm) + std::log(s.X(jm));
        for (int ii = 1; ii <= s.NA; ++ii)
            if (ii != i) e -= l[ii] * s.N(ii, jm);
        l[i] = e / s.N(i, jm);
    }
}

// One evaluation at given T and P, restarted from the current state when it is
// near (MODE 2) or from the fresh estimate (MODE 1), the fresh estimate again when
// a restart fails.  The properties go into the mixture state.
struct Evaluator {
    Evaluator(const System& sy_, const CaseIn& c_, STATE& S_) : sy(sy_), c(c_), S(S_) {}
    const System& sy;
    const CaseIn& c;
    STATE& S;
    bool first = true;
    int neval = 0, npass = 0;
    bool havel = false;          // element potentials of the last state found, by atom
    double last[engine::MAXA + 1] = {};
    bool second = false;         // the last state found is the second method's
    // The last states found, by T and P: the ends of a search's bracket are found
    // there again as they were (an evaluation again from another state may fail
    // where the first succeeded, beside a vaporisation).  Enough of them that the
    // ends outlive the trials of a search that closes in on a leap through
    // temperatures where some equilibria settle and some do not (the stoichiometric
    // aluminium-oxygen flame below and above 1 atm: 40 trials and more).
    static constexpr int NKEPT = 64;
    std::unique_ptr<STATE> kept[NKEPT];
    int nkept = 0;
    bool operator()(double t, double p)
    {
        if (!eval(t, p)) return false;
        auto& k = kept[nkept++ % NKEPT];
        if (k)
            *k = S;
        else
            k = std::make_unique<STATE>(S);
        return true;
    }
    const STATE* at(double t, double p) const
    {
        for (const auto& k : kept)
            if (k && k->T == t && k->P == p) return k.get();
        return nullptr;
    }
    bool eval(double t, double p)
    {
        double v, u, h, ss, wm;
        second = false;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int mode = first ? 1 : 2;
            if (first) S = start(sy, c);
            engine::EPROP(S, mode, t, p, v, u, h, ss, wm);
            ++neval;
            npass += S.NPASS;
            if (S.IERR == 0) {
                first = false;
                S.T = t, S.P = p, S.V = v, S.U = u, S.H = h, S.S = ss, S.WM = wm;
                if (S.KFROZ == 0) {
                    lambda_by_atom(S, last);
                    havel = true;
                }
                return true;
            }
            if (first) break;
            first = true;
        }
        // The second inner method, from the potentials of the last state found; the
        // engine restarts afresh after it (its basis is not the engine's).
        if (!havel) return false;
        S = start(sy, c);
        if (!inner2(S, t, p, last, last)) return false;
        ++neval;
        first = true;
        second = true;
        return true;
    }
};

// A root of f, increasing in x when sign = 1 and decreasing when -1, from x0 within
// [lo, hi]: widening steps by factors from fac until the sign changes (a step that
// cannot be evaluated shortened, and when no step can, trials beyond the band that
// cannot be evaluated), then false position with the Illinois halving, a bisection
// whenever a step has not halved the bracket, to a bracket of tol(x).  xr is the end
// of the bracket with the smaller |f|.  f gives nothing when its evaluation fails.
// leap: a trial that cannot be evaluated is not shortened; the trials beyond the band
// come at once (the second try of a search whose start lies deep in such a band, where
// some shortened trials settle and the widening creeps).
struct Bracket {
    double a = 0, fa = 0, b = 0, fb = 0;
};
bool root1(const std::function<std::optional<double>(double)>& f, double x0, int sign, double lo, double hi,
           double fac, const std::function<double(double)>& tol, double& xr, Bracket* br = nullptr,
           bool leap = false)
{
    // A start that cannot be evaluated (an equilibrium that does not settle there):
    // starts moved by fac, fac^2, fac^4 .. fac^64, above and below in turn.
    auto f0 = f(x0);
    for (int k = 0; k < 14 && !f0; ++k) {
        const double fk = std::pow(fac, 1 << (k / 2));
        const double xk = k % 2 == 0 ? x0 * fk : x0 / fk;
        if (xk < lo || xk > hi) continue;
        f0 = f(xk);
        if (f0) x0 = xk;
    }
    if (!f0) return false;
    if (*f0 == 0.0) { xr = x0; return true; }
    const bool up = *f0 * sign < 0.0;
    double a = x0, fa = *f0, b = x0, fb = *f0;
    double step = fac;
    bool bracket = false;
    // (Each trial counts, those shortened after a failure too: a start in a band where
    // only some equilibria settle, such as stoichiometric Al/O2 below 4300 K, where the
    // gas almost vanishes, takes more than 80 trials to leave it.)
    for (int k = 0; k < 400 && !bracket; ++k) {
        double xn = up ? std::fmin(a * step, hi) : std::fmax(a / step, lo);
        if (xn == a) return false;  // at a bound without a change of sign
        auto fn = f(xn);
        if (!fn) {  // a trial that cannot be evaluated: a shorter step
            if (!leap) {
                step = std::sqrt(step);
                if (step >= 1.0 + 1e-6) continue;
            }
            // No step from a can be evaluated: a band where no equilibrium at given T
            // and P settles (a condensed phase extrapolated beyond its data that
            // condenses again, and the iteration cycles) may lie between a and the
            // root.  Trials beyond it, by fac^2, fac^4, fac^8 .. from a up to the bound;
            // the first one evaluated goes on as a trial of the widening steps.
            std::optional<double> fj;
            double xj = a;
            for (double jf = fac * fac; !fj; jf *= jf) {
                const double x = up ? std::fmin(a * jf, hi) : std::fmax(a / jf, lo);
                if (x == xj) break;
                xj = x;
                fj = f(xj);
            }
            if (!fj) return false;
            fn = fj;
            xn = xj;
            step = fac;
        }
        if ((*fn > 0.0) != (fa > 0.0) || *fn == 0.0) {
            b = xn, fb = *fn;
            bracket = true;
        } else {
            a = xn, fa = *fn;
            step = std::fmin(step * step, 2.0);
        }
    }
    if (!bracket) return false;
    if (fb == 0.0) { xr = b; return true; }
    // fa and fb as the false position weighs them (the Illinois halving); ga and gb the
    // values of f at a and b, for the root's end and the bracket reported.
    double ga = fa, gb = fb;
    int side = 0;
    double wprev = std::fabs(b - a);
    bool bisect = false;
    for (int k = 0; k < 200; ++k) {
        const double w = std::fabs(b - a);
        if (w <= tol(0.5 * (a + b))) break;
        double x = bisect ? 0.5 * (a + b) : b - fb * (b - a) / (fb - fa);
        const double low = std::fmin(a, b) + 0.01 * w, high = std::fmax(a, b) - 0.01 * w;
        if (!(x > low && x < high)) x = 0.5 * (a + b);
        // A trial that cannot be evaluated: the middle of the bracket, then points
        // nearer either end (the root may lie beside a region where no equilibrium
        // at given T and P settles).
        auto fx = f(x);
        for (double q : {0.5, 0.25, 0.75, 0.1, 0.9, 0.03, 0.97}) {
            if (fx) break;
            x = a + q * (b - a);
            fx = f(x);
        }
        if (!fx) {
            if (br) *br = {a, ga, b, gb};  // the bracket reached, for the caller
            return false;
        }
        if (*fx == 0.0) { a = b = x; fa = fb = ga = gb = 0.0; break; }
        if ((*fx > 0.0) == (fb > 0.0)) {
            b = x, fb = gb = *fx;
            if (side == -1) fa *= 0.5;
            side = -1;
        } else {
            a = x, fa = ga = *fx;
            if (side == 1) fb *= 0.5;
            side = 1;
        }
        const double wn = std::fabs(b - a);
        bisect = wn > 0.5 * wprev;
        wprev = wn;
    }
    if (br) *br = {a, ga, b, gb};
    if (std::fabs(b - a) > tol(0.5 * (a + b))) return false;
    xr = std::fabs(ga) <= std::fabs(gb) ? a : b;
    return true;
}

double tol_t(double) { return 0.01; }
double tol_p(double p) { return 1.0E-4 * p; }
// The search on P at each trial T of a pair of V: far inside the tolerance of P, so
// that the error of the V it leaves moves the root in T by far less than 0.01 K.
double tol_pv(double p) { return 1.0E-8 * p; }

// A root of the search that is a jump: the property leaps across the bracket (a
// condensed phase of the composition of the whole mixture vaporises at one
// temperature for each pressure, and the state of the pair lies between all
// condensed and all gas).  There both phases are present, and the free T or P is an
// unknown of the two-phase system (twophase.h) with the specified property as its
// last equation.  slo and shi are the states at the ends of the bracket, below and
// above the specified value sp.ys[0]: the system starts from the mean of their
// element potentials, with every phase present at either end, its mols interpolated
// to the specified value, and the free variable half-way.
bool jump(const System& sy, const STATE& slo, const STATE& shi, const TwoPhaseSpec& sp, STATE& s)
{
    const STATE& b = *sy.base;
    TwoPhaseStart x0;
    double llo[engine::MAXA + 1], lhi[engine::MAXA + 1];
    lambda_by_atom(slo, llo);
    lambda_by_atom(shi, lhi);
    double total = 0.0;
    for (int i = 1; i <= b.NA; ++i) {
        total += std::fabs(b.A(i));
        x0.lam[i] = 0.5 * (llo[i] + lhi[i]);
    }
    const char y = sp.y[0];
    const double ylo = get_var(slo, y), yhi = get_var(shi, y);
    const double w = std::fmin(0.99, std::fmax(0.01, (sp.ys[0] - ylo) / (yhi - ylo)));
    for (int m = 1; m <= b.NP; ++m) {
        x0.present[m] = slo.PMOLS(m) > 0.0 || shi.PMOLS(m) > 0.0;
        if (x0.present[m]) x0.mols[m] = std::fmax((1.0 - w) * slo.PMOLS(m) + w * shi.PMOLS(m), 1.0E-6 * total);
    }
    x0.T = sp.freeT ? 0.5 * (slo.T + shi.T) : slo.T;
    x0.P = sp.freeP ? 0.5 * (slo.P + shi.P) : slo.P;
    return twophase_solve(b, x0, sp, s);
}

// The two-phase system again from a state of its own (element potentials of every
// atom, its phases and their mols), with other unknowns and equations, at T and P
// (the starting values of the free ones).
bool twophase_from(const System& sy, const STATE& s2, double t, double p, const TwoPhaseSpec& sp, STATE& s)
{
    TwoPhaseStart x0;
    for (int k = 1; k <= s2.NB; ++k) x0.lam[s2.IB(k)] = s2.LAMDA(k);
    for (int m = 1; m <= s2.NP; ++m) {
        x0.present[m] = s2.PMOLS(m) > 0.0;
        x0.mols[m] = s2.PMOLS(m);
    }
    x0.T = t;
    x0.P = p;
    return twophase_solve(*sy.base, x0, sp, s);
}

// The Newton step of the pair V, Y at the state in ev.S, at (t, p), with the state
// iteration's forward differences: within its tolerances (0.01 K; 1.0E-4 P).  Where
// the point of a forward difference cannot be evaluated (beyond a boiling line, where
// no equilibrium at that T and P settles), the backward difference of the same
// perturbation stands for it.  The state is left as it was.
bool newton_test(Evaluator& ev, double t, double p, double vs, char y, double ys)
{
    STATE& st = ev.S;
    const auto s0 = std::make_unique<STATE>(st);
    const double v0 = st.V, y0 = get_var(st, y);
    const double dt = (double)0.01f * t, dp = (double)0.02f * p;
    // The derivatives of V and Y along T (k 0) or P (k 1).
    auto diff = [&](int k, double& dv, double& dy) {
        for (double sgn : {1.0, -1.0}) {
            const double h = sgn * (k == 0 ? dt : dp);
            if (!(k == 0 ? ev(t + h, p) : ev(t, p + h))) continue;
            dv = (st.V - v0) / h;
            dy = (get_var(st, y) - y0) / h;
            return true;
        }
        return false;
    };
    double dvdt = 0, dydt = 0, dvdp = 0, dydp = 0;
    const bool ok = diff(0, dvdt, dydt) && diff(1, dvdp, dydp);
    st = *s0;
    ev.first = true;
    if (!ok) return false;
    const double div = dvdt * dydp - dydt * dvdp;
    if (div == 0.0) return false;
    const double stept = ((vs - v0) * dydp - (ys - y0) * dvdp) / div;
    const double stepp = ((ys - y0) * dvdt - (vs - v0) * dydt) / div;
    return std::fabs(stept) <= 0.01 && std::fabs(stepp) <= 1.0E-4 * p;
}

// The safeguarded search for the pairs with a free T or P (MODEI 2-9), from the free
// variables t0, p0 (a converged state, or the estimates).  second: the state is not
// one of the engine's own iteration (no basis to go on from); twop: it is a state of
// the two-phase system, found where the specified property jumps.  leap: the
// bracketing steps over trials that cannot be evaluated at once (root1).
bool search(const System& sy, const CaseIn& c, double t0, double p0, STATE& st, int& neval, int& npass,
            bool& second, bool& twop, bool leap)
{
    Evaluator ev(sy, c, st);
    const char y = c.var[1];  // the specified variable other than T or P (or V)
    const double ys = c.val[1];
    bool ok = false;
    double ts = 0.0, ps = 0.0;
    using Fn = std::function<std::optional<double>(double)>;
    // A bracket of the tolerance's width whose ends differ by far more than the
    // slope beside it makes over that width holds a jump, not a root.  yv: the
    // specified value (for the rounding of its difference).
    // The slope is taken beyond the end of the root, else beyond the other end; where
    // neither can be evaluated (beside a vaporisation the equilibria there may not
    // settle), the bracket is taken for a jump, so that a leap is never reported as a
    // root: the state is then the two-phase system's, or none.
    auto isjump = [&](const Fn& f, const Bracket& br, double x, double tol, double yv) {
        const double w = br.b - br.a;
        for (int side = 0; side < 2; ++side) {
            const bool ata = (x == br.a) != (side == 1);
            const double xe = ata ? br.a : br.b;
            const double xo = ata ? br.a - w : br.b + w;
            auto fo = f(xo);
            if (!fo) continue;
            const double slope = std::fabs(*fo - (ata ? br.fa : br.fb)) / std::fabs(xo - xe);
            return std::fabs(br.fb - br.fa) > 100.0 * (slope * tol + 1e-12 * std::fabs(yv));
        }
        return true;
    };
    // The states at both ends of the bracket of a jump, and the two-phase state
    // between them, into st; the evaluations start afresh after it.
    auto jumpat = [&](const Fn& f, const Bracket& br, const TwoPhaseSpec& sp, double fixv) {
        const bool lowfirst = (br.fa < 0.0) == (br.a < br.b);
        const double xl = lowfirst ? std::fmin(br.a, br.b) : std::fmax(br.a, br.b);
        const double xh = lowfirst ? std::fmax(br.a, br.b) : std::fmin(br.a, br.b);
        auto state_at = [&](double x) -> std::unique_ptr<STATE> {
            const STATE* k = sp.freeT ? ev.at(x, sp.freeP ? 0.0 : fixv) : ev.at(fixv, x);
            if (k) return std::make_unique<STATE>(*k);
            if (!f(x)) return nullptr;
            return std::make_unique<STATE>(st);
        };
        auto sl = state_at(xl);
        if (!sl) return false;
        auto sh = state_at(xh);
        if (!sh) return false;
        ev.first = true;
        return !c.frozen && jump(sy, *sl, *sh, sp, st);
    };
    TwoPhaseSpec sp;
    sp.y[0] = y;
    sp.ys[0] = ys;
    bool jumped = false;
    bool havefinal = false, finalsecond = false;  // the state at the root is in st
    if (c.modei >= 2 && c.modei <= 3) {  // T, with V or S: P free; V and S fall with P
        ts = c.val[0];
        auto f = [&](double p) -> std::optional<double> {
            if (!ev(ts, p)) return std::nullopt;
            return get_var(st, y) - ys;
        };
        Bracket br;
        ok = root1(f, p0, -1, 1.0e-6, 1.0e12, 1.5, tol_p, ps, &br, leap);
        sp.freeP = true;
        if (ok ? isjump(f, br, ps, tol_p(ps), ys) : br.a != br.b) {
            // (a bracket end is no state of the pair: without the two-phase state, none)
            jumped = jumpat(f, br, sp, ts);
            ok = jumped;
        }
    } else if (c.modei >= 4 && c.modei <= 6) {  // P, with V, H or S: T free; they rise with T
        ps = c.val[0];
        auto f = [&](double t) -> std::optional<double> {
            if (!ev(t, ps)) return std::nullopt;
            return get_var(st, y) - ys;
        };
        Bracket br;
        ok = root1(f, t0, 1, 100.0, 8000.0, 1.05, tol_t, ts, &br, leap);
        sp.freeT = true;
        if (ok ? isjump(f, br, ts, tol_t(ts), ys) : br.a != br.b) {
            // (a bracket end is no state of the pair: without the two-phase state, none)
            jumped = jumpat(f, br, sp, ps);
            ok = jumped;
        }
    } else if (c.modei >= 7 && c.modei <= 9) {  // V with U, H or S: T and P free
        // At each trial T the pressure of the volume, by a search on P (V falls with
        // P).  Where V leaps at one pressure (the boiling pressure of a condensed phase
        // of the mixture's composition at that T), the state of the volume holds both
        // phases at that pressure: the two-phase system with P free and V specified.
        // Then U, H or S is continuous in T, so the search on T goes on across the
        // boiling line; its root in the two-phase part is made exact by the system with
        // T and P both free, V and the other value specified.
        const double vs = c.val[0];
        double plast = p0;
        bool two = false;  // the state at the last trial T holds both phases
        std::unique_ptr<STATE> last2;  // the last such state
        TwoPhaseSpec spv;
        spv.freeP = true;
        spv.y[0] = 'V';
        spv.ys[0] = vs;
        auto p_for = [&](double tt, double& p) {
            auto fv = [&](double pp) -> std::optional<double> {
                if (!ev(tt, pp)) return std::nullopt;
                return st.V - vs;
            };
            // Beside a two-phase state of an earlier trial T, that state moved along
            // the boiling line first: where both phases are still present it is the
            // equilibrium of the volume at tt (it meets every equation of it), found
            // without the equilibria at given T and P that do not settle near the
            // boiling pressure; where a phase vanishes, the search on P.
            two = false;
            bool okp = false;
            if (last2) {
                okp = two = twophase_from(sy, *last2, tt, last2->P, spv, st);
                if (okp) ev.first = true;
            }
            Bracket br;
            if (!okp) {
                okp = root1(fv, plast, -1, 1.0e-6, 1.0e12, 1.5, tol_pv, p, &br, leap);
                if (okp ? isjump(fv, br, p, tol_pv(p), vs) : br.a != br.b) {
                    okp = jumpat(fv, br, spv, tt);
                    two = okp;
                }
            }
            if (two) {
                p = st.P;
                if (last2)
                    *last2 = st;
                else
                    last2 = std::make_unique<STATE>(st);
            }
            return okp;
        };
        // The states of the last trial temperatures, so that the root's is the state
        // the search judged (a search on P again may end elsewhere beside the jump).
        struct Trial {
            double t = 0.0;
            bool two = false, second = false;
            std::unique_ptr<STATE> s;
        };
        Trial trial[4];
        int ntrial = 0;
        auto f = [&](double t) -> std::optional<double> {
            double p;
            if (!p_for(t, p) || (!two && !ev(t, p))) return std::nullopt;
            plast = p;
            Trial& k = trial[ntrial++ % 4];
            k.t = t;
            k.two = two;
            k.second = two || ev.second;
            if (k.s)
                *k.s = st;
            else
                k.s = std::make_unique<STATE>(st);
            return get_var(st, y) - ys;
        };
        ok = root1(f, t0, 1, 100.0, 8000.0, 1.05, tol_t, ts, nullptr, leap);
        const Trial* kt = nullptr;
        for (const Trial& k : trial)
            if (ok && k.s && k.t == ts) kt = &k;
        if (kt) {
            st = *kt->s;
            ps = st.P;
            two = kt->two;
            havefinal = true;
            finalsecond = kt->second;
        } else if (ok) {
            ok = p_for(ts, ps);
        }
        if (ok && two) {
            TwoPhaseSpec sp2;
            sp2.freeT = sp2.freeP = true;
            sp2.y[0] = 'V';
            sp2.ys[0] = vs;
            sp2.y[1] = y;
            sp2.ys[1] = ys;
            auto s2 = std::make_unique<STATE>(st);
            jumped = twophase_from(sy, *s2, s2->T, s2->P, sp2, st);
            ok = jumped;
        }
    }
    // The state at the root found, with the specified values replacing the computed.
    twop = jumped;
    if (!jumped && ok && !havefinal) ok = ev(ts, ps);
    second = jumped || (havefinal ? finalsecond : ev.second);
    // For V with U, H or S the root in T is one of a function whose every value is
    // itself a search on P: the state found must also pass the state iteration's own
    // test, its Newton step on (T, P) from forward-difference derivatives there (the
    // iteration's perturbations, 1 % of T and 2 % of P) within 0.01 K and 1.0E-4 P.
    if (!jumped && ok && c.modei >= 7) ok = newton_test(ev, ts, ps, c.val[0], y, ys);
    neval = ev.neval;
    npass = ev.npass;
    if (!jumped && !ok) return false;
    set_var(st, c.var[0], c.val[0]);
    set_var(st, c.var[1], c.val[1]);
    return true;
}

// The specified iteration from the state in s.  mode1 1: fresh estimate; 2: restart.
bool specified_run(STATE& s, const CaseIn& c, int mode1, double test, double pest)
{
    set_run(s, c, c.val, test, pest);
    engine::SPROP(s, mode1);
    return s.IERR == 0;
}

// The coordinate of a case along its chain in its specified variable k: 1/T for T
// (the logarithm of an equilibrium constant, and so of a mol fraction, is nearly
// linear in 1/T), the logarithm for P and V (sweeps of them are mostly geometric),
// else the value.
double along(const CaseIn& c, int k)
{
    const double x = c.val[k];
    if (c.var[k] == 'T' && x > 0.0) return 1.0 / x;
    return (c.var[k] == 'P' || c.var[k] == 'V') && x > 0.0 ? std::log(x) : x;
}

}  // namespace

// The parts of a state outside the composition and the engine's memory that a
// restart does not read, and so a warm start does not copy (half the bytes of a
// state's value): the problem's data (the atoms, phases and species, their atom
// numbers and constants), the same in every state of a system, which the engine
// never writes (but for the populations A, which a frozen state has of its own:
// copied); the species properties at T and P (DHSP, HSP, SSP, G), which every
// evaluation computes first, at its own T and P; the simplex multipliers SLAMDA and
// the work matrix AMAT, which each routine fills before it reads them.  A field
// added to the state outside its composition and its memory (copied whole, whatever
// they gain) must be copied here or shown unread: the size below fails to compile
// until it is looked at.
static_assert(sizeof(STATE) - sizeof(engine::COMPOSITION) - sizeof(engine::MEMORY) == 4720,
              "the problem state has changed: see what warm_copy copies");

void warm_copy(STATE& s, const STATE& from)
{
    static_cast<engine::COMPOSITION&>(s) = from;
    s.A = from.A;
    s.T = from.T;
    s.P = from.P;
    s.V = from.V;
    s.U = from.U;
    s.H = from.H;
    s.S = from.S;
    s.CSOUND = from.CSOUND;
    s.KSOUND = from.KSOUND;
    s.IERR = from.IERR;
    s.NPASS = from.NPASS;
    s.NTPIT = from.NTPIT;
    s.NEQIT = from.NEQIT;
    s.KFROZ = from.KFROZ;
    s.MODEI = from.MODEI;
    s.KEEP = from.KEEP;  // (its memos are no part of a state's value: not copied)
}

namespace {

// The converged cases of a chain that its warm starts are made from: the newest
// state of the engine's own iteration in full (for the restart and the fallbacks),
// and of it and the NKEEP - 1 before it what the start takes: the case, the basis,
// the phases present, and the logarithms of the base species' mol fractions, of the
// phase mols and of P.  Only two full states are in play, the newest and the one
// being solved, and they change places, never copied into place or allocated after
// the first.
class Kept {
public:
    static constexpr int NKEEP = 5;

    // The newest kept state (empty before the first).
    std::unique_ptr<STATE>& last() { return last_; }

    // Keep the converged state in s (of the case c) as the newest; s gets the buffer
    // of the one before, to be filled before its next use.
    void keep(std::unique_ptr<STATE>& s, const CaseIn& c)
    {
        head_ = (head_ + NKEEP - 1) % NKEEP;  // the oldest entry's place becomes the newest's
        std::swap(last_, s);
        // (The second buffer is made as a copy: a new state would be zero-filled
        // first, and whatever it holds is overwritten before it is read.)
        if (!s) s = std::make_unique<STATE>(*last_);
        const STATE& t = *last_;
        Entry& e = k_[head_];
        e.c = &c;
        // (The coordinates as the start of c found them, when it made one.)
        if (uc_ == &c) {
            e.u[0] = uv_[0];
            e.u[1] = uv_[1];
        } else {
            e.u[0] = along(c, 0);
            e.u[1] = along(c, 1);
        }
        e.T = t.T;
        // (ln P is the coordinate in P when P was specified and is the case's.)
        const int qp = c.var[0] == 'P' ? 0 : c.var[1] == 'P' ? 1 : -1;
        e.lnP = qp >= 0 && t.P == c.val[qp] && c.val[qp] > 0.0 ? e.u[qp] : std::log(t.P);
        e.NB = t.NB;
        e.present = 0;
        // (A frozen composition has no base species: no warm start is made from it.)
        for (int q = 1; q <= t.NB; ++q) {
            const int j = t.JB(q);
            e.JB[q] = j;
            e.IB[q] = t.IB(q);
            // (The logarithm as the property sums of the last evaluation kept it.)
            e.lnX[q] = j >= 1 && j <= t.NS && t.X(j) > 0.0 ? engine::log_x(t, j) : NAN;
        }
        for (int m = 1; m <= t.NP; ++m) {
            if (t.PMOLS(m) > 0.0) e.present |= 1u << m;
            e.lnN[m] = t.PMOLS(m) > 0.0 ? std::log(t.PMOLS(m)) : 0.0;
        }
        // The entries with the newest's basis: the newest, when it has all its ln X,
        // and then those the newest before it had, when it has the same basis.
        if (!same_basis(e, e))
            nbasis_ = 0;
        else if (n_ >= 1 && same_basis(ent(1), e))
            nbasis_ = std::min(nbasis_ + 1, NKEEP);
        else
            nbasis_ = 1;
        if (n_ < NKEEP) ++n_;
    }

    // The start of the warm case c in s, and the estimates of a free T and P.  The
    // restart takes its element potentials from the mol fractions of the base
    // species at the new T and P, and the phase mols as they are.  Of the newest
    // kept cases, those that lie on one line with the case (one specified variable
    // moves, the other stays), with the newest's basis and present phases, give by
    // the polynomial through them (of degree NKEEP - 1 = 4 at most: higher degrees
    // gained no more passes on smooth sweeps) in the case's coordinate along the
    // chain
    //     ln X(j) of each base species, ln PMOLS(m) of each present phase,
    // and the free T and ln P; a step beyond 2.5 times the last one, or one case
    // alone, leaves the newest state as it is.  The engine's iteration decides
    // convergence from wherever this starts.
    void start(STATE& s, const CaseIn& c, double& test, double& pest)
    {
        const STATE& last = *last_;
        warm_copy(s, last);
        test = last.T;
        pest = last.P;
        // The variable that moves, from the newest case to this one.
        const Entry* ke[NKEEP];  // the entries, newest first
        for (int i = 0, h = head_; i < NKEEP; ++i, h = h + 1 == NKEEP ? 0 : h + 1) ke[i] = &k_[h];
        const Entry& e0 = *ke[0];
        // (A coordinate of the same variable at the same value, bit for bit, is the
        // newest case's: along the chain the other variable stays.)
        double u[2];
        for (int q = 0; q < 2; ++q)
            u[q] = c.var[q] == e0.c->var[q] && std::bit_cast<std::uint64_t>(c.val[q]) ==
                                                   std::bit_cast<std::uint64_t>(e0.c->val[q])
                       ? e0.u[q]
                       : along(c, q);
        uc_ = &c;
        uv_[0] = u[0];
        uv_[1] = u[1];
        int k = -1;
        for (int q = 0; q < 2; ++q) {
            if (c.var[q] != e0.c->var[q]) return;
            if (u[q] != e0.u[q]) {
                if (k >= 0) return;
                k = q;
            }
        }
        if (k < 0) return;
        const double x = u[k];
        double t[NKEEP];
        int n = 0;
        for (; n < n_; ++n) {
            const Entry& e = *ke[n];
            if (e.c->var[0] != c.var[0] || e.c->var[1] != c.var[1]) break;
            if (e.u[1 - k] != u[1 - k]) break;
            t[n] = e.u[k];
            bool fit = n < nbasis_;
            for (int i = 0; fit && i < n; ++i) fit = t[i] != t[n];
            if (!fit) break;
        }
        if (n < 2 || !(std::fabs(x - t[0]) <= 2.5 * std::fabs(t[0] - t[1]))) return;
        // The Lagrange weights of the kept cases at x.
        double w[NKEEP];
        for (int i = 0; i < n; ++i) {
            w[i] = 1.0;
            for (int l = 0; l < n; ++l)
                if (l != i) w[i] *= (x - t[l]) / (t[i] - t[l]);
        }
        for (int q = 1; q <= e0.NB; ++q) {
            double y = 0.0;
            for (int i = 0; i < n; ++i) y += w[i] * ke[i]->lnX[q];
            s.X(e0.JB[q]) = std::exp(y);
        }
        for (int m = 1; m <= last.NP; ++m) {
            if (!(e0.present >> m & 1u)) continue;
            double y = 0.0;
            for (int i = 0; i < n; ++i) y += w[i] * ke[i]->lnN[m];
            s.PMOLS(m) = std::exp(y);
        }
        for (int q = 1; q <= e0.NB; ++q) {
            const int j = e0.JB[q];
            s.MOLS(j) = s.X(j) * s.PMOLS(last.MPH(j));
        }
        // (The estimate of a specified T or P is not made: the run takes the
        // specified value in its place, set_run.)
        if (c.var[0] != 'T' && c.var[1] != 'T') {
            double tt = 0.0;
            for (int i = 0; i < n; ++i) tt += w[i] * ke[i]->T;
            if (tt > 0.0) test = tt;
        }
        if (c.var[0] != 'P' && c.var[1] != 'P') {
            double lp = 0.0;
            for (int i = 0; i < n; ++i) lp += w[i] * ke[i]->lnP;
            pest = std::exp(lp);
        }
    }

private:
    struct Entry {
        const CaseIn* c = nullptr;
        double u[2] = {};                   // its coordinates along the chain in both variables
        double T = 0.0, lnP = 0.0;
        int NB = 0;                         // its basis
        int JB[MAXA + 1] = {}, IB[MAXA + 1] = {};
        unsigned present = 0;               // bit m: phase m present
        double lnX[MAXA + 1] = {};          // ln X of the base species (NaN: X = 0)
        double lnN[MAXP + 1] = {};          // ln PMOLS of the present phases
    };
    // Entry i, 0 the newest: a ring of NKEEP places from head_.
    const Entry& ent(int i) const { return k_[(head_ + i) % NKEEP]; }
    // e has the basis and the present phases of e0, and a ln X for each base species.
    static bool same_basis(const Entry& e, const Entry& e0)
    {
        bool fit = e.NB == e0.NB && e.present == e0.present;
        for (int q = 1; fit && q <= e0.NB; ++q) fit = e.JB[q] == e0.JB[q] && e.IB[q] == e0.IB[q] && !std::isnan(e.lnX[q]);
        return fit;
    }
    std::unique_ptr<STATE> last_;
    Entry k_[NKEEP];
    int head_ = 0;
    int n_ = 0;
    int nbasis_ = 0;          // the newest entries with the newest's basis (same_basis)
    const CaseIn* uc_ = nullptr;  // the case of the last start, and its coordinates
    double uv_[2] = {};
};

// Continuation from the converged state anch: the pair's values moved from those of
// anch to the case's in N steps (P and V geometrically), each an SPROP from the last.
bool continuation(const CaseIn& c, const STATE& anch, STATE& s)
{
    double a0[2], a1[2];
    for (int k = 0; k < 2; ++k) {
        a0[k] = get_var(anch, c.var[k]);
        a1[k] = c.val[k];
    }
    for (int n : {4, 16, 64}) {
        s = anch;
        bool ok = true;
        for (int i = 1; i <= n && ok; ++i) {
            const double f = (double)i / n;
            double v[2];
            for (int k = 0; k < 2; ++k) {
                const bool geom = (c.var[k] == 'P' || c.var[k] == 'V') && a0[k] > 0.0;
                v[k] = i == n ? a1[k]
                              : geom ? a0[k] * std::pow(a1[k] / a0[k], f) : a0[k] + (a1[k] - a0[k]) * f;
            }
            set_run(s, c, v, s.T, s.P);
            engine::SPROP(s, 2);
            ok = s.IERR == 0;
        }
        if (ok) return true;
    }
    return false;
}

// The sound speed, cp and gamma at the solution sol, by the four evaluations of
// GSOUND; the frozen values by the same evaluations at sol's frozen composition.
void sound_speeds(const STATE& sol, bool frozen, bool second, Result& r)
{
    struct Derivatives {
        double dsdt, dvdt, dsdp, dvdp;
    };
    auto four = [&](STATE& w, Derivatives& d) {
        double v1, u1, h1, s1, w1, v2, u2, h2, s2, w2;
        const double t1 = (double)1.005f * sol.T, t2 = (double)0.995f * sol.T;
        engine::EPROP(w, 3, t1, sol.P, v1, u1, h1, s1, w1);
        if (w.IERR != 0) return false;
        engine::EPROP(w, 3, t2, sol.P, v2, u2, h2, s2, w2);
        if (w.IERR != 0) return false;
        d.dsdt = (s1 - s2) / (t1 - t2);
        if (d.dsdt == 0.0) return false;
        d.dvdt = (v1 - v2) / (t1 - t2);
        const double p1 = (double)1.005f * sol.P, p2 = (double)0.995f * sol.P;
        engine::EPROP(w, 3, sol.T, p1, v1, u1, h1, s1, w1);
        if (w.IERR != 0) return false;
        engine::EPROP(w, 3, sol.T, p2, v2, u2, h2, s2, w2);
        if (w.IERR != 0) return false;
        d.dsdp = (s1 - s2) / (p1 - p2);
        d.dvdp = (v1 - v2) / (p1 - p2);
        return d.dvdp != 0.0;
    };
    // cp = T (dS/dT)_P; cp - cv = -T (dV/dT)_P^2 / (dV/dP)_T.
    auto cpg = [&](const Derivatives& d, double& cp, double& g) {
        cp = sol.T * d.dsdt;
        const double cv = cp + sol.T * d.dvdt * d.dvdt / d.dvdp;
        g = cp / cv;
    };
    // A state of the second inner method has no basis the engine's iteration could
    // go on from: no equilibrium derivatives there.
    if (second) return;
    auto w = std::make_unique<STATE>(sol);
    Derivatives de;
    if (!four(*w, de)) return;
    const double dtdps = -de.dsdp / de.dsdt;
    const double dvdps = de.dvdt * dtdps + de.dvdp;
    if (dvdps == 0.0) return;
    const double drdps = -dvdps / (sol.V * sol.V);
    if (!(drdps > 0.0)) return;
    r.c = std::sqrt(1.0 / drdps);
    cpg(de, r.cpeq, r.geq);
    if (frozen) {
        r.cpfr = r.cpeq;
        r.gfr = r.geq;
    } else {
        // The solution's species mols, frozen: phase mols and mol fractions from them.
        *w = sol;
        w->KFROZ = 1;
        double v, u, h, ss, wm;
        engine::EPROP(*w, 1, sol.T, sol.P, v, u, h, ss, wm);
        Derivatives df;
        if (w->IERR != 0 || !four(*w, df)) return;
        cpg(df, r.cpfr, r.gfr);
    }
    r.haves = std::isfinite(r.cpeq) && std::isfinite(r.geq) && std::isfinite(r.cpfr) && std::isfinite(r.gfr);
}

// A result as a new one, but for its arrays, which are read only where a converged
// case's fill wrote them (every result of a chain is reset before it is solved).
void reset(Result& r)
{
    r.ok = false;
    r.IERR = 0;
    r.method.clear();
    r.message.clear();
    r.T = r.P = r.V = r.U = r.H = r.S = r.WM = 0;
    r.haves = false;
    r.cpeq = r.cpfr = r.geq = r.gfr = r.c = 0;
    r.NTPIT = r.NEQIT = 0;
    r.NB = 0;
}

void fill(const STATE& s, Result& r)
{
    r.T = s.T, r.P = s.P, r.V = s.V, r.U = s.U, r.H = s.H, r.S = s.S, r.WM = s.WM;
    r.NB = s.NB;
    for (int k = 1; k <= s.NA; ++k) {
        r.IB[k] = s.IB(k);
        r.LAMDA[k] = s.LAMDA(k);
    }
    for (int m = 1; m <= s.NP; ++m) {
        r.PMOLS[m] = s.PMOLS(m);
        r.PWM[m] = s.PWM(m);
    }
    const size_t ns = sizeof(double) * s.NS;
    std::memcpy(&r.X[1], &s.X(1), ns);
    std::memcpy(&r.XMIX[1], &s.XMIX(1), ns);
    std::memcpy(&r.YMASS[1], &s.YMASS(1), ns);
    std::memcpy(&r.MOLS[1], &s.MOLS(1), ns);
}

}  // namespace

std::string fail_text(int ierr)
{
    switch (ierr) {
    case 1: return "The calculation FAILED because of a singularity.";
    case 2: return "The calculation FAILED to converge.";
    case 3: return "You specified IMPOSSIBLE populations.";
    case 4: return "Important species must be present at populations to rare for even EQUIMIX.";
    default: return "The calculation FAILED (code " + std::to_string(ierr) + ").";
    }
}

void solve_chain(const System& sy, const std::vector<CaseIn>& in, Result* out)
{
    if (in.empty()) return;
    for (size_t i = 0; i < in.size(); ++i) reset(out[i]);
    // The state being solved: a copy of the start of the first case (rather than a
    // new state, zero-filled only to be overwritten).
    auto s = std::make_unique<STATE>(start(sy, in[0]));
    Kept kept;                                   // the converged cases to start from
    std::unique_ptr<STATE>& lastok = kept.last(); // the last converged case of the chain
    std::unique_ptr<STATE> second_st;            // the last found by the second inner method
    const STATE* lastany = nullptr;              // the last found by any (lastok or second_st)
    for (size_t i = 0; i < in.size(); ++i) {
        const CaseIn& c = in[i];
        Result& r = out[i];
        bool ok = false;
        // The specified iteration, warm from the last converged case or fresh.
        const bool warm = c.warm && !c.frozen && lastok;
        if (warm) {
            double test, pest;
            kept.start(*s, c, test, pest);
            ok = specified_run(*s, c, 2, test, pest);
        } else {
            *s = start(sy, c);
            ok = specified_run(*s, c, 1, c.test, c.pest);
        }
        r.IERR = s->IERR;
        r.method = "specified";
        if (!ok && warm) {
            *s = start(sy, c);
            ok = specified_run(*s, c, 1, c.test, c.pest);
            r.method = "fresh estimate";
        }
        // The iterate a fresh estimate's iteration gave up at: element potentials to
        // start the second inner method from when no case of the chain converged.
        std::unique_ptr<STATE> gaveup;
        if (!ok) gaveup = std::make_unique<STATE>(*s);
        if (!ok && !warm && lastok) {
            *s = *lastok;
            ok = specified_run(*s, c, 2, lastok->T, lastok->P);
            r.method = "restart";
        }
        // A converged state to continue or search from: the last converged case, or
        // the state at the estimates of the free variables.
        std::unique_ptr<STATE> anch;
        if (!ok) {
            if (lastok) {
                anch = std::make_unique<STATE>(*lastok);
            } else if (c.modei != 1) {
                double val[2] = {c.val[0], c.val[1]};
                anch = std::make_unique<STATE>(start(sy, c));
                set_run(*anch, c, val, c.test, c.pest);
                double v, u, h, ss, wm;
                engine::EPROP(*anch, 1, anch->T, anch->P, v, u, h, ss, wm);
                if (anch->IERR == 0)
                    anch->V = v, anch->U = u, anch->H = h, anch->S = ss, anch->WM = wm;
                else
                    anch.reset();
            }
        }
        if (!ok && anch) {
            ok = continuation(c, *anch, *s);
            r.method = "continuation";
        }
        bool second = false;
        if (!ok && c.modei >= 2 && c.modei <= 9) {
            int neval = 0, npass = 0;
            const double t0 = anch ? anch->T : c.test, p0 = anch ? anch->P : c.pest;
            bool twop = false;
            ok = search(sy, c, t0, p0, *s, neval, npass, second, twop, false);
            // Again, stepping over trials that cannot be evaluated at once.
            if (!ok) {
                int n2 = 0, p2 = 0;
                second = twop = false;
                ok = search(sy, c, t0, p0, *s, n2, p2, second, twop, true);
                neval += n2;
                npass += p2;
            }
            s->NTPIT = neval;
            s->NEQIT = npass;
            r.method = twop ? "two-phase" : "search";
        }
        // (T,P) where the iteration cannot settle: the second inner method, from the
        // element potentials of the last converged case.
        if (!ok && c.modei == 1 && !c.frozen && (lastany || gaveup->NB > 0)) {
            double l[engine::MAXA + 1];
            lambda_by_atom(lastany ? *lastany : *gaveup, l);
            for (int i = 1; i <= s->NA; ++i)
                if (!(std::fabs(l[i]) < 1.0E3)) l[i] = 0.0;
            *s = start(sy, c);
            ok = inner2(*s, c.val[0], c.val[1], l, l);
            s->NTPIT = 0;
            s->NEQIT = 0;
            second = ok;
            r.method = "second method";
        }
        if (!ok) {
            r.ok = false;
            r.method = "";
            r.message = fail_text(r.IERR);
            if (c.modei != 1 || warm || lastok) r.message += " The fallbacks found no state either.";
            continue;
        }
        r.ok = true;
        r.IERR = 0;
        fill(*s, r);
        r.NTPIT = s->NTPIT;
        r.NEQIT = s->NEQIT;
        r.message = extrap_warnings(sy, *s);
        if (c.sound) {
            sound_speeds(*s, c.frozen, second, r);
            if (!r.haves) {
                if (!r.message.empty()) r.message += "; ";
                r.message += "no sound speed: an evaluation failed or the mixture is not stable";
            }
        }
        // Only a state of the engine's own iteration can be restarted from; the
        // second inner method's, and the last found of any, are kept for the second
        // method's start.  (Kept by moving buffers, not copying or allocating them.)
        if (second) {
            if (!second_st) second_st = std::make_unique<STATE>();
            *second_st = *s;
            lastany = second_st.get();
        } else {
            if (c.frozen && lastany == lastok.get() && lastany) {
                // A frozen state replaces lastok but not the last found of any.
                if (!second_st) second_st = std::make_unique<STATE>();
                *second_st = *lastok;
                lastany = second_st.get();
            }
            kept.keep(s, c);
            if (!c.frozen) lastany = lastok.get();
        }
    }
}

}  // namespace batch
