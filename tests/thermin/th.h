// th.h: helpers of the import tests (header only).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/channel.h"
#include "common/format.h"
#include "species/record.h"
#include "species/spfile.h"
#include "tests/support/harness.h"
#include "thermin/thermin.h"

namespace thtest {

using species::SPREC;

// THERMIN's command line run in this process.
struct THRES {
    int STATUS = -1;
    std::string OUT, ERR;
};
inline THRES THRUN(const std::vector<std::string>& ARGS)
{
    std::ostringstream O, E;
    THRES R;
    R.STATUS = thermin::THMAIN(ARGS, O, E);
    R.OUT = O.str();
    R.ERR = E.str();
    return R;
}

// Every record of a species file in DIR (its name as the channels take it), read
// with the solver's reader (KEEPREF false) or the manager's (true).  RC: the result
// of the read that ended the file.
inline std::vector<SPREC> READALL(const harness::fs::path& DIR, const std::string& NAME,
                                  bool KEEPREF, int& RC)
{
    harness::INDIR W(DIR);
    std::vector<SPREC> V;
    const bool UNF = NAME.size() > 4 &&
                     (NAME.substr(NAME.size() - 4) == ".FRD" || NAME.substr(NAME.size() - 4) == ".frd");
    RC = common::RDERR;
    if (common::FOPEN(harness::IO(), 8, NAME.c_str(), (int)NAME.size(), false, UNF, false) != 0) return V;
    for (;;) {
        SPREC R;
        RC = species::SPREAD(harness::IO(), 8, R, KEEPREF);
        if (RC != common::RDOK) break;
        V.push_back(R);
    }
    common::FCLOSE(harness::IO(), 8);
    return V;
}

// The NASA-Glenn 9-coefficient functions in their textbook form, for the standard
// exponents -2..4 (independently of the importer's general sum):
//   Cp/R = a1/T^2 + a2/T + a3 + a4 T + a5 T^2 + a6 T^3 + a7 T^4
//   H/RT = -a1/T^2 + a2 ln(T)/T + a3 + a4 T/2 + a5 T^2/3 + a6 T^3/4 + a7 T^4/5 + b1/T
//   S/R  = -a1/(2T^2) - a2/T + a3 ln T + a4 T + a5 T^2/2 + a6 T^3/3 + a7 T^4/4 + b2
// CHEMKIN intervals are held with the exponents 0..4 in A[0..4]: mapped here.
inline void NASA9(const thermin::THINT& I, double T, double& CPR, double& HRT, double& SR)
{
    double a[7] = {};
    for (int K = 0; K < I.NT; ++K) a[(int)I.E[K] + 2] = I.A[K];
    const double L = std::log(T);
    CPR = a[0] / (T * T) + a[1] / T + a[2] + a[3] * T + a[4] * T * T + a[5] * T * T * T +
          a[6] * T * T * T * T;
    HRT = -a[0] / (T * T) + a[1] * L / T + a[2] + a[3] * T / 2 + a[4] * T * T / 3 +
          a[5] * T * T * T / 4 + a[6] * T * T * T * T / 5 + I.B1 / T;
    SR = -a[0] / (2 * T * T) - a[1] / T + a[2] * L + a[3] * T + a[4] * T * T / 2 +
         a[5] * T * T * T / 3 + a[6] * T * T * T * T / 4 + I.B2;
}

inline uint32_t BITS(float X)
{
    uint32_t U;
    std::memcpy(&U, &X, 4);
    return U;
}

// The data of a fixture (under tests/thermin/fixtures).
inline thermin::THDATA FIXDATA(const std::string& NAME)
{
    const std::string P = harness::SRCPATH("tests/thermin/fixtures/" + NAME).string();
    std::ifstream F(P);
    thermin::THDATA D;
    if (NAME.find(".inp") != std::string::npos) thermin::RDNASA(F, NAME, D);
    else thermin::RDCHEM(F, NAME, D);
    return D;
}

inline const thermin::THSPEC& FIND(const thermin::THDATA& D, const std::string& NAME)
{
    for (const thermin::THSPEC& S : D.SPECS)
        if (S.NAME == NAME) return S;
    throw std::runtime_error("no species " + NAME);
}

inline std::string FIXPATH(const std::string& NAME)
{
    return harness::SRCPATH("tests/thermin/fixtures/" + NAME).string();
}
inline std::string NASADATA() { return harness::SRCPATH("data/nasa/thermo.inp").string(); }
inline std::string NASADENS() { return harness::SRCPATH("data/nasa/densities.tsv").string(); }

}  // namespace thtest
