// batch.h: running the batch program in the tests, and reading what the dialogue
// prints, so that the two can be compared to the printed digits.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/harness.h"

namespace bt {

namespace fs = std::filesystem;

struct BRES {
    int STATUS = -1;
    std::string OUT, ERR;
};

// Run a command line in DIR (a time limit, so that a hang fails the test).
inline BRES SHELL(const fs::path& DIR, const std::string& CMD)
{
    BRES R;
    const fs::path O = DIR / ".stdout", E = DIR / ".stderr";
    const std::string FULL = "cd '" + DIR.string() + "' && timeout 120 " + CMD + " >'" + O.string() + "' 2>'" +
                             E.string() + "' </dev/null";
    const int ST = std::system(FULL.c_str());
    R.STATUS = WIFEXITED(ST) ? WEXITSTATUS(ST) : -1;
    R.OUT = harness::READFILE(O);
    R.ERR = harness::READFILE(E);
    fs::remove(O);
    fs::remove(E);
    return R;
}

inline BRES EQBATCH(const fs::path& DIR, const std::string& ARGS)
{
    return SHELL(DIR, harness::PROGPATH("eqbatch") + " " + ARGS);
}

// What the dialogue printed for its last completed run.
struct DIALRUN {
    double WM = 0, T = 0;
    std::string P, V, U, H, S;    // the printed fields, as printed
    std::string WMS, TS;
    std::vector<std::pair<std::string, std::string>> XMIX;  // species, "in mixture" field
    int NTPIT = -1, NEQIT = -1;
    std::string CSOUND;
};

inline DIALRUN PARSERUN(const std::string& OUT)
{
    DIALRUN D;
    const size_t C = OUT.rfind(" Composition at T =");
    if (C == std::string::npos) return D;
    std::istringstream IN(OUT.substr(C));
    std::string L;
    std::smatch M;
    const std::regex SP(R"(^  (\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s*$)");
    const std::regex MM(R"(molal mass =\s+(\S+) kg/kmol)");
    const std::regex TL(R"(T =\s*(\S+) K\s+P =\s*(\S+) Pa\s+V =\s*(\S+) m)");
    const std::regex UL(R"(U =\s*(\S+) J/kg\s+H =\s*(\S+) J/kg\s+S =\s*(\S+) J/kg-K)");
    const std::regex IT(R"(Made\s+(\d+) \(T,P\) iterations;\s+(\d+) equilibrium)");
    const std::regex CS(R"(Sound speed \(isentropic\) =\s*(\S+) m/s)");
    bool MIX = false;
    while (std::getline(IN, L)) {
        if (L.find("Mixture properties") != std::string::npos) {
            MIX = true;
            if (std::regex_search(L, M, MM)) D.WMS = M[1];
        }
        if (!MIX && std::regex_match(L, M, SP) && L.find("species") == std::string::npos)
            D.XMIX.push_back({M[1], M[3]});
        if (std::regex_search(L, M, TL)) { D.TS = M[1]; D.P = M[2]; D.V = M[3]; }
        if (std::regex_search(L, M, UL)) { D.U = M[1]; D.H = M[2]; D.S = M[3]; }
        if (std::regex_search(L, M, IT)) { D.NTPIT = std::stoi(M[1]); D.NEQIT = std::stoi(M[2]); }
        if (std::regex_search(L, M, CS)) D.CSOUND = M[1];
    }
    return D;
}

// A value printed as the dialogue prints it: 1PE (d decimals), 0PE (0.ddddd), F.
inline std::string PE(double X, int D)
{
    char B[40];
    std::snprintf(B, sizeof B, "%.*E", D, X);
    return B;
}
inline std::string F(double X, int D)
{
    char B[40];
    std::snprintf(B, sizeof B, "%.*f", D, X);
    return B;
}
inline std::string ZPE(double X, int D)
{
    if (X == 0.0) return "0." + std::string(D, '0') + "E+00";
    char B[40];
    std::snprintf(B, sizeof B, "%.*E", D - 1, std::fabs(X));
    std::string S(B);
    const size_t E = S.find('E');
    std::string DIG = S.substr(0, 1) + S.substr(2, E - 2);
    const int EX = std::stoi(S.substr(E + 1)) + 1;
    char O[40];
    std::snprintf(O, sizeof O, "%s0.%sE%c%02d", X < 0 ? "-" : "", DIG.c_str(), EX < 0 ? '-' : '+', std::abs(EX));
    return O;
}

// A CSV file as rows of fields (quoted fields with doubled quotes).
inline std::vector<std::vector<std::string>> READCSV(const std::string& TEXT)
{
    std::vector<std::vector<std::string>> ROWS(1);
    std::string FIELD;
    bool Q = false, ANY = false;
    for (size_t I = 0; I < TEXT.size(); ++I) {
        const char C = TEXT[I];
        ANY = true;
        if (Q) {
            if (C == '"' && I + 1 < TEXT.size() && TEXT[I + 1] == '"') { FIELD += '"'; ++I; }
            else if (C == '"') Q = false;
            else FIELD += C;
        } else if (C == '"') Q = true;
        else if (C == ',') { ROWS.back().push_back(FIELD); FIELD.clear(); }
        else if (C == '\n') { ROWS.back().push_back(FIELD); FIELD.clear(); ROWS.emplace_back(); ANY = false; }
        else FIELD += C;
    }
    if (ANY) ROWS.back().push_back(FIELD);
    else ROWS.pop_back();
    return ROWS;
}

}  // namespace bt
