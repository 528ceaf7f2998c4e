// The warm start's copy of a state: a restart from a state that holds only what
// warm_copy copies of the last converged one (the rest of it NaN where the engine
// could read it) goes as the restart from a full copy, bit for bit: the same
// composition, mixture state, iteration counts and engine memory, along sweeps that
// move the basis, make phases appear and vanish, and jump far enough for the engine
// to make a fresh estimate in the restart's place.
#include "tests/batch/batch.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "batch/problem.h"
#include "batch/setup.h"
#include "batch/solve.h"
#include "solver/engine/engine.h"

namespace {

using engine::STATE;

bool same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

template <class T, int N>
::testing::AssertionResult same1(const char* what, const common::arr1<T, N>& a, const common::arr1<T, N>& b, int n)
{
    for (int i = 1; i <= n; ++i) {
        const bool eq = std::is_floating_point_v<T> ? same((double)a(i), (double)b(i)) : a(i) == b(i);
        if (!eq) return ::testing::AssertionFailure() << what << "(" << i << "): " << a(i) << " against " << b(i);
    }
    return ::testing::AssertionSuccess();
}

// What a state holds after a run, of the parts warm_copy copies: a against b.
void expect_same(const STATE& a, const STATE& b)
{
    EXPECT_EQ(a.IERR, b.IERR);
    for (auto [x, y] : {std::pair{a.T, b.T}, {a.P, b.P}, {a.V, b.V}, {a.U, b.U}, {a.H, b.H}, {a.S, b.S},
                        {a.WM, b.WM}, {a.KEEP.TLAST, b.KEEP.TLAST}, {a.KEEP.PLAST, b.KEEP.PLAST},
                        {a.KEEP.WT, b.KEEP.WT}, {a.KEEP.BZ, b.KEEP.BZ}, {a.KEEP.BS, b.KEEP.BS},
                        {a.KEEP.EQ.W, b.KEEP.EQ.W}, {a.KEEP.EQ.ZERR, b.KEEP.EQ.ZERR},
                        {a.KEEP.EQ.CERR, b.KEEP.EQ.CERR}})
        EXPECT_TRUE(same(x, y)) << x << " against " << y;
    EXPECT_EQ(a.NPASS, b.NPASS);
    EXPECT_EQ(a.NTPIT, b.NTPIT);
    EXPECT_EQ(a.NEQIT, b.NEQIT);
    EXPECT_EQ(a.KEEP.JBZ, b.KEEP.JBZ);
    EXPECT_EQ(a.KEEP.JBS, b.KEEP.JBS);
    EXPECT_EQ(a.KEEP.EQ.KMODE, b.KEEP.EQ.KMODE);
    ASSERT_EQ(a.NB, b.NB);
    EXPECT_TRUE(same1("PMOLS", a.PMOLS, b.PMOLS, a.NP));
    EXPECT_TRUE(same1("PWM", a.PWM, b.PWM, a.NP));
    EXPECT_TRUE(same1("X", a.X, b.X, a.NS));
    EXPECT_TRUE(same1("MOLS", a.MOLS, b.MOLS, a.NS));
    EXPECT_TRUE(same1("KB", a.KB, b.KB, a.NS));
    EXPECT_TRUE(same1("XMIX", a.XMIX, b.XMIX, a.NS));
    EXPECT_TRUE(same1("YMASS", a.YMASS, b.YMASS, a.NS));
    EXPECT_TRUE(same1("IB", a.IB, b.IB, a.NA));
    EXPECT_TRUE(same1("JB", a.JB, b.JB, a.NB));
    EXPECT_TRUE(same1("LAMDA", a.LAMDA, b.LAMDA, a.NB));
    EXPECT_TRUE(same1("PC", a.PC, b.PC, a.NB));
    for (int k = 1; k <= a.NB; ++k)
        for (int l = 1; l <= a.NB; ++l) EXPECT_TRUE(same(a.C(k, l), b.C(k, l))) << "C " << k << " " << l;
}

// A state of the system whose parts that warm_copy leaves are NaN (all bits set),
// those that can be: the problem's data are the system's own in every state.
template <class A>
void poison(A& a)
{
    std::memset(a.data(), 0xff, sizeof a);
}

std::unique_ptr<STATE> poisoned(const batch::System& sy)
{
    auto w = std::make_unique<STATE>(*sy.base);
    poison(w->AMAT);
    poison(w->SLAMDA);
    poison(w->DHSP);
    poison(w->HSP);
    poison(w->SSP);
    poison(w->G);
    // And what warm_copy copies, so that nothing of it is left over by chance.
    poison(w->X);
    poison(w->MOLS);
    poison(w->XMIX);
    poison(w->PMOLS);
    poison(w->LAMDA);
    poison(w->PC);
    w->KEEP.TLAST = w->KEEP.PLAST = std::numeric_limits<double>::quiet_NaN();
    return w;
}

struct Sweep {
    const char* file;
    const char* head;  // the problem file less its case
    int modei;         // the pair: 1 (T,P) or 5 (P,H)
    std::vector<std::pair<double, double>> at;  // T and P (Pa) of each run; for (P,H), H (J/kg) and P
};

TEST(WarmCopy, ARestartFromTheCopiedPartsGoesAsFromAFullCopy)
{
    const std::vector<Sweep> sweeps = {
        // Methane-air with C(gr): the basis changes along T, the graphite appears and
        // vanishes, and the step from 1000 K to 2500 K is beyond the restart's reach
        // (a fresh estimate within the restart mode), as is a fall of pressure by 100.
        {"data/COMB.FRD",
         "species = \"COMB.FRD\"\nphases = [[\"CH4\", \"O2\", \"N2\", \"CO2\", \"H2O\", \"CO\", \"H2\", \"OH\", \"H\", "
         "\"O\", \"NO\", \"N\"], [\"C(gr)\"]]\n[reactants]\nCH4 = 1.0\nO2 = 1.0\nN2 = 3.76\n",
         1,
         {{600, 101325}, {650, 101325}, {700, 101325}, {800, 101325}, {900, 101325}, {1000, 101325},
          {2500, 101325}, {2550, 101325}, {2600, 1013.25}, {2650, 1013.25}, {3500, 1013250}, {3520, 1013250}}},
        // Alumina: liquid and solid alumina and aluminium as T rises through the
        // vaporisation.
        {"data/ALOX.FRD",
         "species = \"ALOX.FRD\"\nphases = [[\"*\"], [\"AL(cr)\"], [\"AL(L)\"], [\"AL2O3(a)\"], [\"AL2O3(L)\"]]\n"
         "[reactants]\n\"AL(cr)\" = 2.0\nO2 = 1.8\n",
         1,
         {{2000, 101325}, {2300, 101325}, {2400, 101325}, {2500, 101325}, {3000, 101325}, {3100, 101325},
          {3500, 101325}, {3600, 101325}, {3900, 101325}, {3950, 101325}, {4000, 101325}}},
        // Water: steam, liquid and ice.
        {"data/WATER.FRD",
         "species = \"WATER.FRD\"\nphases = [[\"H2O\", \"H2\", \"O2\", \"OH\", \"H\", \"O\"], [\"H2O(L)\"], "
         "[\"H2O(cr)\"]]\n[reactants]\nH2O = 1.0\n",
         1,
         {{250, 101325}, {260, 101325}, {270, 101325}, {280, 101325}, {360, 101325}, {370, 101325},
          {380, 101325}, {400, 101325}}},
        // (P,H): the state iteration's own restarts and derivatives on the state.
        {"data/COMB.FRD",
         "species = \"COMB.FRD\"\nphases = [[\"N2\", \"O2\", \"C2H2\", \"CO2\", \"H2O\", \"CO\", \"H2\", \"OH\", "
         "\"H\", \"O\", \"NO\", \"N\", \"HO2\", \"NO2\", \"N2O\", \"H2O2\", \"HCO\", \"CH4\"]]\n"
         "[reactants]\nCH4 = 1.0\nO2 = 2.0\nN2 = 7.52\n",
         5,
         {{-2.0e5, 101325}, {-1.0e5, 101325}, {0.0, 101325}, {2.0e5, 101325}, {2.0e5, 1013250},
          {5.0e5, 1013250}}},
    };
    for (const Sweep& sw : sweeps) {
        SCOPED_TRACE(sw.file);
        harness::SCRATCH d({{sw.file}});
        harness::WRITEFILE(d.DIR / "p.toml",
                           std::string(sw.head) + "[[case]]\npair = \"TP\"\nT = 1000.0\nP = 1.0\n");
        batch::Problem pb = batch::read_problem((d.DIR / "p.toml").string());
        const batch::System sy = batch::build_system(pb);
        auto set = [&](STATE& s, const std::pair<double, double>& v, double test, double pest) {
            s.MODEI = sw.modei;
            s.KSOUND = 0;
            s.T = test;
            s.P = pest;
            if (sw.modei == 1) {
                s.T = v.first;
                s.P = v.second;
            } else {
                s.H = v.first;
                s.P = v.second;
            }
        };
        auto last = std::make_unique<STATE>(*sy.base);
        set(*last, sw.at[0], 2000.0, 101325.0);
        engine::SPROP(*last, 1);
        ASSERT_EQ(last->IERR, 0);
        for (size_t i = 1; i < sw.at.size(); ++i) {
            SCOPED_TRACE("run " + std::to_string(i + 1));
            auto ref = std::make_unique<STATE>(*last);
            auto w = poisoned(sy);
            batch::warm_copy(*w, *last);
            set(*ref, sw.at[i], last->T, last->P);
            set(*w, sw.at[i], last->T, last->P);
            engine::SPROP(*ref, 2);
            engine::SPROP(*w, 2);
            expect_same(*w, *ref);
            // (A restart that fails, fails alike; the chain goes on from the last.)
            if (ref->IERR != 0) continue;
            // And a sound speed's evaluations from each: they copy the whole state.
            double v1, u1, h1, s1, wm1, v2, u2, h2, s2, wm2;
            engine::EPROP(*ref, 3, 1.005 * ref->T, ref->P, v1, u1, h1, s1, wm1);
            engine::EPROP(*w, 3, 1.005 * w->T, w->P, v2, u2, h2, s2, wm2);
            EXPECT_TRUE(same(v1, v2) && same(u1, u2) && same(h1, h2) && same(s1, s2) && same(wm1, wm2));
            expect_same(*w, *ref);
            last = std::move(ref);
        }
    }
}

}  // namespace
