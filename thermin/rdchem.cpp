// rdchem.cpp: RDCHEM, the reader of CHEMKIN THERMO data, and THFORM, which tells the
// two forms apart.
//
// The THERMO section (alone, or inside a mechanism whose other sections are skipped):
//   THERMO (or THERMO ALL)
//   the common temperatures Tlow Tcommon Thigh (free form; optional after THERMO)
//   four lines per species, numbered 1-4 in column 80:
//     1  cols 1-18 name (first word), 19-24 date code, 25-44 four pairs (symbol A2,
//        count I3), 45 phase (G gas, S or L or C condensed), 46-55 Tlow, 56-65 Thigh,
//        66-73 Tcommon (blank: the common one), 74-78 a fifth pair;
//        '&' in column 80 instead of 1: the composition is on the next line, pairs
//        of symbol and count in free form, as many as there are;
//     2-4 fourteen coefficients, five per line in columns 1-15, 16-30, ... (E15.8):
//        a1..a7 of the upper interval Tcommon-Thigh, then a1..a7 of the lower one.
//   END
// With Cp/R = a1 + a2 T + a3 T^2 + a4 T^3 + a5 T^4, a6 and a7 the integration
// constants of H and S, a CHEMKIN interval is the NASA-Glenn interval with the
// exponents 0..4 and b1 = a6, b2 = a7.  The data carry no enthalpy of formation
// (it is the polynomial's H at 298.15 K) and no molal mass (summed from the atoms).
#include <cctype>
#include <cmath>
#include <istream>
#include <sstream>

#include "thermin/fields.h"
#include "thermin/thermin.h"

namespace thermin {

namespace {

std::string upper(std::string S)
{
    for (char& C : S) C = (char)std::toupper((unsigned char)C);
    return S;
}

std::string firstword(const std::string& L)
{
    std::istringstream S(L);
    std::string W;
    S >> W;
    return upper(W);
}

bool iscomment(const std::string& L) { return ISBLNK(L) || TRIM(L)[0] == '!'; }

bool isthermo(const std::string& L) { return firstword(L).rfind("THER", 0) == 0; }

bool isend(const std::string& L) { return firstword(L) == "END"; }

// A CHEMKIN interval from seven coefficients.
THINT interval(double TLO, double THI, const double* A)
{
    THINT I;
    I.TLO = TLO;
    I.THI = THI;
    I.NT = 5;
    for (int K = 0; K < 5; ++K) {
        I.E[K] = (double)K;
        I.A[K] = A[K];
    }
    I.B1 = A[5];
    I.B2 = A[6];
    return I;
}

}  // namespace

void RDCHEM(std::istream& IN, const std::string& FILE, THDATA& D)
{
    D.FILE = FILE;
    std::string L;
    int N = 0;
    bool FOUND = false;
    while (GETLN(IN, L, N))
        if (!iscomment(L) && isthermo(L)) {
            FOUND = true;
            break;
        }
    if (!FOUND) throw THFAIL{FILE + ": no THERMO section: not CHEMKIN thermodynamic data"};

    // The common temperatures, when the first line after THERMO is not an entry.
    bool HAVEDF = false;
    double TDEF[3] = {};
    bool PENDING = false;  // L holds a line not yet taken
    while (GETLN(IN, L, N)) {
        if (iscomment(L)) continue;
        const char C80 = COLS(L, 80, 80)[0];
        if (C80 == '1' || C80 == '&' || isend(L)) {
            PENDING = true;
            break;
        }
        std::istringstream S(L.substr(0, L.find('!')));
        std::string W[3];
        S >> W[0] >> W[1] >> W[2];
        for (int K = 0; K < 3; ++K)
            if (!NUMFLD(W[K], TDEF[K], false))
                LINERR(FILE, N, "the common temperatures Tlow Tcommon Thigh expected", L);
        HAVEDF = true;
        break;
    }

    auto need = [&](int NUM) {
        if (!GETLN(IN, L, N))
            throw THFAIL{FILE + ":" + std::to_string(N) + ": the file ends inside an entry (line " +
                         std::to_string(NUM) + " expected)"};
        if (COLS(L, 80, 80)[0] != (char)('0' + NUM))
            LINERR(FILE, N, "line " + std::to_string(NUM) + " of an entry, numbered in column 80", L);
    };

    for (;;) {
        if (!PENDING && !GETLN(IN, L, N)) break;
        PENDING = false;
        if (iscomment(L)) continue;
        if (isend(L)) break;
        const char C80 = COLS(L, 80, 80)[0];
        if (C80 != '1' && C80 != '&')
            LINERR(FILE, N, "line 1 of an entry, numbered 1 in column 80", L);
        THSPEC SP;
        SP.LINE = N;
        SP.FILE = FILE;
        if (L[0] == ' ') LINERR(FILE, N, "a species name in column 1 expected", L);
        {
            std::string H = COLS(L, 1, 18);
            SP.NAME = H.substr(0, H.find(' '));
        }
        SP.DATE = COLS(L, 19, 24);
        // The composition: fixed pairs, or the extended line.
        auto pair = [&](int C1) {
            std::string SYM = TRIM(COLS(L, C1, C1 + 1));
            double CNT;
            if (!NUMFLD(COLS(L, C1 + 2, C1 + 4), CNT, true))
                LINERR(FILE, N, "atom count in columns " + std::to_string(C1 + 2) + "-" +
                                    std::to_string(C1 + 4), L);
            if (SYM.empty() && CNT != 0.0) LINERR(FILE, N, "atom count without a symbol", L);
            if (!SYM.empty() && CNT != 0.0) SP.ATOMS.push_back({SYM, CNT});
        };
        if (C80 == '1') {
            for (int K = 0; K < 4; ++K) pair(25 + 5 * K);
            pair(74);
        }
        const char PH = (char)std::toupper((unsigned char)COLS(L, 45, 45)[0]);
        if (PH == 'G') SP.COND = false;
        else if (PH == 'S' || PH == 'L' || PH == 'C') SP.COND = true;
        else LINERR(FILE, N, "phase G, S, L or C in column 45", L);
        double TLO, THI, TCOM;
        if (!NUMFLD(COLS(L, 46, 55), TLO, false) || !NUMFLD(COLS(L, 56, 65), THI, false))
            LINERR(FILE, N, "Tlow and Thigh in columns 46-65", L);
        if (ISBLNK(COLS(L, 66, 73))) {
            if (!HAVEDF) LINERR(FILE, N, "Tcommon in columns 66-73 (no common temperatures given)", L);
            TCOM = TDEF[1];
        } else if (!NUMFLD(COLS(L, 66, 73), TCOM, false)) {
            LINERR(FILE, N, "Tcommon in columns 66-73", L);
        }
        if (!(TLO < TCOM && TCOM < THI)) LINERR(FILE, N, "Tlow < Tcommon < Thigh expected", L);
        if (C80 == '&') {
            if (!GETLN(IN, L, N))
                throw THFAIL{FILE + ":" + std::to_string(N) +
                             ": the file ends inside an entry (its composition expected)"};
            std::istringstream S(L);
            std::string SYM, CNT;
            while (S >> SYM) {
                double X;
                if (!(S >> CNT) || !NUMFLD(CNT, X, false))
                    LINERR(FILE, N, "pairs of atom symbol and count expected", L);
                if (X != 0.0) SP.ATOMS.push_back({SYM, X});
            }
        }
        double A[15] = {};
        for (int NUM = 2; NUM <= 4; ++NUM) {
            need(NUM);
            const int NC = NUM == 4 ? 4 : 5;
            for (int K = 0; K < NC; ++K)
                if (!NUMFLD(COLS(L, 1 + 15 * K, 15 + 15 * K), A[5 * (NUM - 2) + K], false))
                    LINERR(FILE, N, "coefficient in columns " + std::to_string(1 + 15 * K) + "-" +
                                        std::to_string(15 + 15 * K), L);
        }
        SP.INTS.push_back(interval(TLO, TCOM, A + 7));
        SP.INTS.push_back(interval(TCOM, THI, A));
        D.SPECS.push_back(SP);
    }
}

char THFORM(std::istream& IN)
{
    std::string L;
    int N = 0;
    while (GETLN(IN, L, N)) {
        if (iscomment(L)) continue;
        const std::string W = firstword(L);
        if (W.rfind("ELEM", 0) == 0 || W.rfind("SPEC", 0) == 0 || W.rfind("REAC", 0) == 0)
            return 'c';  // a mechanism: its THERMO section is CHEMKIN's
        if (!isthermo(L)) return 0;
        // The next line: NASA-Glenn gives four temperatures and a date, CHEMKIN three
        // temperatures, or an entry at once.
        while (GETLN(IN, L, N)) {
            if (iscomment(L)) continue;
            if (COLS(L, 80, 80)[0] == '1') return 'c';
            std::istringstream S(L);
            std::string X;
            int NW = 0;
            while (S >> X) ++NW;
            return NW >= 5 ? 'n' : NW == 3 ? 'c' : 0;
        }
        return 0;
    }
    return 0;
}

}  // namespace thermin
