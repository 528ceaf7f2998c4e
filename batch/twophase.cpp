// twophase.cpp: the two-phase Newton system.
//
// Unknowns: the element potentials L(i) of every atom, the mols n(m) of the phases
// taken as present, and the free ones of T and P.  With the mol fractions
//     x(j) = exp(-g(j; T, P) + sum_i L(i) N(i,j)),
// the equations are those of the equilibrium,
//     sum_m n(m) sum over m of N(i,j) x(j) = A(i)      (each atom),
//     sum over the species of m of x(j) = 1             (each present phase),
// and one specified value for each free variable,
//     Y(T, P, composition) = Y*                         (Y one of V, U, H, S),
// the property being the engine's own sum over the composition (EPROP of the mols as
// given), so that the state is the one the engine would report for that composition.
// The Jacobian is by forward differences, column by column.  A step is limited to 1
// in any L, to 5 % of T and of P, and to keeping every n above a tenth of itself; a
// phase that would have to vanish means the state is not where both phases coexist.
#include "batch/twophase.h"

#include <cmath>
#include <memory>
#include <vector>

#include "solver/engine/engine.h"
#include "solver/thermo/spprop.h"

namespace batch {

using engine::MAXA;
using engine::MAXP;
using engine::MAXS;
using engine::STATE;

namespace {

double property(const STATE& s, char y)
{
    switch (y) {
    case 'V': return s.V;
    case 'U': return s.U;
    case 'H': return s.H;
    default: return s.S;
    }
}

// The scale of a specified value's residual: V by itself; U and H by 1.0E6 J/kg and S
// by 1.0E4 J/(kg K), about R T / M and R / M times 10 to 100 for these mixtures.
double scale(char y, double ys)
{
    return y == 'V' ? std::fmax(std::fabs(ys), 1e-6) : y == 'S' ? 1.0e4 : 1.0e6;
}

// The basic solution of the n x n system a (its last column the right-hand side) by
// Householder QR with column pivoting, the columns scaled to unit length first: the
// directions whose diagonal in R falls below 1.0E-12 of the first are left at 0.
bool rank_revealing_solve(std::vector<std::vector<double>> a, int n, std::vector<double>& d)
{
    std::vector<double> cs(n, 1.0);
    for (int k = 0; k < n; ++k) {
        double c = 0.0;
        for (int r = 0; r < n; ++r) c += a[r][k] * a[r][k];
        cs[k] = c > 0.0 ? 1.0 / std::sqrt(c) : 1.0;
        for (int r = 0; r < n; ++r) a[r][k] *= cs[k];
    }
    std::vector<int> perm(n);
    for (int k = 0; k < n; ++k) perm[k] = k;
    int rank = 0;
    double r00 = 0.0;
    for (int k = 0; k < n; ++k) {
        // The remaining column of largest norm.
        int best = k;
        double bn = -1.0;
        for (int c = k; c < n; ++c) {
            double s2 = 0.0;
            for (int r = k; r < n; ++r) s2 += a[r][c] * a[r][c];
            if (s2 > bn) bn = s2, best = c;
        }
        if (best != k) {
            for (int r = 0; r < n; ++r) std::swap(a[r][k], a[r][best]);
            std::swap(perm[k], perm[best]);
        }
        const double norm = std::sqrt(bn);
        if (k == 0) r00 = norm;
        if (!(norm > 1.0E-12 * r00)) break;
        // The reflection that takes column k below the diagonal to zero.
        const double alpha = a[k][k] > 0.0 ? -norm : norm;
        std::vector<double> v(n, 0.0);
        v[k] = a[k][k] - alpha;
        for (int r = k + 1; r < n; ++r) v[r] = a[r][k];
        double vv = 0.0;
        for (int r = k; r < n; ++r) vv += v[r] * v[r];
        if (vv > 0.0)
            for (int c = k; c <= n; ++c) {
                double dot = 0.0;
                for (int r = k; r < n; ++r) dot += v[r] * a[r][c];
                const double f = 2.0 * dot / vv;
                for (int r = k; r < n; ++r) a[r][c] -= f * v[r];
            }
        ++rank;
    }
    if (rank == 0) return false;
    std::vector<double> y(n, 0.0);
    for (int r = rank - 1; r >= 0; --r) {
        double x = a[r][n];
        for (int k = r + 1; k < rank; ++k) x -= a[r][k] * y[k];
        y[r] = x / a[r][r];
    }
    for (int k = 0; k < n; ++k) {
        d[perm[k]] = y[k] * cs[perm[k]];
        if (!std::isfinite(d[perm[k]])) return false;
    }
    return true;
}

}  // namespace

bool twophase_solve(const STATE& base, const TwoPhaseStart& x0, const TwoPhaseSpec& sp, STATE& s)
{
    const STATE& b = base;
    if (b.KFROZ != 0 || (!sp.freeT && !sp.freeP)) return false;
    const int na = b.NA, np = b.NP, ns = b.NS;
    // The unknowns u: L(1..NA), then n of each present phase, then T, then P.
    int idx[MAXP + 1];
    std::vector<double> u;
    for (int i = 1; i <= na; ++i) u.push_back(x0.lam[i]);
    double amax = 0.0;
    for (int i = 1; i <= na; ++i) amax = std::fmax(amax, std::fabs(b.A(i)));
    if (amax == 0.0) return false;
    for (int m = 1; m <= np; ++m) {
        idx[m] = -1;
        if (!x0.present[m]) continue;
        if (!(x0.mols[m] > 0.0)) return false;
        idx[m] = (int)u.size();
        u.push_back(x0.mols[m]);
    }
    const int it_ = sp.freeT ? (int)u.size() : -1;
    if (sp.freeT) u.push_back(x0.T);
    const int ip_ = sp.freeP ? (int)u.size() : -1;
    if (sp.freeP) u.push_back(x0.P);
    const int n = (int)u.size();
    const int ny = sp.freeT + sp.freeP;
    const int iy = n - ny;  // the first equation of a specified value
    auto w = std::make_unique<STATE>(b);
    // The residuals at x (the populations relative to the largest, the sums less 1,
    // the specified values relative to their scales); w holds the state at x, and zabs
    // the largest mol-fraction sum of an absent phase.
    double zabs = 0.0;
    auto res = [&](const std::vector<double>& x, std::vector<double>& r) {
        const double t = sp.freeT ? x[it_] : x0.T, p = sp.freeP ? x[ip_] : x0.P;
        if (!(t > 0.0) || !(p > 0.0) || !std::isfinite(t) || !std::isfinite(p)) return false;
        *w = b;
        thermo::SPPROP(*w, t, p);
        double xj[MAXS + 1];
        for (int j = 1; j <= ns; ++j) {
            double e = -w->G(j);
            for (int i = 1; i <= na; ++i) e += x[i - 1] * w->N(i, j);
            xj[j] = std::exp(std::fmin(e, 700.0));
        }
        r.assign(n, 0.0);
        zabs = 0.0;
        for (int m = 1; m <= np; ++m) {
            double z = 0.0;
            for (int j = engine::FIRSTJ(*w, m); j <= engine::LASTJ(*w, m); ++j) {
                const double mj = idx[m] >= 0 ? x[idx[m]] * xj[j] : 0.0;
                w->MOLS(j) = mj;
                z += xj[j];
                for (int i = 1; i <= na; ++i) r[i - 1] += w->N(i, j) * mj;
            }
            if (idx[m] >= 0)
                r[idx[m]] = z - 1.0;
            else
                zabs = std::fmax(zabs, z);
        }
        for (int i = 1; i <= na; ++i) r[i - 1] = (r[i - 1] - b.A(i)) / amax;
        double v = 0, uu = 0, h = 0, ss = 0, wm = 0;
        w->KFROZ = 1;
        engine::EPROP(*w, 1, t, p, v, uu, h, ss, wm);
        if (w->IERR != 0) return false;
        w->V = v, w->U = uu, w->H = h, w->S = ss, w->WM = wm, w->T = t, w->P = p;
        for (int k = 0; k < ny; ++k) r[iy + k] = (property(*w, sp.y[k]) - sp.ys[k]) / scale(sp.y[k], sp.ys[k]);
        return true;
    };
    std::vector<double> r0, r1, d(n);
    std::vector<std::vector<double>> j(n, std::vector<double>(n + 1));
    bool done = false;
    for (int it = 0; it < 100 && !done; ++it) {
        if (!res(u, r0)) return false;
        double rm = 0.0;
        for (double x : r0) rm = std::fmax(rm, std::fabs(x));
        for (int k = 0; k < n; ++k) {
            std::vector<double> x = u;
            const double hk = k < na ? 1.0E-7 : 1.0E-7 * std::fabs(u[k]);
            x[k] += hk;
            if (!res(x, r1)) return false;
            for (int r = 0; r < n; ++r) j[r][k] = (r1[r] - r0[r]) / hk;
        }
        for (int r = 0; r < n; ++r) j[r][n] = -r0[r];
        const std::vector<std::vector<double>> j0 = j;
        // Gaussian elimination with partial pivoting.
        bool sing = false;
        for (int cc = 0; cc < n && !sing; ++cc) {
            int piv = cc;
            for (int r = cc + 1; r < n; ++r)
                if (std::fabs(j[r][cc]) > std::fabs(j[piv][cc])) piv = r;
            if (j[piv][cc] == 0.0) {
                sing = true;
                break;
            }
            std::swap(j[cc], j[piv]);
            for (int r = cc + 1; r < n; ++r) {
                const double f = j[r][cc] / j[cc][cc];
                for (int k = cc; k <= n; ++k) j[r][k] -= f * j[cc][k];
            }
        }
        for (int r = n - 1; r >= 0 && !sing; --r) {
            double x = j[r][n];
            for (int k = r + 1; k < n; ++k) x -= j[r][k] * d[k];
            d[r] = x / j[r][r];
            if (!std::isfinite(d[r])) sing = true;
        }
        // A system singular to the working precision: the element potentials of two
        // atoms that only trace species tell apart (water boiling: the gas is H2O with
        // H2 and O2 at fractions of 1E-30, so the rows of H and O are proportional to
        // every digit).  The step is then the one of the rank-revealing factorisation
        // that leaves the undetermined combinations as they are: the populations it
        // cannot move differ from their values by no more than those trace species
        // hold, far inside the final tests, which judge the state as always.
        if (sing && !rank_revealing_solve(j0, n, d)) return false;
        // The step, limited.
        double f = 1.0;
        for (int i = 0; i < na; ++i)
            if (std::fabs(d[i]) * f > 1.0) f = 1.0 / std::fabs(d[i]);
        for (int k : {it_, ip_})
            if (k >= 0 && std::fabs(d[k]) * f > 0.05 * u[k]) f = 0.05 * u[k] / std::fabs(d[k]);
        for (int m = 1; m <= np; ++m) {
            const int k = idx[m];
            if (k < 0 || u[k] + f * d[k] >= 0.1 * u[k]) continue;
            // A phase falling to nothing: not a state of both phases.
            if (u[k] < 1.0E-9 * amax) return false;
            f = 0.9 * u[k] / -d[k];
        }
        for (int k = 0; k < n; ++k) u[k] += f * d[k];
        // Converged: the residuals far inside the final tests, a full step, and the
        // free variables' last steps far inside the state iteration's tolerances
        // (0.01 K; 1.0E-4 of P).
        done = rm < 1.0E-10 && f == 1.0;
        if (it_ >= 0 && !(std::fabs(d[it_]) < 1.0E-6)) done = false;
        if (ip_ >= 0 && !(std::fabs(d[ip_]) < 1.0E-9 * u[ip_])) done = false;
    }
    if (!done || !res(u, r0)) return false;
    // The final tests, at the state itself.
    for (int k = 0; k < n; ++k) {
        const double lim = k < na ? engine::SMALL : 1.0E-10;
        if (!(std::fabs(r0[k]) < lim)) return false;
    }
    if (zabs > 1.0 + 1.0E-10) return false;
    s = *w;
    s.KFROZ = 0;
    s.NB = na;
    for (int i = 1; i <= na; ++i) {
        s.IB(i) = i;
        s.LAMDA(i) = u[i - 1];
    }
    return true;
}

}  // namespace batch
