// The two-phase Newton system on its own: with oxygen in excess the engine's own
// iteration finds gas and liquid alumina together at any T of a range (the liquid's
// share changes with T), and the system with T free and the engine's H specified
// finds that state again from the engine's state 60 K below it; where the state of
// the specified value holds the gas alone, the system fails instead of giving a state
// with a liquid that is not there.
#include "tests/batch/batch.h"

#include <memory>

#include "batch/problem.h"
#include "batch/setup.h"
#include "batch/twophase.h"
#include "solver/engine/engine.h"

namespace {

using engine::STATE;

struct AtTP {
    std::unique_ptr<STATE> s;
    double v = 0, u = 0, h = 0, ss = 0, wm = 0;
};

AtTP at(const batch::System& sy, double t, double p)
{
    AtTP r{std::make_unique<STATE>(*sy.base)};
    engine::EPROP(*r.s, 1, t, p, r.v, r.u, r.h, r.ss, r.wm);
    return r;
}

TEST(TwoPhase, FindsTheEnginesStateWithTFreeAndFailsWhereAPhaseIsAbsent)
{
    harness::SCRATCH d({{"data/ALOX.FRD"}});
    harness::WRITEFILE(d.DIR / "p.toml",
                       "species = \"ALOX.FRD\"\n"
                       "phases = [[\"*\"], [\"AL(cr)\"], [\"AL(L)\"], [\"AL2O3(a)\"], [\"AL2O3(L)\"]]\n"
                       "[reactants]\n\"AL(cr)\" = 2.0\nO2 = 1.8\n[[case]]\npair = \"TP\"\nT = 3000.0\nP = 1.0\n");
    batch::Problem pb = batch::read_problem((d.DIR / "p.toml").string());
    const batch::System sy = batch::build_system(pb);
    const double p = 101325.0;
    const AtTP target = at(sy, 3960.0, p), from = at(sy, 3900.0, p);
    ASSERT_EQ(target.s->IERR, 0);
    ASSERT_EQ(from.s->IERR, 0);
    // Gas and liquid alumina at both, and element potentials of both atoms.
    for (const STATE* s : {target.s.get(), from.s.get()}) {
        ASSERT_GT(s->PMOLS(1), 0.0);
        ASSERT_GT(s->PMOLS(5), 0.0);
        ASSERT_EQ(s->NB, s->NA);
    }
    batch::TwoPhaseStart x0;
    for (int k = 1; k <= from.s->NB; ++k) x0.lam[from.s->IB(k)] = from.s->LAMDA(k);
    for (int m = 1; m <= from.s->NP; ++m) {
        x0.present[m] = from.s->PMOLS(m) > 0.0;
        x0.mols[m] = from.s->PMOLS(m);
    }
    x0.T = 3900.0;
    x0.P = p;
    batch::TwoPhaseSpec sp;
    sp.freeT = true;
    sp.y[0] = 'H';
    sp.ys[0] = target.h;
    auto s = std::make_unique<STATE>(*sy.base);
    ASSERT_TRUE(batch::twophase_solve(*sy.base, x0, sp, *s));
    EXPECT_NEAR(s->T, 3960.0, 1e-6);
    EXPECT_EQ(s->P, p);
    EXPECT_NEAR(s->H, target.h, 1e-3);
    EXPECT_NEAR(s->V / target.v, 1.0, 1e-9);
    EXPECT_NEAR(s->S, target.ss, 1e-6);
    for (int j = 1; j <= s->NS; ++j) EXPECT_NEAR(s->MOLS(j), target.s->MOLS(j), 1e-9) << j;
    for (int m = 1; m <= s->NP; ++m) EXPECT_NEAR(s->PMOLS(m), target.s->PMOLS(m), 1e-9) << m;

    // The H of the gas alone at 4500 K: no state of both phases has it.
    const AtTP gas = at(sy, 4500.0, p);
    ASSERT_EQ(gas.s->IERR, 0);
    ASSERT_EQ(gas.s->PMOLS(5), 0.0);
    sp.ys[0] = gas.h;
    EXPECT_FALSE(batch::twophase_solve(*sy.base, x0, sp, *s));
    // Nor with nothing free.
    batch::TwoPhaseSpec none;
    EXPECT_FALSE(batch::twophase_solve(*sy.base, x0, none, *s));
}

}  // namespace
