// memory_test.cpp: the engine keeps what it remembers between calls in the problem
// state (STATE::KEEP), so two problems solved alternately in one process, each in its
// own state, give exactly what each gives alone.  Each problem is a session of runs
// as the run loop makes them: (T,P), a pair iterated by SPROP from the last
// solution, a sound speed, a frozen composition of the last run (whose masses are
// those of the last mass computation), and so on.  Everything is compared bit for
// bit, the monitor at level 4 included.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "solver/engine/engine.h"
#include "tests/solver/engine/iteration/fixture.h"
#include "tests/support/harness.h"

namespace {

using namespace iterfix;

constexpr double ATM = 101325.0;

// What one run leaves: every number as its bit pattern, and the monitor.
struct RESULT {
    std::vector<std::uint64_t> BITS;
    std::vector<int> INTS;
    std::string MON;
};

void add(RESULT& R, double X) { R.BITS.push_back(std::bit_cast<std::uint64_t>(X)); }

// One run of the session: the pair and its values, set as the run loop sets them.
struct SPEC {
    int MODEI;
    int KFROZ;      // 0 equilibrium, 2 the frozen composition of the last run
    double T, PATM; // values or estimates
    int FROM;       // >= 0: V, U, H and S specified as left by run FROM of the session
};

struct SESSION {
    engine::STATE S;
    thermo::FILETAB FT;
    std::vector<SPEC> RUNS;
    std::vector<engine::STATE> DONE;  // the state after each run
    SESSION(const PROBLEM& PR, std::vector<SPEC> R) : RUNS(std::move(R)) { SETUP(S, FT, PR); }

    // Make run K; return what it left.
    RESULT run(size_t K)
    {
        const SPEC& SP = RUNS[K];
        if (SP.FROM >= 0) {
            const engine::STATE& F = DONE[SP.FROM];
            S.V = F.V;
            S.U = F.U;
            S.H = F.H;
            S.S = F.S;
        }
        S.MODEI = SP.MODEI;
        S.KFROZ = SP.KFROZ;
        S.T = SP.T;
        S.P = SP.PATM * ATM;
        S.KSOUND = 1;
        std::ostringstream OS;
        common::CONSOLE(harness::IO(), nullptr, &OS);
        S.MONOUT = common::IUCON;
        S.MONLEV = 4;
        engine::SPROP(S, 1);
        if (S.IERR == 0) engine::GSOUND(S);
        common::CONSOLE(harness::IO(), nullptr, nullptr);
        S.MONLEV = 0;
        DONE.push_back(S);

        RESULT R;
        R.MON = OS.str();
        R.INTS = {S.IERR, S.NTPIT, S.NEQIT, S.NPASS, S.NB};
        for (double X : {S.T, S.P, S.V, S.U, S.H, S.S, S.WM, S.CSOUND}) add(R, X);
        for (int J = 1; J <= S.NS; ++J) {
            add(R, S.MOLS(J));
            add(R, S.X(J));
            R.INTS.push_back(S.KB(J));
        }
        for (int M = 1; M <= S.NP; ++M) add(R, S.PMOLS(M));
        for (int K = 1; K <= S.NB; ++K) add(R, S.LAMDA(K));
        return R;
    }
};

void same(const RESULT& A, const RESULT& B, const std::string& WHAT)
{
    SCOPED_TRACE(WHAT);
    EXPECT_EQ(A.INTS, B.INTS);
    EXPECT_EQ(A.BITS, B.BITS);
    EXPECT_EQ(A.MON, B.MON);
}

const PEERCASE& peer(const std::string& TAG)
{
    static const std::vector<PEERCASE> CASES = PEERCASES();
    for (const PEERCASE& C : CASES)
        if (C.TAG == TAG) return C;
    throw std::runtime_error("no peer case " + TAG);
}

TEST(Memory, TwoProblemsSolvedAlternatelyAsEachAlone)
{
    // Methane, oxygen and nitrogen with graphite; ionised air.  The two have other
    // atoms, species and phases, so a value one left in a shared memory would change
    // the other's monitor at least.
    const PROBLEM A = peer("STOI").PR;
    const PROBLEM B = peer("AIRI").PR;
    const std::vector<SPEC> RA = {
        {1, 0, 2000.0, 1.0, -1},   // (T,P)
        {1, 0, 2500.0, 10.0, -1},  // (T,P) elsewhere
        {5, 0, 2500.0, 1.0, 0},    // (P,H) of run 0, from 2500 K
        {1, 2, 1500.0, 1.0, -1},   // frozen composition of the last run at 1500 K
        {7, 0, 1800.0, 2.0, 0},    // (V,U) of run 0, from 1800 K and 2 atm
        {1, 2, 2200.0, 0.5, -1},   // frozen again
    };
    const std::vector<SPEC> RB = {
        {1, 0, 4000.0, 1.0, -1},   // (T,P)
        {3, 0, 4500.0, 1.0, 0},    // (T,S) of run 0, at 4500 K
        {1, 2, 3000.0, 1.0, -1},   // frozen composition of the last run
        {6, 0, 3500.0, 1.0, 0},    // (P,S) of run 0, from 3500 K
        {9, 0, 4200.0, 3.0, 0},    // (V,S) of run 0
    };

    std::vector<RESULT> ALONEA, ALONEB;
    {
        SESSION SA(A, RA);
        for (size_t K = 0; K < RA.size(); ++K) ALONEA.push_back(SA.run(K));
        SESSION SB(B, RB);
        for (size_t K = 0; K < RB.size(); ++K) ALONEB.push_back(SB.run(K));
    }
    // The sessions are worth comparing: the iterated runs converged and every run
    // wrote its monitor.
    for (const RESULT& R : ALONEA) {
        EXPECT_EQ(R.INTS[0], 0);
        EXPECT_FALSE(R.MON.empty());
    }
    for (const RESULT& R : ALONEB) {
        EXPECT_EQ(R.INTS[0], 0);
        EXPECT_FALSE(R.MON.empty());
    }

    // Alternately, A first, then B first.
    for (int FIRST = 0; FIRST < 2; ++FIRST) {
        SESSION SA(A, RA), SB(B, RB);
        const size_t N = RA.size() > RB.size() ? RA.size() : RB.size();
        for (size_t K = 0; K < N; ++K) {
            for (int WHO = 0; WHO < 2; ++WHO) {
                const bool ISA = (WHO == 0) == (FIRST == 0);
                if (ISA && K < RA.size())
                    same(SA.run(K), ALONEA[K], "A run " + std::to_string(K));
                if (!ISA && K < RB.size())
                    same(SB.run(K), ALONEB[K], "B run " + std::to_string(K));
            }
        }
    }
}

TEST(Memory, AFreshStateStartsFromTheProgramStart)
{
    // A copy of a fresh state and a state that has solved other problems before
    // differ in their memory only; a fresh record gives the first run of a program.
    const PROBLEM A = peer("STOI").PR;
    const PROBLEM B = peer("AIRI").PR;
    const std::vector<SPEC> RA = {{5, 0, 2500.0, 1.0, -1}};
    SESSION REF(A, RA);
    REF.S.H = -1.0E6;  // (P,H) directly, with restarts from the first solution
    const RESULT FIRST = REF.run(0);
    EXPECT_EQ(FIRST.INTS[0], 0);

    SESSION OTHER(B, {{1, 0, 4000.0, 1.0, -1}, {1, 2, 3000.0, 1.0, -1}});
    OTHER.run(0);
    OTHER.run(1);
    SESSION AGAIN(A, RA);
    AGAIN.S.H = -1.0E6;
    same(AGAIN.run(0), FIRST, "fresh state after another problem");
}

}  // namespace

// The property sums keep the logarithms of the base species' mol fractions for the
// normal equations of a restart from the composition (and for the batch program's
// warm starts): what log_x gives must be std::log of the mol fraction of now, bit
// for bit, whether it is kept, kept for another value (a mol fraction changed after
// the evaluation: a stale entry), or never kept (a species not in the basis, a
// fraction below the property sums' threshold).  A restart from the state must
// give what a copy of it gives, whose memory starts empty.
TEST(Memory, KeptLogarithmsOfMolFractionsAsComputed)
{
    int KEPT = 0, STALE = 0;
    for (const char* TAG : {"STOI", "AIRI"}) {
        const PEERCASE& C = peer(TAG);
        engine::STATE S;
        thermo::FILETAB FT;
        SETUP(S, FT, C.PR);
        double V, U, H, SS, WM;
        for (double T : {C.T, C.T * 1.01, C.T * 1.02}) {
            SCOPED_TRACE(std::string(TAG) + " T " + std::to_string(T));
            engine::EPROP(S, engine::emode::NEAR, T, C.PATM * ATM, V, U, H, SS, WM);
            ASSERT_EQ(S.IERR, 0);
            auto expect_log = [&](int J) {
                if (!(S.X(J) > 0.0)) return;
                EXPECT_EQ(std::bit_cast<std::uint64_t>(engine::log_x(S, J)),
                          std::bit_cast<std::uint64_t>(std::log(S.X(J))))
                    << J;
            };
            for (int J = 1; J <= S.NS; ++J) expect_log(J);
            // A restart from here, with the kept logarithms and with none.
            engine::STATE W = S;
            int IF1 = -1, IF2 = -1;
            engine::ESTEP(S, 1, S.NB, IF1);
            engine::ESTEP(W, 1, W.NB, IF2);
            ASSERT_EQ(S.IERR, W.IERR);
            EXPECT_EQ(IF1, IF2);
            for (int K = 1; K <= S.NB; ++K)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(S.LAMDA(K)), std::bit_cast<std::uint64_t>(W.LAMDA(K))) << K;
            // Each base species' fraction moved by a rounding, to a value of its own
            // below the threshold, and back: never the logarithm of the old value.
            for (int K = 1; K <= S.NB; ++K) {
                const int J = S.JB(K);
                if (!(S.X(J) > 0.0)) continue;
                ++KEPT;
                const double X0 = S.X(J);
                for (double X : {std::nextafter(X0, 2.0), std::nextafter(X0, 0.0), 1.0E-305, X0}) {
                    S.X(J) = X;
                    expect_log(J);
                    ++STALE;
                }
            }
        }
    }
    EXPECT_GT(KEPT, 10);
    EXPECT_GT(STALE, 40);
}

// EQUIL skips its comparison of the atom numbers when the estimate step of the same
// evaluation found them in FJBZ's memo and its own are known to be that memo's.
// Evaluations of every mode from one state, with atom numbers changed between them
// (and changed back, so that a memo holds the numbers of now while the other holds
// others), and FJBZ called alone on other numbers between them, must give what a
// copy of the state gives (a copy starts with empty memos), bit for bit.
TEST(Memory, AtomNumbersChangedBetweenEvaluationsAsInAFreshState)
{
    const PEERCASE& C = peer("STOI");
    engine::STATE S;
    thermo::FILETAB FT;
    SETUP(S, FT, C.PR);
    std::uint32_t SEED = 7u;
    auto rnd = [&](int N) {
        SEED = SEED * 1664525u + 1013904223u;
        return (int)((SEED >> 8) % (unsigned)N);
    };
    auto bits = [](double X) { return std::bit_cast<std::uint64_t>(X); };
    double T = C.T;
    int SOLVED = 0, CHANGED = 0;
    for (int STEP = 0; STEP < 300; ++STEP) {
        SCOPED_TRACE("step " + std::to_string(STEP));
        const int WHAT = STEP < 2 ? 0 : rnd(10);
        if (WHAT == 7 || WHAT == 8) {  // an atom number changed, or changed back
            const int I = 1 + rnd(S.NA), J = 1 + rnd(S.NS);
            S.N(I, J) += WHAT == 7 ? 1 : -1;
            ++CHANGED;
            continue;
        }
        if (WHAT == 9 && S.NB >= 1) {  // FJBZ alone, on other atom numbers
            const int I = 1 + rnd(S.NA), J = 1 + rnd(S.NS);
            S.N(I, J) += 2;
            int JBZ, JBS;
            double BZ;
            engine::FJBZ(S, 1 + rnd(S.NB), JBZ, BZ, JBS);
            S.N(I, J) -= 2;
            continue;
        }
        const int MODE = WHAT <= 3 ? engine::emode::NEAR : WHAT <= 5 ? engine::emode::ITERATE : engine::emode::FRESH;
        T = T * (0.98 + 0.01 * rnd(5));
        if (T < 1000.0 || T > 4000.0) T = C.T;
        engine::STATE W = S;  // the same state with empty memos
        double V[2], U[2], H[2], SS[2], WM[2];
        engine::EPROP(S, MODE, T, C.PATM * ATM, V[0], U[0], H[0], SS[0], WM[0]);
        engine::EPROP(W, MODE, T, C.PATM * ATM, V[1], U[1], H[1], SS[1], WM[1]);
        ASSERT_EQ(S.IERR, W.IERR) << "mode " << MODE;
        ASSERT_EQ(S.NPASS, W.NPASS);
        ASSERT_EQ(S.NB, W.NB);
        if (S.IERR != 0) {  // a failed evaluation: on from a fresh state of the problem
            engine::STATE R;
            thermo::FILETAB FR;
            SETUP(R, FR, C.PR);
            R.N = S.N;
            S = R;
            S.FT = &FT;
            continue;
        }
        ++SOLVED;
        EXPECT_EQ(bits(V[0]), bits(V[1]));
        EXPECT_EQ(bits(U[0]), bits(U[1]));
        EXPECT_EQ(bits(H[0]), bits(H[1]));
        EXPECT_EQ(bits(SS[0]), bits(SS[1]));
        for (int J = 1; J <= S.NS; ++J) {
            EXPECT_EQ(bits(S.MOLS(J)), bits(W.MOLS(J))) << J;
            EXPECT_EQ(bits(S.X(J)), bits(W.X(J))) << J;
        }
        for (int K = 1; K <= S.NB; ++K) EXPECT_EQ(bits(S.LAMDA(K)), bits(W.LAMDA(K))) << K;
    }
    EXPECT_GT(SOLVED, 100);
    EXPECT_GT(CHANGED, 30);
}
