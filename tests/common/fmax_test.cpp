// FMAX against the maths library's fmax (called through a pointer, so that the
// compiler can neither expand nor fold it): the same bits for every pair of a set of
// values with zeros of both signs, infinities, NaNs, subnormals and random numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "common/fmax.h"

namespace {

double (*volatile LIBFMAX)(double, double) = std::fmax;

std::uint64_t BITS(double X)
{
    std::uint64_t B;
    std::memcpy(&B, &X, sizeof B);
    return B;
}

TEST(Fmax, SameAsTheLibrary)
{
    using L = std::numeric_limits<double>;
    std::vector<double> XS = {0.0, -0.0, 1.0, -1.0, 1e-300, -1e300, L::min(), L::denorm_min(),
                              -L::denorm_min(), L::max(), L::infinity(), -L::infinity(),
                              L::quiet_NaN(), -L::quiet_NaN(), 3.5, 3.5};
    std::mt19937_64 G(13);
    for (int K = 0; K < 200; ++K) {
        const std::uint64_t B = G();
        double X;
        std::memcpy(&X, &B, sizeof X);
        XS.push_back(X);
    }
    for (double A : XS)
        for (double B : XS) {
            const double R = LIBFMAX(A, B), M = common::FMAX(A, B);
            if (std::isnan(R)) EXPECT_TRUE(std::isnan(M)) << A << " " << B;
            else EXPECT_EQ(BITS(M), BITS(R)) << A << " " << B;
        }
}

}  // namespace
