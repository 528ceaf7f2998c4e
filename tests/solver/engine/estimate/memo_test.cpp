// Tests of the values the estimate and the iteration keep in the engine's memory to
// avoid computing them again (FJBZ's conditioned atom numbers and logarithms, SIMP1's
// first stage, the conditioning of a basis, EQUIL's conditioned atom numbers): a state whose memory is full of earlier problems and earlier estimates
// must give, bit for bit and monitor line for monitor line, what a fresh state
// gives, and what FJBZ computed before it kept anything.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/fmax.h"
#include "common/format.h"
#include "est.h"
#include "solver/engine/engine.h"
#include "tests/support/harness.h"

using engine::HUGE;
using engine::MAXA;
using engine::MAXM;
using engine::MAXS;
using engine::SMALL;
using engine::STATE;

namespace {

std::uint64_t bits(double X) { return std::bit_cast<std::uint64_t>(X); }

// FJBZ as it was before it kept anything: every conditioned atom number and every
// logarithm computed on every call.
void REF_FJBZ(STATE& S, int L, int& JBZ, double& BZ, int& JBS)
{
    double& BS = S.KEEP.BS;
    const int JL = S.JB(L);
    const int ML = S.MPH(JL);
    if (S.MONLEV >= 3)
        common::WRITE(*S.IO, S.MONOUT, "(/' FJBZ: L,JL,ML = ',3I3)", common::FLIST().i(L).i(JL).i(ML));
    double TESTB = -S.G(JL);
    for (int K = 1; K <= S.NB; ++K) TESTB = TESTB + S.N(S.IB(K), JL) * S.LAMDA(K);
    double TMAX = TESTB + (double)0.2f;
    JBS = 0;
    JBZ = 0;
    BZ = 0.0;
    double ZMAX = -HUGE;
    for (int J = 1; J <= S.NS; ++J) {
        if (S.KB(J) == 1 || S.KB(J) == 4) continue;
        double SUM = S.N(S.IB(1), J) * S.C(L, 1);
        double AMAX = std::fabs(SUM);
        for (int K = 2; K <= S.NB; ++K) {
            const double T = S.N(S.IB(K), J) * S.C(L, K);
            SUM = SUM + T;
            AMAX = common::FMAX(AMAX, std::fabs(T));
        }
        if (AMAX * SMALL > std::fabs(SUM)) SUM = 0.0;
        if (SUM == 0.0) continue;
        const int MJ = S.MPH(J);
        double TEST = -S.G(J);
        if (S.PMOLS(MJ) != 0.0 && S.PMOLS(ML) != 0.0)
            TEST = TEST + std::log(std::fabs(SUM * S.PMOLS(MJ) / S.PMOLS(ML)));
        for (int K = 1; K <= S.NB; ++K) TEST = TEST + S.N(S.IB(K), J) * S.LAMDA(K);
        if (S.MONLEV >= 4)
            common::WRITE(*S.IO, S.MONOUT, "(' L,J,TESTB,TEST,SUM =',2I3,3E12.4)",
                          common::FLIST().i(L).i(J).r(TESTB).r(TEST).r(SUM));
        if (TEST > TMAX && (S.PMOLS(MJ) != 0.0 || MJ == ML)) {
            TMAX = TEST;
            JBS = J;
            BS = SUM;
        }
        if (SUM < 0.0 && TEST > ZMAX) {
            ZMAX = TEST;
            JBZ = J;
            BZ = SUM;
        }
    }
    if (S.MONLEV >= 3)
        common::WRITE(*S.IO, S.MONOUT, "(' BZ,JBZ,BS,JBS:  ',2(E12.4,I4))",
                      common::FLIST().r(BZ).i(JBZ).r(BS).i(JBS));
}

// A random problem of NA atoms and NS species in NP phases, atom numbers -1..3
// (mostly 0), g/RT values and populations; nothing solved yet.
void RANDOM_PROBLEM(std::mt19937& R, STATE& S)
{
    est::RANDOM_SPECIES(R, S, 5, 5, -1, 3);
    est::RANDOM_POPULATIONS(R, S);
}

// Everything the estimate writes, bit for bit.
void EXPECT_SAME_ESTIMATE(const STATE& A, const STATE& B, int CASE)
{
    ASSERT_EQ(A.IERR, B.IERR) << CASE;
    ASSERT_EQ(A.NB, B.NB) << CASE;
    for (int J = 1; J <= MAXS + MAXA; ++J) {
        EXPECT_EQ(bits(A.MOLS(J)), bits(B.MOLS(J))) << CASE << " MOLS " << J;
        EXPECT_EQ(A.KB(J), B.KB(J)) << CASE << " KB " << J;
    }
    for (int J = 1; J <= MAXS; ++J) EXPECT_EQ(bits(A.X(J)), bits(B.X(J))) << CASE << " X " << J;
    for (int M = 1; M <= engine::MAXP; ++M) EXPECT_EQ(bits(A.PMOLS(M)), bits(B.PMOLS(M))) << CASE;
    for (int K = 1; K <= MAXA; ++K) {
        EXPECT_EQ(A.IB(K), B.IB(K)) << CASE << " IB " << K;
        EXPECT_EQ(A.JB(K), B.JB(K)) << CASE << " JB " << K;
        EXPECT_EQ(bits(A.LAMDA(K)), bits(B.LAMDA(K))) << CASE << " LAMDA " << K;
        EXPECT_EQ(bits(A.SLAMDA(K)), bits(B.SLAMDA(K))) << CASE << " SLAMDA " << K;
        EXPECT_EQ(bits(A.PC(K)), bits(B.PC(K))) << CASE << " PC " << K;
        for (int L = 1; L <= MAXA; ++L) EXPECT_EQ(bits(A.C(K, L)), bits(B.C(K, L))) << CASE;
    }
    for (int K = 1; K <= MAXM; ++K)
        for (int L = 1; L <= MAXM + 1; ++L)
            EXPECT_EQ(bits(A.AMAT(K, L)), bits(B.AMAT(K, L))) << CASE << " AMAT " << K << "," << L;
    EXPECT_EQ(A.KEEP.JBZ, B.KEEP.JBZ) << CASE;
    EXPECT_EQ(bits(A.KEEP.BZ), bits(B.KEEP.BZ)) << CASE;
    EXPECT_EQ(A.KEEP.JBS, B.KEEP.JBS) << CASE;
    EXPECT_EQ(bits(A.KEEP.BS), bits(B.KEEP.BS)) << CASE;
}

}  // namespace

// FJBZ in one state over a sequence of calls, against the computation of every
// value on every call: the same results and, at level 4, the same monitor lines,
// while the basis, the conditioning rows, the phase mols, the potentials and the
// atom numbers change between the calls (one at a time, or not at all), with rows
// that are zero, negative zeros, values that cancel to rounding noise, empty
// phases, and NaN and infinite entries.  And an earlier basis with its
// conditioning comes back, from more of them than the memo keeps rows for, in
// another order of the basis positions at times.
TEST(EstimateMemo, FjbzAsComputedEveryTime)
{
    std::mt19937 R(11);
    const double NAN_ = std::numeric_limits<double>::quiet_NaN();
    const double INF = std::numeric_limits<double>::infinity();
    auto pick = [&](double A) {
        switch (R() % 16) {
        case 0: return 0.0;
        case 1: return -0.0;
        case 2: return 1.0;
        case 3: return -1.0;
        case 4: return R() % 8 == 0 ? NAN_ : 1e-13;
        case 5: return R() % 8 == 0 ? INF : 1.0 + 1e-13;
        default: return A * ((int)(R() % 2001) - 1000) / 250.0;
        }
    };
    STATE S{};
    S.IO = &harness::IO();
    int CALLS = 0;
    for (int PROBLEM = 0; PROBLEM < 60; ++PROBLEM) {
        RANDOM_PROBLEM(R, S);
        S.NB = 1 + (int)(R() % S.NA);
        for (int K = 1; K <= S.NA; ++K) S.IB(K) = K;
        for (int K = 1; K <= S.NA; ++K) std::swap(S.IB(K), S.IB(1 + (int)(R() % S.NA)));
        struct BASIS { decltype(S.IB) IB; decltype(S.JB) JB; decltype(S.KB) KB; decltype(S.C) C; };
        std::vector<BASIS> EARLIER;  // the bases and conditionings of the problem so far
        for (int STEP = 0; STEP < 40; ++STEP) {
            const int WHAT = STEP == 0 ? -1 : (int)(R() % 9);
            if (WHAT == 8 && !EARLIER.empty()) {  // an earlier basis and conditioning again
                const BASIS& B = EARLIER[R() % EARLIER.size()];
                S.IB = B.IB;
                S.JB = B.JB;
                S.KB = B.KB;
                S.C = B.C;
                if (R() % 3 == 0) {  // two of its positions exchanged
                    const int K1 = 1 + (int)(R() % S.NB), K2 = 1 + (int)(R() % S.NB);
                    std::swap(S.JB(K1), S.JB(K2));
                    for (int L = 1; L <= S.NB; ++L) std::swap(S.C(K1, L), S.C(K2, L));
                }
            }
            if (WHAT == -1 || WHAT == 0) {  // a new basis
                for (int J = 1; J <= S.NS; ++J) S.KB(J) = R() % 6 == 0 ? 4 : 0;
                for (int K = 1; K <= S.NB; ++K) {
                    S.JB(K) = 1 + (int)(R() % S.NS);
                    S.KB(S.JB(K)) = 1;
                }
            }
            if (WHAT == -1 || WHAT == 1)  // a new conditioning
                for (int K = 1; K <= S.NB; ++K)
                    for (int L = 1; L <= S.NB; ++L) S.C(K, L) = pick(1.0);
            if (WHAT == 2)  // one element of a row, perhaps only its sign
                S.C(1 + (int)(R() % S.NB), 1 + (int)(R() % S.NB)) *= R() % 2 ? -1.0 : 3.0;
            if (WHAT == -1 || WHAT == 3)
                for (int M = 1; M <= S.NP; ++M) S.PMOLS(M) = R() % 4 == 0 ? 0.0 : pick(5.0);
            if (WHAT == -1 || WHAT == 4)
                for (int K = 1; K <= S.NB; ++K) S.LAMDA(K) = R() % 20 == 0 ? HUGE : pick(10.0);
            if (WHAT == 5) S.N(1 + (int)(R() % S.NA), 1 + (int)(R() % S.NS)) += 1;  // other atom numbers
            if (WHAT == 6) std::swap(S.IB(1), S.IB(S.NB));  // the same atoms in another order
            // WHAT 7: the same values again.
            if (WHAT <= 2 || WHAT == 6) EARLIER.push_back({S.IB, S.JB, S.KB, S.C});
            S.MONLEV = R() % 4 == 0 ? 4 : 0;
            for (int L = 1; L <= S.NB; ++L) {
                STATE REF = S;
                int JBZ = -1, JBS = -1, RJBZ = -1, RJBS = -1;
                double BZ = -1.0, RBZ = -1.0;
                const harness::CONRES A = harness::CONRUN("", [&] { engine::FJBZ(S, L, JBZ, BZ, JBS); });
                const harness::CONRES B = harness::CONRUN("", [&] { REF_FJBZ(REF, L, RJBZ, RBZ, RJBS); });
                ++CALLS;
                ASSERT_EQ(JBZ, RJBZ) << PROBLEM << " " << STEP << " " << L;
                ASSERT_EQ(JBS, RJBS) << PROBLEM << " " << STEP << " " << L;
                ASSERT_EQ(bits(BZ), bits(RBZ)) << PROBLEM << " " << STEP << " " << L;
                ASSERT_EQ(bits(S.KEEP.BS), bits(REF.KEEP.BS)) << PROBLEM << " " << STEP << " " << L;
                ASSERT_EQ(A.OUT, B.OUT) << PROBLEM << " " << STEP << " " << L;
            }
        }
    }
    EXPECT_GT(CALLS, 3000);
}

// SIMP1 and the whole estimate in one state over a sequence of problems, each
// estimated several times at other g/RT values (and at times with other
// populations, atom numbers or excluded species), against a fresh state for each
// estimate: bit for bit the same.  The kept first stage of SIMP1 and the kept
// conditioning are used only below monitor level 3, so the estimates here run
// without a monitor.
TEST(EstimateMemo, KeptValuesGiveTheFreshEstimate)
{
    std::mt19937 R(5);
    STATE WARM{};
    WARM.IO = &harness::IO();
    int DONE = 0, CASE = 0;
    for (int PROBLEM = 0; PROBLEM < 400; ++PROBLEM) {
        STATE P{};
        P.IO = &harness::IO();
        RANDOM_PROBLEM(R, P);
        for (int RUN = 0; RUN < 6; ++RUN, ++CASE) {
            if (RUN > 0) {
                for (int J = 1; J <= P.NS; ++J) P.G(J) = -((int)(R() % 400)) / 10.0;
                const int WHAT = (int)(R() % 8);
                if (WHAT == 0) P.A(1 + (int)(R() % P.NA)) += 0.25;
                if (WHAT == 1) P.N(1 + (int)(R() % P.NA), 1 + (int)(R() % P.NS)) += 1;
            }
            // Both start from the problem: a copy starts with empty memos, a state
            // assigned the problem keeps its own.
            STATE FRESH = P;
            WARM = P;
            STATE& KEPT = WARM;
            const int HOW = (int)(R() % 3);
            if (HOW == 0) {  // the estimate
                engine::INITEQ(FRESH);
                engine::INITEQ(KEPT);
            } else {  // SIMP1 alone, some species excluded, either cost
                for (int J = 1; J <= P.NS; ++J) FRESH.KB(J) = KEPT.KB(J) = R() % 5 == 0 ? 4 : 0;
                for (int M = 1; M <= P.NP; ++M) FRESH.PMOLS(M) = KEPT.PMOLS(M) = (double)(R() % 3);
                engine::SIMP1(FRESH, FRESH.IB, FRESH.JB, FRESH.KB, FRESH.NB, HOW - 1);
                engine::SIMP1(KEPT, KEPT.IB, KEPT.JB, KEPT.KB, KEPT.NB, HOW - 1);
            }
            EXPECT_SAME_ESTIMATE(FRESH, KEPT, CASE);
            if (FRESH.IERR == 0) ++DONE;
        }
    }
    EXPECT_GT(DONE, 1000);
}

// SIMP1 keeps the first direction of its second stage with the species that
// entered: the next call from the same first stage with the same entering species
// takes it.  Costs drawn from a few values make the entering species now repeat and
// now change; a problem is followed by its twin with one atom number changed, whose
// first stage ends elsewhere while its species keep their indices.  Each call must
// give what a fresh state gives, bit for bit, and the kept direction must be taken.
TEST(EstimateMemo, KeptFirstDirectionOfTheSecondStage)
{
    std::mt19937 R(23);
    STATE WARM{};
    WARM.IO = &harness::IO();
    int CASE = 0, TAKEN = 0, DONE = 0;
    for (int PROBLEM = 0; PROBLEM < 300; ++PROBLEM) {
        STATE P{};
        P.IO = &harness::IO();
        RANDOM_PROBLEM(R, P);
        for (int TWIN = 0; TWIN < 2; ++TWIN) {
            if (TWIN == 1) P.N(1 + (int)(R() % P.NA), 1 + (int)(R() % P.NS)) += 1;
            for (int RUN = 0; RUN < 8; ++RUN, ++CASE) {
                for (int J = 1; J <= P.NS; ++J) P.G(J) = -10.0 * (double)(R() % 3) - (double)J;
                STATE FRESH = P;
                WARM = P;
                const int JIN1 = WARM.KEEP.memo.simplex.jin1;
                engine::SIMP1(FRESH, FRESH.IB, FRESH.JB, FRESH.KB, FRESH.NB, 0);
                engine::SIMP1(WARM, WARM.IB, WARM.JB, WARM.KB, WARM.NB, 0);
                EXPECT_SAME_ESTIMATE(FRESH, WARM, CASE);
                if (JIN1 != 0 && WARM.KEEP.memo.simplex.jin1 == JIN1) ++TAKEN;
                if (FRESH.IERR == 0) ++DONE;
            }
        }
    }
    EXPECT_GT(DONE, 2000);
    EXPECT_GT(TAKEN, 500);
}

// EQUIL keeps the conditioned atom numbers of its basis from call to call: a state
// that has iterated other problems, other atom numbers and other populations before
// must reach, pass for pass, what a fresh state reaches from the same estimate.
TEST(EstimateMemo, KeptValuesGiveTheFreshIteration)
{
    std::mt19937 R(11);
    STATE WARM{};
    WARM.IO = &harness::IO();
    int DONE = 0, CASE = 0;
    for (int PROBLEM = 0; PROBLEM < 300; ++PROBLEM) {
        STATE P{};
        P.IO = &harness::IO();
        RANDOM_PROBLEM(R, P);
        for (int RUN = 0; RUN < 5; ++RUN, ++CASE) {
            if (RUN > 0) {
                for (int J = 1; J <= P.NS; ++J) P.G(J) = -((int)(R() % 400)) / 10.0;
                const int WHAT = (int)(R() % 6);
                if (WHAT == 0) P.A(1 + (int)(R() % P.NA)) += 0.25;
                if (WHAT == 1) P.N(1 + (int)(R() % P.NA), 1 + (int)(R() % P.NS)) += 1;
            }
            STATE FRESH = P;
            WARM = P;
            STATE& KEPT = WARM;
            engine::INITEQ(FRESH);
            engine::INITEQ(KEPT);
            EXPECT_SAME_ESTIMATE(FRESH, KEPT, CASE);
            if (FRESH.IERR != 0) continue;
            engine::EQUIL(FRESH);
            engine::EQUIL(KEPT);
            EXPECT_EQ(FRESH.NPASS, KEPT.NPASS) << CASE;
            EXPECT_SAME_ESTIMATE(FRESH, KEPT, CASE);
            if (FRESH.IERR == 0) ++DONE;
        }
    }
    // About 140 of the 1 500 converge (a problem whose populations are all zero has
    // no base species, and its estimate is a singular system).
    EXPECT_GT(DONE, 100);
}

// ESTEP keeps what the elimination of its coefficients does to a right-hand side and
// solves the next right-hand side of the same coefficients by it: its element
// potentials must be, bit for bit, LSOLVE's solution of the system it set up, or
// LSOLVE's verdict of a singular system, over sequences of estimates that keep the
// coefficients and change the right-hand sides (now and then to the same values
// again), change the basis, the order of the independent atoms or the atom numbers,
// or bring an earlier basis back (from more of them than the memo keeps systems
// for).  Right-hand sides from few values (and some a rounding apart) make the eliminations
// cancel exactly and to rounding noise; atom numbers -1..3, singular systems.  The
// fresh estimate's ESTEP and the restart's (IREST 1, which solves by the same kept
// eliminations) take turns at random on the one memory, so that each finds systems
// the other kept, and atom numbers changed under a kept system (a stale key).
TEST(EstimateMemo, EstepSolvesAsLsolve)
{
    std::mt19937 R(3);
    const double VALS[] = {0.0, 1.0, -1.0, 2.0, 3.0, 0.5, 1.0 / 3.0, 1.0 + 0x1p-52, -2.0 - 0x1p-51,
                           7.25, 1e-300, -1e300};
    auto val = [&] { return R() % 3 == 0 ? ((int)(R() % 2001) - 1000) / 37.0 : VALS[R() % 12]; };
    STATE S{};
    S.IO = &harness::IO();
    int SOLVED = 0, SINGULAR = 0, RESTARTS = 0, STALE = 0;
    for (int PROBLEM = 0; PROBLEM < 300; ++PROBLEM) {
        S.NA = 1 + (int)(R() % MAXA);
        S.NS = S.NA + (int)(R() % (MAXS - S.NA + 1));
        S.NP = 1;
        S.NSP(1) = S.NS;
        for (int J = 1; J <= S.NS; ++J) {
            S.MPH(J) = 1;
            for (int I = 1; I <= S.NA; ++I) S.N(I, J) = (R() % 3 == 0) ? (int)(R() % 5) - 1 : (I == J);
        }
        S.NB = S.NA;
        for (int K = 1; K <= S.NB; ++K) S.IB(K) = K;
        struct BASIS { decltype(S.IB) IB; decltype(S.JB) JB; decltype(S.KB) KB; };
        std::vector<BASIS> EARLIER;  // the bases of the problem so far
        for (int STEP = 0; STEP < 30; ++STEP) {
            const int WHAT = STEP == 0 ? 0 : (int)(R() % 10);
            if (WHAT == 7) {  // an earlier basis again, with the right-hand sides of now
                const BASIS& B = EARLIER[R() % EARLIER.size()];
                S.IB = B.IB;
                S.JB = B.JB;
                S.KB = B.KB;
            }
            if (WHAT == 0) {  // a basis: NB distinct species
                for (int J = 1; J <= S.NS; ++J) S.KB(J) = 0;
                for (int K = 1; K <= S.NB; ++K) {
                    int J;
                    do J = 1 + (int)(R() % S.NS); while (S.KB(J) == 1);
                    S.JB(K) = J;
                    S.KB(J) = 1;
                }
            }
            if (WHAT == 1) std::swap(S.IB(1), S.IB(S.NB));
            if (WHAT == 2) {
                S.N(1 + (int)(R() % S.NA), S.JB(1 + (int)(R() % S.NB))) += 1;
                ++STALE;
            }
            if (WHAT <= 1) EARLIER.push_back({S.IB, S.JB, S.KB});
            if (WHAT <= 6) {  // new right-hand sides (else the same again)
                for (int J = 1; J <= S.NS; ++J) {
                    S.G(J) = val();
                    S.X(J) = R() % 2 ? 1.0 : std::exp(((int)(R() % 2001) - 1000) / 100.0);
                }
            }
            // Every base species carries a conditioned population, so each row is
            // its normal equation; no position is offered for a fresh base.
            for (int K = 1; K <= S.NB; ++K) {
                S.PC(K) = 1.0;
                for (int L = 1; L <= S.NB; ++L) S.C(K, L) = K == L;
                S.LAMDA(K) = 0.0;
            }
            S.PMOLS(1) = 1.0;
            engine::arr2<double, MAXA, MAXA> QE;
            engine::arr1<double, MAXA> VE;
            for (int K = 1; K <= S.NB; ++K) {
                const int J = S.JB(K);
                VE(K) = std::log(S.X(J)) + S.G(J);
                for (int M = 1; M <= S.NB; ++M) QE(K, M) = S.N(S.IB(M), J);
            }
            int IERR = -1;
            engine::LSOLVE(MAXA, QE.data(), &VE(1), S.NB, IERR);
            int IFLAG = -1;
            const int IREST = (int)(R() % 2);
            RESTARTS += IREST;
            engine::ESTEP(S, IREST, S.NB, IFLAG);
            ASSERT_EQ(S.IERR, IERR) << PROBLEM << " " << STEP << " IREST " << IREST;
            if (IERR != 0) {
                ++SINGULAR;
                continue;
            }
            ++SOLVED;
            for (int K = 1; K <= S.NB; ++K)
                ASSERT_EQ(bits(S.LAMDA(K)), bits(VE(K))) << PROBLEM << " " << STEP << " " << K << " IREST " << IREST;
        }
    }
    EXPECT_GT(SOLVED, 3000);
    EXPECT_GT(SINGULAR, 100);
    EXPECT_GT(RESTARTS, 3000);
    EXPECT_GT(STALE, 500);
}
