// filetab.h: the file species table, the species of the loaded data file from which
// the user picks a run's species.  Filled only by the loader, read by the selection
// and the species properties.
#pragma once
#include "common/arr.h"
#include "common/text.h"
#include "solver/state/limits.h"
#include "species/record.h"

namespace thermo {

using common::arr1;
using common::arr2;

struct FILETAB {
    common::FNAME32 SPFNAM;                         // file name as typed; "no data file" when none
    int KSPUNF = 0;                                 // 1 when the file is the unformatted form
    int FNS = 0;                                    // species loaded, 0..MAXS
    int FNA = 0;                                    // atom types of the loaded species, 0..MAXA
    arr1<common::NAME8, engine::MAXS> FSNAME{};     // names
    arr1<float, engine::MAXS> FWMOL{};              // molal mass, g/mol
    arr1<float, engine::MAXS> FHFOR{};              // enthalpy of formation, kcal/mol
    arr1<float, engine::MAXS> FDENS{};              // density, g/cm3; 0 = gas
    arr1<int, engine::MAXS> FILOW{};                // tabulated grid range as read
    arr1<int, engine::MAXS> FIHI{};                 //   (an upper limit of 0 stays 0)
    arr2<float, engine::MAXS, species::NGRID> FS0{};  // S at 1 atm, (k, grid j)
    arr2<float, engine::MAXS, species::NGRID> FDH{};  // H - H(298.15 K), (k, grid j)
    arr1<common::SYM2, engine::MAXA> FATSYM{};      // atom symbols in order of first appearance
    arr2<int, engine::MAXA, engine::MAXS> FNAT{};   // atoms of type i in species k
};

// Row K of the table from the species record R: name, molal mass, enthalpy of
// formation, density, tabulated range (an upper limit of 0 stays 0) and both tables.
// The atoms are merged into the table's atom list by the loader, which reports there.
inline void store_record(FILETAB& F, int K, const species::SPREC& R)
{
    F.FSNAME(K) = R.SPNAME;
    F.FWMOL(K) = R.SPWMOL;
    F.FHFOR(K) = R.SPHFOR;
    F.FDENS(K) = R.SPDENS;
    F.FILOW(K) = R.SPILOW;
    F.FIHI(K) = R.SPIHI;
    for (int J = 1; J <= species::NGRID; ++J) {
        F.FS0(K, J) = R.SPS0(J);
        F.FDH(K, J) = R.SPDH(J);
    }
}

}  // namespace thermo
