// format.cpp: the format-specification interpreter (parse, output editing, input
// editing) and the list-directed reader.  Nothing here touches a channel: the
// channel wrappers live in format_io.cpp, so this file links on its own.
//
// A specification is parsed into a flat list of items in which every group's
// parentheses point at each other.  A walker steps through the items the way a
// Fortran format controller does: group repeat counts, item repeat counts, and at
// the closing parenthesis of the format specification either the end of the statement or,
// when values remain, a new record and reversion to the last top-level group.
// Output and input drive the same walker and differ only in what they do with an
// item.
#include "common/format.h"

#include <bit>
#include <cassert>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <cstdint>

#include "common/format_core.h"
#include "common/format_parse.h"

namespace common {

// ---------------------------------------------------------------------------
// Lists of values and of targets

bool FLIST::grow(int NEED)
{
    if (NEED > CAP) return false;
    int M = 2 * HAVE;
    if (M < NEED) M = NEED;
    if (M > CAP) M = CAP;
    FVAL* W = new FVAL[M];
    std::memcpy(static_cast<void*>(W), V, sizeof(FVAL) * N);
    if (V != BUF) delete[] V;
    V = W;
    HAVE = M;
    return true;
}

FLIST& FLIST::i(long long X)
{
    assert(N < CAP);
    if (room(N + 1)) V[N++] = FVAL{'I', X, 0.0, nullptr, 0};
    return *this;
}

FLIST& FLIST::r(double X)
{
    assert(N < CAP);
    if (room(N + 1)) V[N++] = FVAL{'R', 0, X, nullptr, 0};
    return *this;
}

FLIST& FLIST::a(const char* S, int L)
{
    assert(N < CAP);
    if (room(N + 1)) V[N++] = FVAL{'A', 0, 0.0, S, L};
    return *this;
}

FLIST& FLIST::reals(const double* P, int COUNT)
{
    assert(COUNT <= CAP - N);
    const int M = COUNT < CAP - N ? COUNT : CAP - N;
    room(N + M);
    // Only the kind and the real, all that the editing of a real reads (the other
    // members stay as uninitialised as the unused slots).
    for (int K = 0; K < M; ++K) {
        V[N + K].K = 'R';
        V[N + K].R = P[K];
    }
    N += M;
    return *this;
}

FLIST& FLIST::a(const char* S) { return a(S, S ? (int)std::strlen(S) : 0); }

static RLIST& RADD(RLIST& L, char K, void* P, int LEN)
{
    assert(L.N < RLIST::CAP);
    if (L.N < RLIST::CAP) { L.V[L.N].K = K; L.V[L.N].P = P; L.V[L.N].L = LEN; ++L.N; }
    return L;
}

RLIST& RLIST::h(short& X) { return RADD(*this, 'h', &X, 0); }
RLIST& RLIST::i(int& X) { return RADD(*this, 'i', &X, 0); }
RLIST& RLIST::f(float& X) { return RADD(*this, 'f', &X, 0); }
RLIST& RLIST::d(double& X) { return RADD(*this, 'd', &X, 0); }
RLIST& RLIST::a(char* S, int L) { return RADD(*this, 'a', S, L); }

namespace {

// ---------------------------------------------------------------------------
// Parsing

using fmtparse::FITEM;
using fmtparse::MAXIT;
using fmtparse::MAXW;
using fmtparse::FPARSED;
using fmtparse::ISDIG;
using fmtparse::PARSE;

// ---------------------------------------------------------------------------
// The format controller

enum { STEPITEM, STEPREVERT, STEPEND };

struct WALK {
    const FPARSED& P;
    int I = 1;          // the next item
    int LEFT = 0;       // repetitions of the current data item or '/' still to give
    int CNT[MAXIT];     // passes left of each group, at the index of its '('
    bool USED = false;  // a data item was reached since the start or the last reversion
    explicit WALK(const FPARSED& PP) : P(PP) {}

    // The next item to process.  MORE: values (or targets) remain.  At the closing
    // parenthesis of the format specification: STEPREVERT when values remain (the caller
    // ends the record), else STEPEND.  A reversion that would take no value ends the
    // statement too: a specification without data items cannot use up a list.
    int NEXT(bool MORE, const FITEM*& OUT)
    {
        for (;;) {
            const FITEM& X = P.IT[I];
            switch (X.T) {
            case '(':
                CNT[I] = X.R;
                ++I;
                continue;
            case ')':
                if (X.M == 0) {
                    if (MORE && USED) {
                        USED = false;
                        I = P.REVERT;
                        return STEPREVERT;
                    }
                    assert(!MORE && "values left over by a specification without data items");
                    return STEPEND;
                }
                if (--CNT[X.M] > 0) I = X.M + 1;
                else ++I;
                continue;
            case 'A': case 'I': case 'F': case 'E': case '/':
                if (X.T != '/') USED = true;
                if (LEFT == 0) LEFT = X.R;
                OUT = &X;
                if (--LEFT == 0) ++I;
                return STEPITEM;
            default:
                OUT = &X;
                ++I;
                return STEPITEM;
            }
        }
    }
};

// ---------------------------------------------------------------------------
// Output editing.  Each routine fills exactly W characters of OUT.

void STARS(char* OUT, int W) { std::memset(OUT, '*', W); }

void RIGHT(char* OUT, int W, const char* S, int N)
{
    if (N > W) { STARS(OUT, W); return; }
    std::memset(OUT, ' ', W - N);
    std::memcpy(OUT + W - N, S, N);
}

void EDITI(char* OUT, int W, long long V)
{
    char B[32];
    const int N = (int)(std::to_chars(B, B + sizeof B, V).ptr - B);
    RIGHT(OUT, W, B, N);
}

// NaN and infinities as gfortran writes them: "NaN", "Infinity" or "Inf".
bool EDITSPECIAL(char* OUT, int W, double X)
{
    if (std::isnan(X)) {
        RIGHT(OUT, W, "NaN", 3);
        return true;
    }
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

// Powers of ten exact in a double (10**22 is the last).
constexpr double P10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Powers of ten as integers, 10**0 .. 10**19.
constexpr unsigned long long U10[20] = {
    1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL,
    100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL,
    10000000000000ULL, 100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL,
    100000000000000000ULL, 1000000000000000000ULL, 10000000000000000000ULL};

// The two digits of 0..99, one pair after the other.
constexpr char DIG2[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The four characters of the exponents E-99 .. E+99, one after the other.
struct EXPTABLE {
    char C[4 * 199];
    constexpr EXPTABLE() : C()
    {
        for (int E = -99; E <= 99; ++E) {
            const int A = E < 0 ? -E : E;
            C[4 * (E + 99)] = 'E';
            C[4 * (E + 99) + 1] = E < 0 ? '-' : '+';
            C[4 * (E + 99) + 2] = (char)('0' + A / 10);
            C[4 * (E + 99) + 3] = (char)('0' + A % 10);
        }
    }
};
constexpr EXPTABLE EXPT;
constexpr const char* EXP2 = EXPT.C;

// The editors of numbers write their W characters at OUT and may write over the
// SLACK characters after them (the record buffer always has that room after a
// field, and what lies there is written later or never sent), so that the blanks
// in front of a number are laid in blocks rather than counted out.
constexpr int SLACK = 16;

// N blanks at OUT, in blocks of 16 (the last block may reach into the number,
// which is written after them, or into the slack).
inline void BLANKS(char* OUT, int N)
{
    // The first block always (N is mostly 0 or 1): no test before it.
    std::memcpy(OUT, "                ", 16);
    for (int J = 16; J < N; J += 16) std::memcpy(OUT + J, "                ", 16);
}

// The number of decimal digits of Q >= 1.
inline int NDIGITS(unsigned long long Q)
{
    const int T = ((64 - std::countl_zero(Q)) * 1233) >> 12;  // about log10 of Q's bits
    return T + 1 - (Q < U10[T] ? 1 : 0);
}

// The last N decimal digits of Q (leading zeros included), written backward so
// that they end where P points; P is left at the first of them.  Returns Q / 10**N.
inline unsigned long long PUTDIGITS(char*& P, unsigned long long Q, int N)
{
    for (; N >= 2; N -= 2) {
        P -= 2;
        std::memcpy(P, DIG2 + 2 * (Q % 100), 2);
        Q /= 100;
    }
    if (N == 1) {
        *--P = (char)('0' + Q % 10);
        Q /= 10;
    }
    return Q;
}

// The last N decimal digits of Q < 2**32, as PUTDIGITS writes them, in 32-bit
// arithmetic (cheaper divisions by the constants), N <= 9: an odd count's last digit
// alone, then the pairs, without a loop.
[[gnu::always_inline]] inline unsigned PUTDIGITS32(char*& P, unsigned Q, int N)
{
    if (N & 1) {
        *--P = (char)('0' + Q % 10);
        Q /= 10;
    }
    switch (N >> 1) {
    case 4: P -= 2; std::memcpy(P, DIG2 + 2 * (Q % 100), 2); Q /= 100; [[fallthrough]];
    case 3: P -= 2; std::memcpy(P, DIG2 + 2 * (Q % 100), 2); Q /= 100; [[fallthrough]];
    case 2: P -= 2; std::memcpy(P, DIG2 + 2 * (Q % 100), 2); Q /= 100; [[fallthrough]];
    case 1: P -= 2; std::memcpy(P, DIG2 + 2 * (Q % 100), 2); Q /= 100; [[fallthrough]];
    default: break;
    }
    return Q;
}

// AX times 10**E rounded to the nearest integer, Q, and the scaled value Y, when
// that rounding is certain; false when it is not (the caller then takes the digits from to_chars).  The
// scaling is one or two correctly rounded multiplications or divisions by exact
// powers of ten, so the scaled value Y differs from the exact product by less than
// Y * 2**-51; the integer nearest to the exact product is the one nearest to Y
// whenever Y's fraction is farther than that from one half (an exact tie, which
// rounds to even, always falls back).  Double arithmetic only, so that the result
// is the same on every machine and under valgrind.
inline bool SCALEDINT(double AX, int E, double LIMIT, unsigned long long& Q, double& Y)
{
    if (!(AX >= 1e-270 && AX <= 1e270) || E < -44 || E > 44) return false;
    Y = AX;
    if (E > 22) { Y *= P10[22]; E -= 22; }
    else if (E < -22) { Y /= P10[22]; E += 22; }
    Y = E >= 0 ? Y * P10[E] : Y / P10[-E];
    if (!(Y < LIMIT)) return false;
    const double F = (double)(long long)Y;  // floor: 0 <= Y < 2**52
    const double FR = Y - F;                // exact
    if (std::fabs(FR - 0.5) <= Y * 0x1p-50) return false;
    Q = (unsigned long long)(long long)F + (FR > 0.5 ? 1 : 0);
    return true;
}

// Fw.d with scale factor K: the value times 10**K, rounded to D decimals (the
// rounding of the exact binary value, ties to even, as the C library and gfortran
// do).  The digits come from printing the value itself with D+K decimals and moving
// the point, so that the scaling adds no rounding of its own.  A negative value,
// and a negative zero, print their sign even when the rounded digits are all 0.
// The 0 before the point is written when the field has room for it.
void EDITF(char* OUT, int W, int D, int K, double X)
{
    if (!std::isfinite(X)) {
        EDITSPECIAL(OUT, W, X);
        return;
    }
    bool NEG = std::signbit(X);
    double AX = std::fabs(X);
    int DD = D + K;
    if (DD < 0) {  // a scale factor beyond the decimals: scale in binary
        AX *= std::pow(10.0, K);
        DD = D;
        K = 0;
    }
    unsigned long long QI;
    double Y;
    if (AX == 0.0 || SCALEDINT(AX, DD, 0x1p52, QI, Y)) {
        // The integer QI nearest to AX * 10**DD is certain: the value times 10**K is
        // QI / 10**D, so its last D digits (leading zeros included) are the decimals
        // and those before them the integer part.
        if (AX == 0.0) QI = 0;
        const int L = QI == 0 ? 0 : NDIGITS(QI);
        const int NINT = L > D ? L - D : 0;
        int LEN = (NEG ? 1 : 0) + NINT + 1 + D;
        const bool ZERO = NINT == 0 && LEN + 1 <= W;
        if (NINT == 0 && D == 0 && !ZERO) { STARS(OUT, W); return; }  // "." alone
        if (ZERO) ++LEN;
        if (LEN > W) { STARS(OUT, W); return; }
        BLANKS(OUT, W - LEN);
        char* P = OUT + W;
        if (QI < 1000000000 && D <= 9) {
            // At most nine digits (the tables' T, p and molal mass): in 32 bits.
            const unsigned R = PUTDIGITS32(P, (unsigned)QI, D);
            *--P = '.';
            PUTDIGITS32(P, R, NINT);
        } else {
            QI = PUTDIGITS(P, QI, D);
            *--P = '.';
            PUTDIGITS(P, QI, NINT);
        }
        if (ZERO) *--P = '0';
        if (NEG) *--P = '-';
        return;
    }
    // Otherwise the digits of the exact binary value correctly rounded to DD
    // decimals from to_chars (which rounds exactly as the C library's %.*f does,
    // without its locale and parsing), without the point, and the position of the
    // point among them.
    char G[1200];  // 309 digits before the point, up to MAXW + MAXK after it
    int NG = 0;
    int PT = -1;
    {
        char B[1200];
        const char* BE = std::to_chars(B, B + sizeof B, AX, std::chars_format::fixed, DD).ptr;
        for (const char* C = B; C < BE; ++C) {
            if (*C == '.') PT = NG;
            else G[NG++] = *C;
        }
        if (PT < 0) PT = NG;
    }
    PT += K;
    // Leading zeros when the point moves in front of the digits.
    int LEAD = PT < 0 ? -PT : 0;
    if (LEAD > 0) {
        std::memmove(G + LEAD, G, NG);
        std::memset(G, '0', LEAD);
        NG += LEAD;
        PT = 0;
    }
    // The integer part without leading zeros.
    int FIRST = 0;
    while (FIRST < PT && G[FIRST] == '0') ++FIRST;
    int NINT = PT - FIRST;
    int NFR = NG - PT;
    assert(NFR == D);
    int LEN = (NEG ? 1 : 0) + NINT + 1 + NFR;
    bool ZERO = NINT == 0 && LEN + 1 <= W;
    if (NINT == 0 && NFR == 0 && !ZERO) { STARS(OUT, W); return; }  // "." alone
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

// SIG <= 12 significant digits of AX (positive, finite), correctly rounded, as the
// integer Q, and the decimal exponent E10 of the first of them (AX is about
// d.ddd * 10**E10), when the rounding is certain: Q is the integer nearest to
// AX * 10**(SIG-1-E10), which lies in [10**(SIG-1), 10**SIG) for the right E10; a
// rounding up to 10**SIG is the carry into a new first digit (9.9996 to four
// digits is 1.000E+01), as to_chars has it.
//
// The scaling is as in SCALEDINT, by steps of the exact 10**22 and one last exact
// power, at most four correctly rounded operations for a scale of at most 88, so
// that the scaled value Y differs from the exact product by less than 4.01 * 2**-53
// of it; within TOL = Y * 2**-50 of a decision (a half, or a power of ten) the
// rounding is not certain and false sends the caller to to_chars.
[[gnu::always_inline]] inline bool EDIGITS(double AX, int SIG, unsigned long long& QOUT, int& E10)
{
    if (!(AX >= 1e-270 && AX <= 1e270)) return false;
    // floor(log2 AX) from the exponent bits, and the estimate floor(that * log10 2), in
    // integers: 78913 / 2**18 gives the same floor as the double 0.30102999566398120
    // for every exponent from -1100 to 1100 (all were compared).
    const int E2M1 = (int)(std::bit_cast<std::uint64_t>(AX) >> 52) - 1023;
    int E = (E2M1 * 78913) >> 18;
    const double LO = P10[SIG - 1], HI = P10[SIG];
    for (int TRY = 0; TRY < 3; ++TRY) {
        int S = SIG - 1 - E;
        if (S < -88 || S > 88) return false;
        double Y = AX;
        for (; S > 22; S -= 22) Y *= P10[22];
        for (; S < -22; S += 22) Y /= P10[22];
        Y = S >= 0 ? Y * P10[S] : Y / P10[-S];
        // Which side of a power of ten the exact product lies must be certain.
        const double TOL = Y * 0x1p-50;
        if (Y - LO <= TOL) {
            if (LO - Y > TOL) { --E; continue; }
            return false;
        }
        if (HI - Y <= TOL) {
            if (Y - HI > TOL) { ++E; continue; }
            return false;
        }
        // LO < Y < HI <= 10**12: the floor fits in a long long.
        const double F = (double)(long long)Y;
        const double FR = Y - F;  // exact
        if (std::fabs(FR - 0.5) <= TOL) return false;
        unsigned long long Q = (unsigned long long)(long long)F + (FR > 0.5 ? 1 : 0);
        if (Q == (unsigned long long)HI) { Q = (unsigned long long)LO; ++E; }
        QOUT = Q;
        E10 = E;
        return true;
    }
    return false;
}

// The 4 characters of an exponent of magnitude AE <= 999 at P: E+nn up to 99, +nnn
// (the E dropped) beyond.
inline void PUTEXP(char* P, char SGN, int AE)
{
    if (AE <= 99) {
        P[0] = 'E';
        P[1] = SGN;
        std::memcpy(P + 2, DIG2 + 2 * AE, 2);
    } else {
        P[0] = SGN;
        P[1] = (char)('0' + AE / 100);
        std::memcpy(P + 2, DIG2 + 2 * (AE % 100), 2);
    }
}

// Ew.d with scale factor K.  K = 0: 0.ddddE+nn (the 0 when the field has room);
// 0 < K < D+2: K digits before the point and D-K+1 after it; -D < K < 0: -K zeros
// after the point, then D+K digits.  The exponent is E+nn up to 99, +nnn (the E
// dropped) up to 999; beyond that, and for another K, the field is asterisks.
void EDITEALL(char* OUT, int W, int D, int K, double X);


// Ew.d: the common case first, a positive scale factor (K digits before the point,
// D-K+1 after it) and at most 9 significant digits of which the short cut is
// certain, in a small frame; everything else (zeros, special values, K <= 0, the
// digits from to_chars, a field too narrow) is left to EDITEALL.
void EDITE(char* OUT, int W, int D, int K, double X)
{
    const int SIG = D + 1;
    unsigned long long Q;
    int E10;
    if (K > 0 && K <= SIG && SIG <= 9 && EDIGITS(std::fabs(X), SIG, Q, E10)) {
        const bool NEG = std::signbit(X);
        const int LEN = (NEG ? 1 : 0) + SIG + 5;  // K digits, the point, SIG-K digits, the exponent
        if (LEN <= W) {
            const int EXP = E10 + 1 - K;  // |E10| <= 270: the exponent fits in three digits
            BLANKS(OUT, W - LEN);
            char* P = OUT + W - 4;
            if (EXP >= -99 && EXP <= 99) std::memcpy(P, EXP2 + 4 * (EXP + 99), 4);
            else PUTEXP(P, EXP < 0 ? '-' : '+', EXP < 0 ? -EXP : EXP);
            if (SIG == 4 && K == 1) {
                // 1PEw.3, the rows of the tables: d.ddd from the two pairs of Q,
                // the first pair split by the point.
                const unsigned HI2 = (unsigned)Q / 100, LO2 = (unsigned)Q - HI2 * 100;
                P -= 5;
                P[0] = DIG2[2 * HI2];
                P[1] = '.';
                P[2] = DIG2[2 * HI2 + 1];
                std::memcpy(P + 3, DIG2 + 2 * LO2, 2);
            } else {
                const unsigned R = PUTDIGITS32(P, (unsigned)Q, SIG - K);
                *--P = '.';
                if (K == 1) *--P = (char)('0' + R);  // 1P: the first digit alone before the point
                else PUTDIGITS32(P, R, K);
            }
            if (NEG) *--P = '-';
            return;
        }
    }
    EDITEALL(OUT, W, D, K, X);
}

// Ew.d in every case.
[[gnu::noinline]] void EDITEALL(char* OUT, int W, int D, int K, double X)
{
    if (!std::isfinite(X)) {
        EDITSPECIAL(OUT, W, X);
        return;
    }
    if (K <= -D || K > D + 1) { STARS(OUT, W); return; }
    bool NEG = std::signbit(X);
    double AX = std::fabs(X);
    int SIG = K > 0 ? D + 1 : D + K;
    // The SIG digits: those of Q (a zero is SIG zeros) or, when the short cut is not
    // certain of them, of the exact value in G.
    unsigned long long Q = 0;
    bool INQ = true;
    char G[300];
    int EXP = 0;
    if (AX == 0.0) {
    } else if (SIG <= 12 && EDIGITS(AX, SIG, Q, EXP)) {
        EXP = EXP + 1 - K;
    } else {
        INQ = false;
        // SIG significant digits of the exact value, correctly rounded: d.ddde+xx.
        char B[320];
        const char* BE = std::to_chars(B, B + sizeof B, AX, std::chars_format::scientific, SIG - 1).ptr;
        int NG = 0;
        const char* C = B;
        for (; C < BE && *C != 'e'; ++C)
            if (*C != '.') G[NG++] = *C;
        assert(NG == SIG && C < BE && *C == 'e');
        // The exponent: its sign, then at least two digits.
        ++C;
        const bool ENEG = C < BE && *C == '-';
        if (C < BE && (*C == '-' || *C == '+')) ++C;
        int E10 = 0;
        for (; C < BE; ++C) E10 = E10 * 10 + (*C - '0');
        EXP = (ENEG ? -E10 : E10) + 1 - K;
    }
    int AE = EXP < 0 ? -EXP : EXP;
    if (AE > 999) { STARS(OUT, W); return; }
    const char SGN = EXP < 0 ? '-' : '+';
    int NBEFORE = K > 0 ? K : 0;
    int NAFTER = K > 0 ? SIG - NBEFORE : D;
    int LEN = (NEG ? 1 : 0) + NBEFORE + 1 + NAFTER + 4;
    bool ZERO = K <= 0 && LEN + 1 <= W;
    if (ZERO) ++LEN;
    if (LEN > W) { STARS(OUT, W); return; }
    if (INQ) {
        // Backward from the exponent.
        BLANKS(OUT, W - LEN);
        char* P = OUT + W - 4;
        PUTEXP(P, SGN, AE);
        Q = PUTDIGITS(P, Q, SIG - NBEFORE);
        for (int J = 0; J < -K; ++J) *--P = '0';
        *--P = '.';
        PUTDIGITS(P, Q, NBEFORE);
        if (ZERO) *--P = '0';
        if (NEG) *--P = '-';
        return;
    }
    char* P = OUT;
    std::memset(P, ' ', W - LEN);
    P += W - LEN;
    if (NEG) *P++ = '-';
    if (ZERO) *P++ = '0';
    std::memcpy(P, G, NBEFORE);
    P += NBEFORE;
    *P++ = '.';
    if (K < 0) {
        std::memset(P, '0', -K);
        P += -K;
    }
    std::memcpy(P, G + NBEFORE, SIG - NBEFORE);
    P += SIG - NBEFORE;
    PUTEXP(P, SGN, AE);
}

// The current output record: characters are collected and handed to the sink in
// pieces; the blanks of an nX are held back until something follows them in the
// same record, so a record never ends in the blanks of an X.
struct OREC {
    static constexpr int CAP = 1024;
    FSINK& OUT;
    char B[CAP + SLACK];  // the record's characters in B[0..N); the slack after CAP
    int N = 0;
    int PEND = 0;
    explicit OREC(FSINK& O) : OUT(O) {}
    void FLUSH()
    {
        if (N > 0) OUT.PUT(B, N);
        N = 0;
    }
    // The held-back blanks.
    void BLANKSOUT()
    {
        while (PEND > 0) {
            if (N == CAP) FLUSH();
            const int K = PEND < CAP - N ? PEND : CAP - N;
            std::memset(B + N, ' ', K);
            N += K;
            PEND -= K;
        }
    }
    // The held-back blanks, then L characters of S (L may be 0: the blanks still
    // come out, as something follows them).  The buffer goes to the sink when it is
    // full and more is to come.
    void PUT(const char* S, int L)
    {
        if (PEND > 0) BLANKSOUT();
        while (L > 0) {
            if (N == CAP) FLUSH();
            const int K = L < CAP - N ? L : CAP - N;
            std::memcpy(B + N, S, K);
            N += K;
            S += K;
            L -= K;
        }
    }
    // The held-back blanks, then room for a field of W <= CAP characters, edited in
    // place (with SLACK more characters after it that it may write over).
    char* ROOM(int W)
    {
        if (PEND > 0 || CAP - N < W) MAKEROOM(W);
        char* P = B + N;
        N += W;
        return P;
    }
    void MAKEROOM(int W)
    {
        BLANKSOUT();
        if (CAP - N < W) FLUSH();
    }
    void END()
    {
        FLUSH();
        PEND = 0;
        OUT.END();
    }
};

// A field of any width, edited in place in the record.
void EDITVALUE(OREC& R, const FITEM& X, const FVAL& V, int K)
{
    const int W = X.W;
    switch (X.T) {
    case 'A':
        if (V.K != 'A') {
            assert(!"A edit of a number");
            const int WS = W ? W : 1;
            STARS(R.ROOM(WS), WS);
            return;
        }
        if (W == 0) {  // the value's full declared length
            R.PUT(V.S ? V.S : "", V.S ? V.L : 0);
            return;
        }
        // The value padded on the right with blanks, or cut to W.
        {
            char* F = R.ROOM(W);
            for (int J = 0; J < W; ++J) F[J] = (V.S && J < V.L) ? V.S[J] : ' ';
        }
        return;
    case 'I':
        if (V.K != 'I') {
            assert(!"I edit of a real or characters");
            STARS(R.ROOM(W), W);
            return;
        }
        EDITI(R.ROOM(W), W, V.I);
        return;
    case 'F':
    case 'E': {
        double XV;
        if (V.K == 'R') XV = V.R;
        else if (V.K == 'I') {
            assert(!"F or E edit of an integer");
            XV = (double)V.I;
        } else {
            assert(!"F or E edit of characters");
            STARS(R.ROOM(W), W);
            return;
        }
        if (X.T == 'F') EDITF(R.ROOM(W), W, X.D, K, XV);
        else EDITE(R.ROOM(W), W, X.D, K, XV);
        return;
    }
    default:
        return;
    }
}

// Literal text: two apostrophes stand for one.
void LITERAL(OREC& R, const char* FMT, const FITEM& X)
{
    // Runs up to and including an apostrophe; its partner is skipped.  An empty
    // literal puts nothing, so blanks held back before it stay held back.
    int J = X.W;
    while (J < X.D) {
        int E = J;
        while (E < X.D && FMT[E] != '\'') ++E;
        if (E < X.D) {  // a doubled apostrophe: one of them is written
            R.PUT(FMT + J, E + 1 - J);
            J = E + 2;
        } else {
            R.PUT(FMT + J, E - J);
            J = E;
        }
    }
}

struct STRSINK : FSINK {
    std::string S;
    void PUT(const char* P, int N) override { S.append(P, N); }
    void END() override { S.push_back('\n'); }
};

}  // namespace

// The last specifications written on a program's channels, parsed: a program writes
// the same few many times running (the rows of a table, on the console and in its
// file), and a text compared is cheaper than its parse.  BUSY while in use, so that
// a write made from within a write (none is made now) parses its own.
struct FMTMEMO {
    static constexpr int MAXTEXT = 1024;
    static constexpr int SLOTS = 4;
    struct SLOT {
        char TEXT[MAXTEXT];
        int LEN = -1;  // -1: nothing kept
        FPARSED P;
    };
    SLOT S[SLOTS];
    int NEXT = 0;  // the slot to fill next (the oldest)
    bool BUSY = false;
};

FMTMEMO* NEWFMTMEMO() { return new FMTMEMO; }
void DELFMTMEMO(FMTMEMO* M) { delete M; }

void FMTOUT(const char* FMT, const FVAL* V, int N, FSINK& OUT, FMTMEMO* MEMO)
{
    FPARSED LOCAL;
    FPARSED* PP = &LOCAL;
    int FAULT;
    const int LEN = FMT ? (int)std::strlen(FMT) : -1;
    const bool KEEP = MEMO && !MEMO->BUSY && LEN >= 0 && LEN < FMTMEMO::MAXTEXT;
    if (KEEP) {
        int K = 0;
        while (K < FMTMEMO::SLOTS &&
               !(MEMO->S[K].LEN == LEN && std::memcmp(MEMO->S[K].TEXT, FMT, LEN) == 0))
            ++K;
        if (K < FMTMEMO::SLOTS) {
            PP = &MEMO->S[K].P;
            PP->FMT = FMT;
            FAULT = 0;
        } else {
            FMTMEMO::SLOT& T = MEMO->S[MEMO->NEXT];
            MEMO->NEXT = (MEMO->NEXT + 1) % FMTMEMO::SLOTS;
            PP = &T.P;
            T.LEN = -1;
            FAULT = PARSE(FMT, *PP);
            if (FAULT == 0) {
                std::memcpy(T.TEXT, FMT, LEN);
                T.LEN = LEN;
            }
        }
    } else {
        FAULT = PARSE(FMT, *PP);
    }
    struct RELEASE {
        FMTMEMO* M;
        ~RELEASE() { if (M) M->BUSY = false; }
    } HOLD{PP == &LOCAL ? nullptr : MEMO};
    if (HOLD.M) HOLD.M->BUSY = true;
    const FPARSED& P = *PP;
    OREC R(OUT);
    if (FAULT != 0) {
        // A malformed specification is a fault of the program (the tests parse
        // every one it holds); its text is written so that nothing is lost silently.
        assert(!"malformed format specification");
        if (FMT) R.PUT(FMT, (int)std::strlen(FMT));
        R.END();
        return;
    }
    WALK W(P);
    int VI = 0;
    int K = 0;           // scale factor: 0 at the start of every statement
    bool DOLLAR = false;
    for (;;) {
        const FITEM* X = nullptr;
        int STEP = W.NEXT(VI < N, X);
        if (STEP == STEPEND) break;
        if (STEP == STEPREVERT) { R.END(); continue; }
        bool STOP = false;
        switch (X->T) {
        case '\'': LITERAL(R, FMT, *X); break;
        case 'P': K = X->W; break;
        case 'X': R.PEND += X->W; break;
        case '/': R.END(); break;
        case '$': DOLLAR = true; break;
        default:
            if (VI >= N) { STOP = true; break; }  // rule 1: no value for this item
            EDITVALUE(R, *X, V[VI], K);
            ++VI;
            break;
        }
        if (STOP) break;
    }
    if (DOLLAR) {
        R.FLUSH();  // the record stays open: the cursor waits behind a prompt
    } else {
        R.END();
    }
}

std::string FMTSTR(FMTSPEC FMT, const FLIST& L)
{
    STRSINK S;
    FMTOUT(FMT.S, L.V, L.N, S);
    return S.S;
}

std::string FMTSTR(FMTSPEC FMT)
{
    STRSINK S;
    FMTOUT(FMT.S, nullptr, 0, S);
    return S.S;
}

// ---------------------------------------------------------------------------
// Input

namespace {

// The text of a number as strtod and strtof take it: sign, integer digits, 'E',
// exponent, with no decimal point (so that no locale can interfere).
struct NUMTEXT {
    char S[360];
};

// T becomes "-" when NEG, the NM digits M, 'E' and the exponent E10 (what
// "%s%sE%ld" prints, without the C library's format parsing: a species file
// has thousands of numbers).
void SETNUM(NUMTEXT& T, bool NEG, const char* M, int NM, long E10)
{
    char* P = T.S;
    if (NEG) *P++ = '-';
    std::memcpy(P, M, (size_t)NM);
    P += NM;
    *P++ = 'E';
    P = std::to_chars(P, T.S + sizeof T.S - 1, E10).ptr;
    *P = 0;
}

// A numeric field of Fw.d or Ew.d: blanks count as nothing; an optional sign,
// digits with at most one decimal point, then an optional exponent, written
// E/D/Q with an optional sign, or a sign alone (1.5+3).  Without a typed point the
// last D digits are the decimals.  A field of blanks, or a sign or point alone, is
// zero.  false when the field is not a number.
bool REALFIELD(const char* F, int W, int D, NUMTEXT& T)
{
    char C[MAXW + 1];
    int N = 0;
    for (int J = 0; J < W; ++J) {
        if (F[J] == '\0') return false;  // no part of a number (it would end the text early)
        if (F[J] != ' ') C[N++] = F[J];
    }
    C[N] = 0;
    int I = 0;
    bool NEG = false;
    if (C[I] == '+' || C[I] == '-') NEG = (C[I++] == '-');
    char M[MAXW + 1];
    int NM = 0;
    int FRAC = 0;
    bool POINT = false;
    for (;; ++I) {
        if (ISDIG(C[I])) {
            M[NM++] = C[I];
            if (POINT) ++FRAC;
        } else if (C[I] == '.' && !POINT) {
            POINT = true;
        } else {
            break;
        }
    }
    long EXP = 0;
    bool HASEXP = false;
    char L = (C[I] >= 'a' && C[I] <= 'z') ? (char)(C[I] - 'a' + 'A') : C[I];  // as toupper in the C locale
    if (L == 'E' || L == 'D' || L == 'Q' || L == '+' || L == '-') {
        HASEXP = true;
        if (L != '+' && L != '-') ++I;
        bool ENEG = false;
        if (C[I] == '+' || C[I] == '-') ENEG = (C[I++] == '-');
        if (!ISDIG(C[I])) return false;
        while (ISDIG(C[I])) {
            if (EXP < 100000) EXP = EXP * 10 + (C[I] - '0');
            ++I;
        }
        if (ENEG) EXP = -EXP;
    }
    if (C[I] != 0) return false;
    if (NM == 0 && HASEXP) return false;
    long E10 = EXP - (POINT ? FRAC : D);
    if (NM == 0) { M[NM++] = '0'; E10 = 0; }
    M[NM] = 0;
    SETNUM(T, NEG, M, NM, E10);
    return true;
}

// An integer field of Iw: blanks count as nothing; an optional sign and digits.  A
// field of blanks is zero; a sign with no digit after it is not a number.
bool INTFIELD(const char* F, int W, long long& V)
{
    bool NEG = false;
    bool SIGN = false;    // a sign was read
    bool DIGITS = false;  // a digit was read
    long long X = 0;
    for (int J = 0; J < W; ++J) {
        char C = F[J];
        if (C == ' ') continue;
        if ((C == '+' || C == '-') && !SIGN && !DIGITS) {
            SIGN = true;
            NEG = (C == '-');
            continue;
        }
        if (!ISDIG(C)) return false;
        DIGITS = true;
        if (X > 1000000000000LL) return false;  // far beyond any target
        X = X * 10 + (C - '0');
    }
    if (SIGN && !DIGITS) return false;
    V = NEG ? -X : X;
    return true;
}

// Store a real in a float or double target: each gets the nearest value of its own
// precision to the decimal text (a float is never a rounded double).  A value too
// large for the target is a failure.
bool STOREREAL(const RVAL& T, const NUMTEXT& X)
{
    if (T.K == 'f') {
        float V = std::strtof(X.S, nullptr);
        if (std::isinf(V)) return false;
        *(float*)T.P = V;
        return true;
    }
    if (T.K == 'd') {
        double V = std::strtod(X.S, nullptr);
        if (std::isinf(V)) return false;
        *(double*)T.P = V;
        return true;
    }
    assert(!"a real read into an integer or character target");
    return false;
}

bool STOREINT(const RVAL& T, long long V, long long LO, long long HI)
{
    if (V < LO || V > HI) return false;
    if (T.K == 'h') { *(short*)T.P = (short)V; return true; }
    if (T.K == 'i') { *(int*)T.P = (int)V; return true; }
    assert(!"an integer read into a real or character target");
    if (T.K == 'f') { *(float*)T.P = (float)V; return true; }
    if (T.K == 'd') { *(double*)T.P = (double)V; return true; }
    return false;
}

// Characters of a field into a character target of length T.L.  A field at least
// as long as the target gives its rightmost characters; a shorter one is padded on
// the right with blanks (standard Fortran A input).
bool STORECHARS(const RVAL& T, const char* F, int W)
{
    if (T.K != 'a') {
        assert(!"characters read into a numeric target");
        return false;
    }
    char* D = (char*)T.P;
    if (W >= T.L) {
        std::memcpy(D, F + (W - T.L), T.L);
    } else {
        std::memcpy(D, F, W);
        std::memset(D + W, ' ', T.L - W);
    }
    return true;
}

}  // namespace

int READF(const LINESRC& SRC, FMTSPEC SPEC, const RLIST& L)
{
    const char* FMT = SPEC.S;
    FPARSED P;
    if (PARSE(FMT, P) != 0) {
        assert(!"malformed format specification");
        return RDERR;
    }
    std::string LINE;
    if (SRC(LINE) != RDOK) return RDEOF;
    int POS = 0;
    // The field at POS of width W, padded with blanks beyond the end of the line.
    char F[MAXW + 1];
    auto FIELD = [&](int W) -> const char* {
        for (int J = 0; J < W; ++J) {
            long Q = (long)POS + J;
            F[J] = Q < (long)LINE.size() ? LINE[Q] : ' ';
        }
        POS += W;
        return F;
    };
    WALK WK(P);
    int VI = 0;
    for (;;) {
        const FITEM* X = nullptr;
        int STEP = WK.NEXT(VI < L.N, X);
        if (STEP == STEPEND) break;
        if (STEP == STEPREVERT || X->T == '/') {
            // The next record; the end of the file inside a statement is a fault
            // of the data.
            if (SRC(LINE) != RDOK) return RDERR;
            POS = 0;
            continue;
        }
        if (X->T == 'X') {
            POS += X->W;
            continue;
        }
        if (X->T != 'A' && X->T != 'I' && X->T != 'F' && X->T != 'E') continue;
        if (VI >= L.N) break;  // no target for this item
        const RVAL& T = L.V[VI];
        if (X->T == 'A') {
            int W = X->W ? X->W : T.L;
            // A long character field is taken directly from the line.
            if (W > MAXW) {
                std::string B = LINE.size() > (size_t)POS ? LINE.substr(POS, W) : std::string();
                B.resize(W, ' ');
                POS += W;
                if (!STORECHARS(T, B.data(), W)) return RDERR;
            } else if (!STORECHARS(T, FIELD(W), W)) {
                return RDERR;
            }
        } else if (X->T == 'I') {
            long long V;
            if (!INTFIELD(FIELD(X->W), X->W, V)) return RDERR;
            long long LO = T.K == 'h' ? SHRT_MIN : INT_MIN;
            long long HI = T.K == 'h' ? SHRT_MAX : INT_MAX;
            if (!STOREINT(T, V, LO, HI)) return RDERR;
        } else {
            NUMTEXT NT;
            if (!REALFIELD(FIELD(X->W), X->W, X->D, NT)) return RDERR;
            if (!STOREREAL(T, NT)) return RDERR;
        }
        ++VI;
    }
    return RDOK;
}

namespace {

// One list-directed value: an optional sign, digits with at most one point (at
// least one digit), then an optional exponent written E/D with an optional sign,
// or a sign alone.  INTONLY: digits after the sign only.
bool LDNUMBER(const char* S, int N, bool& INTONLY, NUMTEXT& T)
{
    int I = 0;
    bool NEG = false;
    if (I < N && (S[I] == '+' || S[I] == '-')) NEG = (S[I++] == '-');
    char M[300];
    int NM = 0;
    int FRAC = 0;
    bool POINT = false;
    for (; I < N; ++I) {
        if (ISDIG(S[I])) {
            if (NM < 299) M[NM++] = S[I];
            else return false;
            if (POINT) ++FRAC;
        } else if (S[I] == '.' && !POINT) {
            POINT = true;
        } else {
            break;
        }
    }
    if (NM == 0) return false;
    INTONLY = !POINT;
    long EXP = 0;
    if (I < N) {
        INTONLY = false;
        char L = S[I];
        if (L == 'E' || L == 'e' || L == 'D' || L == 'd') ++I;
        else if (L != '+' && L != '-') return false;
        bool ENEG = false;
        if (I < N && (S[I] == '+' || S[I] == '-')) ENEG = (S[I++] == '-');
        if (I >= N) return false;
        for (; I < N; ++I) {
            if (!ISDIG(S[I])) return false;
            if (EXP < 100000) EXP = EXP * 10 + (S[I] - '0');
        }
        if (ENEG) EXP = -EXP;
    }
    M[NM] = 0;
    SETNUM(T, NEG, M, NM, EXP - FRAC);
    return true;
}

}  // namespace

int READLD(const LINESRC& SRC, const RLIST& L)
{
    std::string LINE;
    if (L.N == 0) return SRC(LINE) == RDOK ? RDOK : RDEOF;
    // Values are converted first and stored only when the whole list has been
    // read, so that a failed read leaves every target as it was.
    // Each value is kept converted (a number's text is not: 360 bytes a value made
    // a 64 KB frame).
    struct TMP {
        long long I = 0;
        double D = 0.0;
        float F = 0.0f;
        std::string A;
    };
    TMP V[RLIST::CAP];
    NUMTEXT NT;
    int VI = 0;
    while (VI < L.N) {
        if (SRC(LINE) != RDOK) return VI == 0 ? RDEOF : RDERR;
        const char* S = LINE.data();
        int N = (int)LINE.size();
        int P = 0;
        while (VI < L.N) {
            while (P < N && (S[P] == ' ' || S[P] == ',')) ++P;
            if (P >= N) break;
            int Q = P;
            while (Q < N && S[Q] != ' ' && S[Q] != ',') ++Q;
            const RVAL& T = L.V[VI];
            if (T.K == 'a') {
                V[VI].A.assign(S + P, Q - P);
            } else {
                bool INTONLY = false;
                if (!LDNUMBER(S + P, Q - P, INTONLY, NT)) return RDERR;
                if (T.K == 'h' || T.K == 'i') {
                    // An integer is written as one, and holds 16 bits.
                    if (!INTONLY) return RDERR;
                    errno = 0;
                    long long X = std::strtoll(S + P, nullptr, 10);
                    if (errno != 0 || X < SHRT_MIN || X > SHRT_MAX) return RDERR;
                    V[VI].I = X;
                } else {
                    // Overflow of the target's precision fails the read.
                    if (T.K == 'f' && std::isinf(V[VI].F = std::strtof(NT.S, nullptr))) return RDERR;
                    if (T.K == 'd' && std::isinf(V[VI].D = std::strtod(NT.S, nullptr))) return RDERR;
                }
            }
            ++VI;
            P = Q;
        }
    }
    for (int K = 0; K < L.N; ++K) {
        const RVAL& T = L.V[K];
        switch (T.K) {
        case 'h': *(short*)T.P = (short)V[K].I; break;
        case 'i': *(int*)T.P = (int)V[K].I; break;
        case 'f': *(float*)T.P = V[K].F; break;
        case 'd': *(double*)T.P = V[K].D; break;
        case 'a': {
            char* D = (char*)T.P;
            int NA = (int)V[K].A.size() < T.L ? (int)V[K].A.size() : T.L;
            std::memcpy(D, V[K].A.data(), NA);
            std::memset(D + NA, ' ', T.L - NA);
            break;
        }
        default: break;
        }
    }
    return RDOK;
}

int FMTCHECK(const char* FMT)
{
    FPARSED P;
    return PARSE(FMT, P);
}

}  // namespace common
