// fields.h: the fixed-column fields of the polynomial data files (both readers).
#pragma once
#include <iosfwd>
#include <string>

namespace thermin {

// The next line of IN without its line end (LF or CR LF); LINENO counts the lines.
bool GETLN(std::istream& IN, std::string& LINE, int& LINENO);

// Columns C1..C2 (1-based, inclusive) of LINE; columns beyond its end are blanks.
std::string COLS(const std::string& LINE, int C1, int C2);

// S without leading and trailing blanks.
std::string TRIM(const std::string& S);

// Is S blank (or empty)?
bool ISBLNK(const std::string& S);

// A number written in a field: Fortran forms included (1.5D+03, 1.5E3, 1., -.5);
// blanks around it are ignored.  A blank field is 0 when BLANK0, otherwise it fails,
// as does anything else that is not one whole number.
bool NUMFLD(const std::string& F, double& X, bool BLANK0);

// Throw the failure of an unreadable line: "FILE:LINE: WHAT" and the line itself.
[[noreturn]] void LINERR(const std::string& FILE, int LINENO, const std::string& WHAT,
                         const std::string& LINE);

}  // namespace thermin
