// The E, F and I editing against the way it was first written: the C library's
// printf conversions (%.*e, %.*f, %lld) and atoi on the exponent.  The editing now
// converts with std::to_chars and writes the exponent digits itself; every field
// must come out character for character as before, over values of every magnitude,
// exact ties at each rounding position, zeros of both signs, special values, every
// scale factor a descriptor can carry and fields too narrow for the value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/format.h"

namespace {

// ---------------------------------------------------------------------------
// The reference: the editing as it was, on snprintf.

void STARS(char* OUT, int W) { std::memset(OUT, '*', W); }

void RIGHT(char* OUT, int W, const char* S, int N)
{
    if (N > W) { STARS(OUT, W); return; }
    std::memset(OUT, ' ', W - N);
    std::memcpy(OUT + W - N, S, N);
}

bool SPECIAL(char* OUT, int W, double X)
{
    if (std::isnan(X)) { RIGHT(OUT, W, "NaN", 3); return true; }
    if (std::isinf(X)) {
        bool NEG = X < 0;
        const char* S = NEG ? "-Infinity" : "Infinity";
        int N = NEG ? 9 : 8;
        if (N > W) { S = NEG ? "-Inf" : "Inf"; N = NEG ? 4 : 3; }
        RIGHT(OUT, W, S, N);
        return true;
    }
    return false;
}

void REFI(char* OUT, int W, long long V)
{
    char B[32];
    int N = std::snprintf(B, sizeof B, "%lld", V);
    RIGHT(OUT, W, B, N);
}

void REFF(char* OUT, int W, int D, int K, double X)
{
    if (SPECIAL(OUT, W, X)) return;
    bool NEG = std::signbit(X);
    double AX = std::fabs(X);
    int DD = D + K;
    if (DD < 0) { AX *= std::pow(10.0, K); DD = D; K = 0; }
    char B[1200];
    std::snprintf(B, sizeof B, "%.*f", DD, AX);
    char G[1200];
    int NG = 0, PT = -1;
    for (char* C = B; *C; ++C) {
        if (*C == '.') PT = NG;
        else G[NG++] = *C;
    }
    if (PT < 0) PT = NG;
    PT += K;
    int LEAD = PT < 0 ? -PT : 0;
    if (LEAD > 0) {
        std::memmove(G + LEAD, G, NG);
        std::memset(G, '0', LEAD);
        NG += LEAD;
        PT = 0;
    }
    int FIRST = 0;
    while (FIRST < PT && G[FIRST] == '0') ++FIRST;
    int NINT = PT - FIRST, NFR = NG - PT;
    int LEN = (NEG ? 1 : 0) + NINT + 1 + NFR;
    bool ZERO = NINT == 0 && LEN + 1 <= W;
    if (NINT == 0 && NFR == 0 && !ZERO) { STARS(OUT, W); return; }
    if (ZERO) ++LEN;
    if (LEN > W) { STARS(OUT, W); return; }
    char* Q = OUT;
    std::memset(Q, ' ', W - LEN);
    Q += W - LEN;
    if (NEG) *Q++ = '-';
    if (ZERO) *Q++ = '0';
    std::memcpy(Q, G + FIRST, NINT);
    Q += NINT;
    *Q++ = '.';
    std::memcpy(Q, G + PT, NFR);
}

void REFE(char* OUT, int W, int D, int K, double X)
{
    if (SPECIAL(OUT, W, X)) return;
    if (K <= -D || K > D + 1) { STARS(OUT, W); return; }
    bool NEG = std::signbit(X);
    double AX = std::fabs(X);
    int SIG = K > 0 ? D + 1 : D + K;
    char G[300];
    int EXP = 0;
    if (AX == 0.0) {
        std::memset(G, '0', SIG);
    } else {
        char B[320];
        std::snprintf(B, sizeof B, "%.*e", SIG - 1, AX);
        int NG = 0;
        char* C = B;
        for (; *C && *C != 'e'; ++C)
            if (*C != '.') G[NG++] = *C;
        EXP = std::atoi(C + 1) + 1 - K;
    }
    int AE = EXP < 0 ? -EXP : EXP;
    if (AE > 999) { STARS(OUT, W); return; }
    char E[8];
    if (AE <= 99) std::snprintf(E, sizeof E, "E%c%02d", EXP < 0 ? '-' : '+', AE);
    else std::snprintf(E, sizeof E, "%c%03d", EXP < 0 ? '-' : '+', AE);
    int NBEFORE = K > 0 ? K : 0;
    int NAFTER = K > 0 ? SIG - NBEFORE : D;
    int LEN = (NEG ? 1 : 0) + NBEFORE + 1 + NAFTER + 4;
    bool ZERO = K <= 0 && LEN + 1 <= W;
    if (ZERO) ++LEN;
    if (LEN > W) { STARS(OUT, W); return; }
    char* Q = OUT;
    std::memset(Q, ' ', W - LEN);
    Q += W - LEN;
    if (NEG) *Q++ = '-';
    if (ZERO) *Q++ = '0';
    std::memcpy(Q, G, NBEFORE);
    Q += NBEFORE;
    *Q++ = '.';
    if (K < 0) { std::memset(Q, '0', -K); Q += -K; }
    std::memcpy(Q, G + NBEFORE, SIG - NBEFORE);
    Q += SIG - NBEFORE;
    std::memcpy(Q, E, 4);
}

// The field as the reference writes it, and as the formatter does.
std::string REF(char T, int W, int D, int K, double X)
{
    char B[300];
    if (T == 'E') REFE(B, W, D, K, X);
    else REFF(B, W, D, K, X);
    return std::string(B, W) + "\n";
}
std::string NOW(char T, int W, int D, int K, double X)
{
    char F[64];
    std::snprintf(F, sizeof F, "(%dP%c%d.%d)", K, T, W, D);
    return common::FMTSTR(common::FMTSPEC::runtime(F), common::FLIST().r(X));
}

// The descriptors: every E and F of the programs, and a spread of widths, decimals
// and scale factors (some beyond what E allows, which gives asterisks).
struct DESC { char T; int W, D, K; };
std::vector<DESC> DESCS()
{
    std::vector<DESC> R = {{'E', 10, 3, 1}, {'E', 10, 2, 1}, {'E', 12, 4, 1}, {'E', 15, 7, 1},
                           {'E', 15, 8, 1}, {'E', 11, 4, 0}, {'E', 12, 5, 0}, {'E', 16, 8, 1},
                           {'F', 10, 2, 0}, {'F', 10, 6, 0}, {'F', 10, 4, 0}, {'F', 10, 1, 0},
                           {'F', 8, 2, 0}, {'F', 9, 4, 0}, {'F', 8, 3, 0}};
    for (int W : {1, 2, 4, 6, 8, 12, 20, 40})
        for (int D : {0, 1, 2, 3, 5, 9, 17, 25})
            for (int K : {-3, -1, 0, 1, 2, 4}) {
                R.push_back({'F', W, D, K});
                if (D > 0) R.push_back({'E', W, D, K});
            }
    return R;
}

int COMPARE(const std::vector<double>& XS, const std::vector<DESC>& DS)
{
    int BAD = 0;
    for (double X : XS)
        for (const DESC& D : DS) {
            const std::string A = REF(D.T, D.W, D.D, D.K, X), B = NOW(D.T, D.W, D.D, D.K, X);
            if (A != B && ++BAD <= 10)
                ADD_FAILURE() << D.K << "P" << D.T << D.W << "." << D.D << " of "
                              << std::hexfloat << X << ": was [" << A << "] now [" << B << "]";
        }
    return BAD;
}

TEST(Editing, SameFieldsAsThePrintfEditingOverRandomValues)
{
    // Random bit patterns (every exponent, subnormals included) and random values of
    // the magnitudes the programs print.
    std::mt19937_64 G(20261224);
    std::vector<double> XS;
    for (int K = 0; K < 1000; ++K) {
        const std::uint64_t BITS = G();
        double X;
        std::memcpy(&X, &BITS, sizeof X);
        XS.push_back(X);
    }
    std::uniform_real_distribution<double> U(-25.0, 25.0);
    for (int K = 0; K < 1000; ++K) XS.push_back((K % 2 ? -1.0 : 1.0) * std::pow(10.0, U(G)));
    EXPECT_EQ(COMPARE(XS, DESCS()), 0);
}

TEST(Editing, SameFieldsAtTiesZerosAndSpecialValues)
{
    // Exact binary ties at the rounding positions (0.125, 2.5, 0.0625, 1.5E-3 is not
    // one), values next to them, powers of ten and the carries they cause (9.995,
    // 99999.5), zeros of both signs, the extremes and the special values.
    std::vector<double> XS = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, -0.625, 0.0625,
                              1.0625, 2.675, 9.995, 99999.5, 0.05, 0.45, 1e-3, 1.5e-3,
                              std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), 1e100, 9.9999999e99, 1e-100,
                              9.99999e-100, 1e300, 1e-300, 1e-99, 9.95e-100};
    for (int P = -30; P <= 30; ++P) {
        const double T = std::pow(10.0, P);
        XS.push_back(T);
        XS.push_back(std::nextafter(T, 0.0));
        XS.push_back(std::nextafter(T, 1e308));
    }
    // Halves at many scales: m + 1/2 times powers of two are exact ties.
    for (int M = 0; M < 40; ++M)
        for (int E2 = -12; E2 <= 4; ++E2) XS.push_back(std::ldexp(2.0 * M + 1.0, E2));
    EXPECT_EQ(COMPARE(XS, DESCS()), 0);
}

TEST(Editing, SameFieldsNextToDecimalHalves)
{
    // Values at and next to the decimal midpoints where a field's last digit is
    // decided (d.ddd5 times powers of ten, none exact in binary), and next to the
    // powers of ten where the first digit carries: the short-cut scaling of the
    // editing must either be certain of the rounding or leave it to the exact digits.
    std::mt19937_64 G(1224);
    std::uniform_int_distribution<int> M(0, 99999);
    std::uniform_int_distribution<int> P(-40, 30);
    std::vector<double> XS;
    for (int K = 0; K < 1600; ++K) {
        const int NDIG = 1 + K % 8;
        const double MID = (std::fmod((double)M(G), std::pow(10.0, NDIG)) + 0.5) * std::pow(10.0, P(G));
        XS.push_back(MID);
        XS.push_back(std::nextafter(MID, 0.0));
        XS.push_back(std::nextafter(MID, 1e308));
        XS.push_back(-MID * (1.0 + 0x1p-50));
    }
    for (int E = -40; E <= 30; ++E)
        for (double F : {0.99995, 0.999949999999, 0.99999999995, 9.9995, 9.99949999})
            XS.push_back(F * std::pow(10.0, E));
    EXPECT_EQ(COMPARE(XS, DESCS()), 0);
}

TEST(Editing, SameFieldsOverEveryDecimalExponentOfTheTables)
{
    // The mol fractions of a table's rows reach 1E-75 and below: at every decimal
    // exponent from -110 to 110 (where the short cut scales in up to four steps, and
    // beyond, where it gives way to to_chars), values spread over the decade, its
    // ends, and the decimal midpoints of four and three significant digits with
    // their neighbours.
    std::mt19937_64 G(75);
    std::uniform_real_distribution<double> U(1.0, 10.0);
    std::uniform_int_distribution<int> M(1000, 9999);
    std::vector<double> XS;
    for (int E = -110; E <= 110; ++E) {
        const double T = std::pow(10.0, E);
        for (int K = 0; K < 6; ++K) XS.push_back((K % 2 ? -1.0 : 1.0) * U(G) * T);
        XS.push_back(T);
        XS.push_back(std::nextafter(T, 0.0));
        XS.push_back(9.9995 * T);
        XS.push_back(9.995 * T);
        const double MID4 = (M(G) + 0.5) * std::pow(10.0, E - 3);
        const double MID3 = (M(G) / 10 + 0.5) * std::pow(10.0, E - 2);
        for (double X : {MID4, MID3}) {
            XS.push_back(X);
            XS.push_back(std::nextafter(X, 0.0));
            XS.push_back(std::nextafter(X, 1e308));
        }
    }
    std::vector<DESC> ES;
    for (const DESC& D : DESCS())
        if (D.T == 'E') ES.push_back(D);
    EXPECT_EQ(COMPARE(XS, ES), 0);
}

TEST(Editing, IntegersAsBefore)
{
    for (long long V : {0LL, 1LL, -1LL, 7LL, -42LL, 999LL, -1000LL, 123456789LL,
                        std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min()})
        for (int W : {1, 2, 3, 5, 12, 20, 25}) {
            char B[64];
            REFI(B, W, V);
            char F[16];
            std::snprintf(F, sizeof F, "(I%d)", W);
            EXPECT_EQ(common::FMTSTR(common::FMTSPEC::runtime(F), common::FLIST().i(V)), std::string(B, W) + "\n") << V << " I" << W;
        }
}

}  // namespace
