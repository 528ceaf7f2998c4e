// fields.cpp: fixed-column fields of the polynomial data files.
#include "thermin/fields.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <istream>

#include "thermin/thermin.h"

namespace thermin {

// LINENO rises only when a line was read, so at end of file it still names the last line, as
// RDCHEM's messages need.
bool GETLN(std::istream& IN, std::string& LINE, int& LINENO)
{
    if (!std::getline(IN, LINE)) return false;
    ++LINENO;
    // A CR left here would make an empty line look non-blank to ISBLNK.
    if (!LINE.empty() && LINE.back() == '\r') LINE.pop_back();
    return true;
}

std::string COLS(const std::string& LINE, int C1, int C2)
{
    std::string S;
    // The result has C2-C1+1 characters however short LINE is, so COLS(L, 80, 80)[0] is valid on a
    // short line.
    for (int C = C1; C <= C2; ++C) S += C <= (int)LINE.size() ? LINE[C - 1] : ' ';
    return S;
}

std::string TRIM(const std::string& S)
{
    size_t B = S.find_first_not_of(" \t");
    // For an all-blank S, substr would throw on npos.
    if (B == std::string::npos) return std::string();
    size_t E = S.find_last_not_of(" \t");
    return S.substr(B, E - B + 1);
}

bool ISBLNK(const std::string& S) { return TRIM(S).empty(); }

bool NUMFLD(const std::string& F, double& X, bool BLANK0)
{
    std::string T = TRIM(F);
    if (T.empty()) {
        X = 0.0;
        return BLANK0;
    }
    // Only the characters of a number; the Fortran exponent letter D becomes E.
    for (char& C : T) {
        // strtod knows no D exponent: 1.5D+03 is read as 1.5E+03, 1500.
        if (C == 'D' || C == 'd') C = 'E';
        // This also refuses inner blanks and the "inf", "nan" and hexadecimal forms strtod
        // accepts.
        if (!((C >= '0' && C <= '9') || C == '.' || C == '+' || C == '-' || C == 'E' || C == 'e'))
            return false;
    }
    const char* P = T.c_str();
    char* END = nullptr;
    errno = 0;
    X = std::strtod(P, &END);
    // "1.5-3" passes the character check but stops strtod at the minus, so it fails here.
    if (END == P || *END != '\0' || errno == ERANGE || !std::isfinite(X)) return false;
    return true;
}

void LINERR(const std::string& FILE, int LINENO, const std::string& WHAT, const std::string& LINE)
{
    throw THFAIL{FILE + ":" + std::to_string(LINENO) + ": unreadable line (" + WHAT + "):\n  " +
                 LINE};
}

}  // namespace thermin
