// thpoly.cpp: THPOLY and THFIND, the thermochemical functions of a polynomial species.
//
// With Cp/R = sum a T^e, the enthalpy and entropy follow by integration:
//   H/RT = sum a T^e / (e+1) + b1/T      (e = -1: a ln(T)/T)
//   S/R  = sum a T^e / e      + b2       (e = 0:  a ln T)
// The terms are summed in the order of the data.
#include <cmath>

#include "thermin/thermin.h"

namespace thermin {

void THPOLY(const THINT& I, double T, double& CP, double& H, double& S)
{
    double CPR = 0.0, HRT = 0.0, SR = 0.0;
    const double LNT = std::log(T);
    for (int K = 0; K < I.NT; ++K) {
        const double E = I.E[K];
        const double TE = std::pow(T, E);
        CPR += I.A[K] * TE;
        HRT += E == -1.0 ? I.A[K] * LNT / T : I.A[K] * TE / (E + 1.0);
        SR += E == 0.0 ? I.A[K] * LNT : I.A[K] * TE / E;
    }
    HRT += I.B1 / T;
    SR += I.B2;
    CP = RGAS * CPR;
    H = RGAS * T * HRT;
    S = RGAS * SR;
}

const THINT* THFIND(const THSPEC& SP, double T)
{
    for (const THINT& I : SP.INTS)
        if (I.TLO <= T && T <= I.THI) return &I;
    return nullptr;
}

}  // namespace thermin
