// Tests of EXPG, LSOLVE and CONDIT.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "est.h"
#include "solver/engine/engine.h"
#include "tests/support/harness.h"

using engine::EXPG;
using engine::HUGE;
using engine::LSOLVE;
using engine::STATE;

TEST(Expg, BoundsOfTheRange)
{
    EXPECT_EQ(EXPG(691.0), HUGE);
    EXPECT_EQ(EXPG(-691.0), 0.0);
    EXPECT_FALSE(std::signbit(EXPG(-691.0)));
    EXPECT_EQ(EXPG(690.0), std::exp(690.0));
    EXPECT_LT(EXPG(690.0), HUGE);
    EXPECT_EQ(EXPG(-690.0), std::exp(-690.0));
    EXPECT_GT(EXPG(-690.0), 0.0);
    EXPECT_EQ(EXPG(0.0), 1.0);
    // The bound itself is ln(1e300) = 690.7755278982137: exactly there, e^x.
    EXPECT_EQ(EXPG(std::log(HUGE)), std::exp(std::log(HUGE)));
    EXPECT_EQ(EXPG(std::nextafter(std::log(HUGE), 1000.0)), HUGE);
    EXPECT_EQ(EXPG(std::nextafter(-std::log(HUGE), -1000.0)), 0.0);
    // The bound folded when compiling is the C library's logarithm at run time.
    volatile double H = HUGE;
    EXPECT_EQ(engine::EXPG_XMAX, std::log(H));
    EXPECT_EQ(engine::EXPG_XMIN, -std::log(H));
}

// A column-major N x N matrix with ND = 16 rows, as the work matrix stores it.
struct MAT16 {
    double V[16 * 17] = {};
    double& operator()(int I, int J) { return V[(J - 1) * 16 + (I - 1)]; }
    double* B() { return &V[16 * 16]; }
};

TEST(Lsolve, ZeroRowIsSingularBeforeElimination)
{
    // Row 2 has no non-zero element: found while scaling, before row 3 is touched.
    MAT16 M;
    M(1, 1) = 2.0; M(1, 2) = 4.0; M(1, 3) = 1.0;
    M(3, 1) = 1.0; M(3, 2) = 1.0; M(3, 3) = 5.0;
    M.B()[0] = 8.0; M.B()[1] = 0.0; M.B()[2] = 7.0;
    int IERR = 0;
    LSOLVE(16, M.V, M.B(), 3, IERR);
    EXPECT_EQ(IERR, 1);
    EXPECT_EQ(M.B()[2], 7.0);   // row 3 not yet scaled
    EXPECT_EQ(M(3, 3), 5.0);
    EXPECT_EQ(M.B()[0], 2.0);   // row 1 scaled by 1/4
}

TEST(Lsolve, ZeroPivotColumnIsSingular)
{
    MAT16 M;
    M(1, 1) = 1.0; M(2, 1) = 2.0;   // second column (0, 0)
    M.B()[0] = 1.0; M.B()[1] = 1.0;
    int IERR = 0;
    LSOLVE(16, M.V, M.B(), 2, IERR);
    EXPECT_EQ(IERR, 1);
    // Singular after elimination: the first column cancels exactly.
    MAT16 Z;
    Z(1, 1) = 1.0; Z(1, 2) = 2.0; Z(2, 1) = 2.0; Z(2, 2) = 4.0;
    Z.B()[0] = 1.0; Z.B()[1] = 2.0;
    LSOLVE(16, Z.V, Z.B(), 2, IERR);
    EXPECT_EQ(IERR, 1);
}

TEST(Lsolve, EqualPivotsTakeTheFirstRow)
{
    // After scaling both rows hold 1 in absolute value in column 2: row 1 is the
    // pivot and is exchanged into row 2, which elimination leaves as it is.
    MAT16 M;
    M(1, 1) = 1.0; M(1, 2) = 1.0;
    M(2, 1) = 0.5; M(2, 2) = -1.0;
    M.B()[0] = 3.0; M.B()[1] = -1.0;  // x = (4/3, 5/3)
    int IERR = 1;
    LSOLVE(16, M.V, M.B(), 2, IERR);
    ASSERT_EQ(IERR, 0);
    EXPECT_EQ(M(2, 2), 1.0);   // the first row's element, not -1
    EXPECT_EQ(M(2, 1), 1.0);
    EXPECT_DOUBLE_EQ(M.B()[0], 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(M.B()[1], 5.0 / 3.0);
}

TEST(Lsolve, CancellationIsFlushedToZero)
{
    // b is the second column of A, so x = (0, 1).  Without the 1e-15 flush the
    // elimination leaves 1.55e-16 in x(1) and 0.9999999999999999 in x(2).
    MAT16 M;
    M(1, 1) = 0.2; M(1, 2) = 0.1;
    M(2, 1) = 0.9; M(2, 2) = 0.7;
    M.B()[0] = 0.1; M.B()[1] = 0.7;
    int IERR = 1;
    LSOLVE(16, M.V, M.B(), 2, IERR);
    ASSERT_EQ(IERR, 0);
    EXPECT_EQ(M.B()[0], 0.0);
    EXPECT_EQ(M.B()[1], 1.0);
}

TEST(Lsolve, OrderOne)
{
    MAT16 M;
    M(1, 1) = 4.0; M.B()[0] = 3.0;
    int IERR = 1;
    LSOLVE(16, M.V, M.B(), 1, IERR);
    EXPECT_EQ(IERR, 0);
    EXPECT_EQ(M.B()[0], 0.75);
    // No scaling at order 1: the quotient of the values as given.
    M(1, 1) = 3.0e-300; M.B()[0] = 6.0e-300;
    LSOLVE(16, M.V, M.B(), 1, IERR);
    EXPECT_EQ(IERR, 0);
    EXPECT_EQ(M.B()[0], 6.0e-300 / 3.0e-300);
    M(1, 1) = 0.0; M.B()[0] = 1.0;
    LSOLVE(16, M.V, M.B(), 1, IERR);
    EXPECT_EQ(IERR, 1);
}

TEST(Lsolve, EightRowStorage)
{
    // ND = 8, as ESTEP stores its equations: (r,c) at (c-1)*8 + r.
    double A[64] = {};
    double B[8] = {};
    auto a = [&](int I, int J) -> double& { return A[(J - 1) * 8 + (I - 1)]; };
    a(1, 1) = 2.0; a(1, 2) = 1.0; a(2, 1) = 1.0; a(2, 2) = 3.0;
    a(3, 3) = 5.0; a(1, 3) = 1.0;
    B[0] = 4.0; B[1] = 7.0; B[2] = 10.0;
    const double A0[3][3] = {{2, 1, 1}, {1, 3, 0}, {0, 0, 5}};
    const double B0[3] = {4, 7, 10};
    int IERR = 1;
    LSOLVE(8, A, B, 3, IERR);
    ASSERT_EQ(IERR, 0);
    for (int I = 0; I < 3; ++I) {
        double R = B0[I];
        for (int J = 0; J < 3; ++J) R -= A0[I][J] * B[J];
        EXPECT_NEAR(R, 0.0, 1e-14);
    }
}

// Backward error of the solution, |b - Ax| / (|A| |x| eps) in the infinity norm,
// on systems whose rows and columns are scaled over many decades, as the engine's
// are (populations and mol numbers spanning decades).
TEST(Lsolve, BackwardErrorOnBadlyScaledSystems)
{
    std::mt19937 RNG(12345);
    std::uniform_real_distribution<double> U(-1.0, 1.0);
    std::uniform_int_distribution<int> EXP(-12, 12);
    const double EPS = std::numeric_limits<double>::epsilon();
    double WORST = 0.0;
    for (int CASE = 0; CASE < 400; ++CASE) {
        const int N = 1 + CASE % 16;
        double A0[16][16], X[16], B0[16];
        double RS[16], CS[16];
        for (int I = 0; I < N; ++I) { RS[I] = std::pow(10.0, EXP(RNG)); CS[I] = std::pow(10.0, EXP(RNG)); }
        for (int I = 0; I < N; ++I)
            for (int J = 0; J < N; ++J) A0[I][J] = U(RNG) * RS[I] * CS[J];
        for (int I = 0; I < N; ++I) X[I] = U(RNG) / CS[I];
        for (int I = 0; I < N; ++I) {
            B0[I] = 0.0;
            for (int J = 0; J < N; ++J) B0[I] += A0[I][J] * X[J];
        }
        MAT16 M;
        for (int I = 0; I < N; ++I) {
            for (int J = 0; J < N; ++J) M(I + 1, J + 1) = A0[I][J];
            M.B()[I] = B0[I];
        }
        int IERR = 1;
        LSOLVE(16, M.V, M.B(), N, IERR);
        ASSERT_EQ(IERR, 0) << CASE;
        // Row by row: each row carries its own scale.
        for (int I = 0; I < N; ++I) {
            double R = B0[I], AX = 0.0;
            for (int J = 0; J < N; ++J) {
                R -= A0[I][J] * M.B()[J];
                AX += std::fabs(A0[I][J]) * std::fabs(M.B()[J]);
            }
            const double E = std::fabs(R) / (AX * EPS);
            WORST = std::fmax(WORST, E);
        }
    }
    EXPECT_LT(WORST, 200.0);
}

TEST(Condit, OneAtom)
{
    STATE S{};
    S.IO = &harness::IO();
    est::BUILD(S, {{"O", 3.0}}, {{"O2", 1, {{"O", 2}}, -10.0}, {"O3", 1, {{"O", 3}}, -5.0}});
    S.NB = 1; S.IB(1) = 1; S.JB(1) = 2;
    S.IERR = 9;
    engine::CONDIT(S);
    EXPECT_EQ(S.IERR, 0);
    EXPECT_EQ(S.C(1, 1), 1.0 / 3.0);
    EXPECT_EQ(S.PC(1), 1.0);
    S.JB(1) = 1;
    engine::CONDIT(S);
    EXPECT_EQ(S.C(1, 1), 0.5);
    EXPECT_EQ(S.PC(1), 1.5);
}

TEST(Condit, PopulationThatCancelsIsExactlyZero)
{
    // Bases XY3 and Y3 with the populations of 0.3 mol XY3 alone: PC(2) sums
    // -1*0.3 + (1/3)*0.8999999999999999 = -5.6e-17, rounding noise, made exactly 0.
    STATE S{};
    S.IO = &harness::IO();
    est::BUILD(S, {{"X", 0.3}, {"Y", 0.3 * 3}},
               {{"XY3", 1, {{"X", 1}, {"Y", 3}}, 0.0}, {"Y3", 1, {{"Y", 3}}, 0.0}});
    S.NB = 2; S.IB(1) = 1; S.IB(2) = 2; S.JB(1) = 1; S.JB(2) = 2;
    ASSERT_NE(-1.0 * S.A(1) + (1.0 / 3.0) * S.A(2), 0.0);
    engine::CONDIT(S);
    EXPECT_EQ(S.IERR, 0);
    EXPECT_EQ(S.PC(1), 0.3);
    EXPECT_EQ(S.PC(2), 0.0);
    EXPECT_FALSE(std::signbit(S.PC(2)));
    // C is the inverse of the base atom matrix.
    for (int K = 1; K <= 2; ++K)
        for (int KP = 1; KP <= 2; ++KP) {
            double SUM = 0.0;
            for (int L = 1; L <= 2; ++L) SUM += S.C(K, L) * S.N(S.IB(L), S.JB(KP));
            EXPECT_NEAR(SUM, K == KP ? 1.0 : 0.0, 1e-15);
        }
}

TEST(Condit, ProportionalBaseColumnsAreSingular)
{
    STATE S{};
    S.IO = &harness::IO();
    est::BUILD(S, {{"C", 1.0}, {"O", 1.0}},
               {{"CO", 1, {{"C", 1}, {"O", 1}}, 0.0}, {"C2O2", 1, {{"C", 2}, {"O", 2}}, 0.0}});
    S.NB = 2; S.IB(1) = 1; S.IB(2) = 2; S.JB(1) = 1; S.JB(2) = 2;
    S.PC(1) = 7.0; S.PC(2) = 8.0;
    engine::CONDIT(S);
    EXPECT_EQ(S.IERR, 1);
    EXPECT_EQ(S.PC(1), 7.0);  // not computed
    EXPECT_EQ(S.PC(2), 8.0);
}

TEST(Condit, MonitorLines)
{
    STATE S{};
    S.IO = &harness::IO();
    est::BUILD(S, {{"H", 2.0}, {"O", 1.0}},
               {{"H2O", 1, {{"H", 2}, {"O", 1}}, 0.0}, {"H2", 1, {{"H", 2}}, 0.0}});
    S.NB = 2; S.IB(1) = 1; S.IB(2) = 2; S.JB(1) = 1; S.JB(2) = 2;
    S.MONLEV = 3;
    harness::CONRES R = harness::CONRUN("", [&] { engine::CONDIT(S); });
    EXPECT_EQ(R.OUT,
              "\n"
              " Conditioning matrix and conditioned populations:\n"
              " C:    0.0000E+00  1.0000E+00\n"
              " C:    5.0000E-01 -1.0000E+00\n"
              " PC:   1.0000E+00  0.0000E+00\n");
    S.MONLEV = 2;
    R = harness::CONRUN("", [&] { engine::CONDIT(S); });
    EXPECT_EQ(R.OUT, "");
}
