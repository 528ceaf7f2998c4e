// rdnasa.cpp: RDNASA, the reader of the NASA-Glenn 9-coefficient data (thermo.inp).
//
// The file: comment lines starting with '!', the line "thermo", a line of the common
// temperature ranges and a date, then one entry per species up to "END PRODUCTS";
// reactants follow up to "END REACTANTS".  An entry:
//   record 1   name (the first word of columns 1-18; comments follow)
//   record 2   cols 1-2 number of T intervals, 4-9 date code, 11-50 five pairs
//              (symbol A2, count F6.2), 51-52 phase (0 gas, else condensed),
//              53-65 molal mass g/mol, 66-80 enthalpy of formation at 298.15 K J/mol
//   per interval, three records:
//              cols 1-11 and 12-22 the interval's T range, 23 the number of terms,
//              24-63 their exponents (8F5.1), 66-80 H(298.15)-H(0);
//              5 coefficients (5D16.8);
//              2 coefficients, 16 blank columns, the constants b1 and b2 (D16.8 each).
// An entry with no interval (an assigned enthalpy at one temperature, for reactants)
// has one range record and no coefficients; it is read and cannot be tabulated.
#include <cctype>
#include <cmath>
#include <istream>

#include "thermin/fields.h"
#include "thermin/thermin.h"

namespace thermin {

namespace {

bool isend(const std::string& L)
{
    std::string T = TRIM(L);
    return T.size() >= 3 && (T[0] == 'E' || T[0] == 'e') && (T[1] == 'N' || T[1] == 'n') &&
           (T[2] == 'D' || T[2] == 'd');
}

bool iscomment(const std::string& L) { return !L.empty() && L[0] == '!'; }

}  // namespace

void RDNASA(std::istream& IN, const std::string& FILE, THDATA& D)
{
    D.FILE = FILE;
    std::string L;
    int N = 0;
    auto need = [&](const char* WHAT) {
        if (!GETLN(IN, L, N))
            throw THFAIL{FILE + ":" + std::to_string(N) + ": the file ends inside an entry (" +
                         WHAT + " expected)"};
    };

    // The keyword line and the common ranges.
    bool FOUND = false;
    while (GETLN(IN, L, N)) {
        if (iscomment(L) || ISBLNK(L)) continue;
        std::string T = TRIM(L);
        for (char& C : T) C = (char)std::tolower((unsigned char)C);
        if (T != "thermo") LINERR(FILE, N, "\"thermo\" expected", L);
        FOUND = true;
        break;
    }
    if (!FOUND) throw THFAIL{FILE + ": no \"thermo\" line: not NASA-Glenn data"};
    need("the line of temperature ranges");
    {
        double X;
        for (int K = 0; K < 4; ++K)
            if (!NUMFLD(COLS(L, 1 + 10 * K, 10 + 10 * K), X, false))
                LINERR(FILE, N, "four temperatures expected", L);
    }

    int NEND = 0;  // END lines met: products, then reactants
    while (GETLN(IN, L, N)) {
        if (iscomment(L) || ISBLNK(L)) continue;
        if (isend(L)) {
            if (++NEND == 2) break;
            continue;
        }
        // Record 1: the name.
        if (L[0] == ' ') LINERR(FILE, N, "a species name in column 1 expected", L);
        THSPEC SP;
        SP.LINE = N;
        SP.FILE = FILE;
        {
            std::string H = COLS(L, 1, 18);
            SP.NAME = H.substr(0, H.find(' '));
        }
        // Record 2.
        need("record 2");
        double X;
        if (!NUMFLD(COLS(L, 1, 2), X, false) || X != std::floor(X) || X < 0 || X > 20)
            LINERR(FILE, N, "number of temperature intervals in columns 1-2", L);
        const int NINT = (int)X;
        SP.DATE = COLS(L, 4, 9);
        for (int K = 0; K < 5; ++K) {
            std::string SYM = TRIM(COLS(L, 11 + 8 * K, 12 + 8 * K));
            double CNT;
            if (!NUMFLD(COLS(L, 13 + 8 * K, 18 + 8 * K), CNT, true))
                LINERR(FILE, N, "atom count in columns " + std::to_string(13 + 8 * K) + "-" +
                                    std::to_string(18 + 8 * K), L);
            if (SYM.empty() && CNT != 0.0)
                LINERR(FILE, N, "atom count without a symbol", L);
            if (!SYM.empty() && CNT != 0.0) SP.ATOMS.push_back({SYM, CNT});
        }
        double PH;
        if (!NUMFLD(COLS(L, 51, 52), PH, false) || PH != std::floor(PH))
            LINERR(FILE, N, "phase in columns 51-52", L);
        SP.COND = PH != 0.0;
        if (!NUMFLD(COLS(L, 53, 65), SP.WMOL, false))
            LINERR(FILE, N, "molal mass in columns 53-65", L);
        SP.HAVEWM = true;
        if (!NUMFLD(COLS(L, 66, 80), SP.HF, false))
            LINERR(FILE, N, "enthalpy of formation in columns 66-80", L);
        SP.HAVEHF = true;

        if (NINT == 0) {  // an assigned enthalpy at one temperature
            need("the temperature record");
            if (!NUMFLD(COLS(L, 1, 11), X, false))
                LINERR(FILE, N, "temperature in columns 1-11", L);
        }
        for (int I = 0; I < NINT; ++I) {
            THINT T;
            need("a temperature-range record");
            if (!NUMFLD(COLS(L, 1, 11), T.TLO, false) || !NUMFLD(COLS(L, 12, 22), T.THI, false))
                LINERR(FILE, N, "temperature range in columns 1-22", L);
            if (!(T.TLO < T.THI)) LINERR(FILE, N, "an empty temperature range", L);
            if (!SP.INTS.empty() && std::fabs(T.TLO - SP.INTS.back().THI) > 1.0e-3)
                LINERR(FILE, N, "the range does not continue the one before", L);
            double NT;
            if (!NUMFLD(COLS(L, 23, 23), NT, false) || NT != std::floor(NT) || NT < 1 || NT > 7)
                LINERR(FILE, N, "number of coefficients (1-7) in column 23", L);
            T.NT = (int)NT;
            for (int K = 0; K < T.NT; ++K)
                if (!NUMFLD(COLS(L, 24 + 5 * K, 28 + 5 * K), T.E[K], false))
                    LINERR(FILE, N, "exponent in columns " + std::to_string(24 + 5 * K) + "-" +
                                        std::to_string(28 + 5 * K), L);
            // Coefficients 1-5, then 6-7 and the integration constants.
            double C[7] = {};
            need("coefficients 1-5");
            for (int K = 0; K < 5; ++K)
                if (!NUMFLD(COLS(L, 1 + 16 * K, 16 + 16 * K), C[K], false))
                    LINERR(FILE, N, "coefficient " + std::to_string(K + 1), L);
            need("coefficients 6-7 and the integration constants");
            for (int K = 5; K < 7; ++K)
                if (!NUMFLD(COLS(L, 1 + 16 * (K - 5), 16 + 16 * (K - 5)), C[K], false))
                    LINERR(FILE, N, "coefficient " + std::to_string(K + 1), L);
            if (!NUMFLD(COLS(L, 49, 64), T.B1, false) || !NUMFLD(COLS(L, 65, 80), T.B2, false))
                LINERR(FILE, N, "integration constants in columns 49-80", L);
            for (int K = 0; K < T.NT; ++K) T.A[K] = C[K];
            SP.INTS.push_back(T);
        }
        D.SPECS.push_back(SP);
    }
}

}  // namespace thermin
