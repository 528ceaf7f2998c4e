// record.h: the species record, the unit of thermochemical data in both programs,
// and the fixed 60-point temperature grid of its tables.
//
// All reals are single precision and all integers 16-bit, as they are stored in the
// files.  A gas has density exactly 0; charge is the pseudo-atom "e-" (Na+ is 1 Na
// and -1 e-).  Table entry j is extrapolated when j < SPILOW, or when SPIHI != 0 and
// j > SPIHI; SPIHI = 0 records no upper limit.
#pragma once
#include <cstdint>

#include "common/arr.h"
#include "common/text.h"

namespace species {

using common::arr1;
using common::NAME8;
using common::SYM2;

constexpr int NGRID = 60;   // grid points: 200 K, 298.15 K, 300 K .. 6000 K by 100 K
constexpr int NSLOT = 6;    // atom types per species

struct SPREC {
    NAME8 SPNAME;                  // species name, compared as all 8 characters
    NAME8 SPREF;                   // date of the source table; not interpreted
    float SPWMOL = 0.0f;           // molal mass, g/mol
    float SPHFOR = 0.0f;           // enthalpy of formation at 298.15 K, kcal/mol
    int16_t SPILOW = 1;            // lowest tabulated grid index
    float SPDENS = 0.0f;           // density of a condensed species, g/cm3; 0 = gas
    arr1<int16_t, NSLOT> SPNAT{};  // signed atom counts; unused slots 0
    arr1<SYM2, NSLOT> SPSYM{};     // atom symbols ("H ", "Na", "e-"); unused slots blank
    int16_t SPIHI = 60;            // highest tabulated grid index; 0 = no upper limit
    arr1<float, NGRID> SPS0{};     // S at 1 atm, cal/(mol K)
    arr1<float, NGRID> SPDH{};     // H - H(298.15 K), kcal/mol; SPDH(2) = 0
};

// Grid temperature of entry J (1..60), K: 200, 298.15, then 100*J.
double TGRID(int J);
// Its integer label: 200, 298, then 100*J.
int TLABEL(int J);

inline bool ISGAS(const SPREC& R) { return R.SPDENS == 0.0f; }
inline bool ISEXTR(const SPREC& R, int J)
{ return J < R.SPILOW || (R.SPIHI != 0 && J > R.SPIHI); }
inline bool SAMENM(const NAME8& A, const NAME8& B) { return A == B; }

}  // namespace species
