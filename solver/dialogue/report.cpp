// report.cpp: the results of a run and the explanation of the method.
//   REPORT  element potentials, composition of every phase, mixture properties
//   JANLST  the JANNAF table data used, at the final temperature
//   WARNEX  warnings for species whose data were extrapolated at the final T
//   METHOD  the method of element potentials, told at the start when asked
// All but METHOD write on the channel given (the console, or the saved output).
#include "common/format.h"
#include "common/units.h"
#include "solver/dialogue/dialogue.h"

namespace dialogue {

using common::FLIST;
using common::WRITE;
using engine::FIRSTJ;
using engine::LASTJ;

// REPORT: the population and element potential of every independent atom, the
// dependent atoms (populations only: their potentials are not iterated), the
// composition phase by phase and the mixture properties.
void REPORT(common::Channels& io, const STATE& S, int UNIT)
{
    // 1-2. Independent atoms.
    WRITE(io, UNIT, "(//' Independent       relative          element'/ "
                "'    atom          population        potential')");
    for (int K = 1; K <= S.NB; ++K) {
        const int I = S.IB(K);
        WRITE(io, UNIT, "(6X,A2,4X,1PE18.8,2X,0PF13.4)", FLIST().a(S.ANAME(I)).r(S.A(I)).r(S.LAMDA(K)));
    }
    // 3. Dependent atoms: those not among IB(1..NB), in atom order.
    bool HEAD = false;
    for (int I = 1; I <= S.NA; ++I) {
        bool INDEP = false;
        for (int K = 1; K <= S.NB; ++K)
            if (S.IB(K) == I) INDEP = true;
        if (INDEP) continue;
        if (!HEAD) {
            WRITE(io, UNIT, "(/'  Dependent'/ '    atom')");
            HEAD = true;
        }
        WRITE(io, UNIT, "(6X,A2,4X,1PE18.8,2X,0PF13.4)", FLIST().a(S.ANAME(I)).r(S.A(I)));
    }

    // 4-5. Composition.
    WRITE(io, UNIT, "(/' Composition at T =',F10.2,' K', '    P =',1PE11.3,' atmospheres'/ "
                "'  species        mol fraction    mol fraction    mass fraction', '      mols*'/ "
                "'                 in the phase     in mixture      in mixture')",
          FLIST().r(S.T).r(S.P / common::ATM));
    for (int M = 1; M <= S.NP; ++M) {
        WRITE(io, UNIT, "(' Phase ',I2,':  molal mass =',F9.3,' kg/kmol')", FLIST().i(M).r(S.PWM(M)));
        for (int J = FIRSTJ(S, M); J <= LASTJ(S, M); ++J)
            WRITE(io, UNIT, "(2X,A8,2X,3E16.5,1PE16.5)",
                  FLIST().a(S.SNAME(J)).r(S.X(J)).r(S.XMIX(J)).r(S.YMASS(J)).r(S.MOLS(J)));
    }
    // 6.
    if (S.KFROZ != engine::kfroz::EQUILIBRIUM) WRITE(io, UNIT, "(' The mol fractions were frozen for this calculation.')");

    // 7-8. Mixture properties and the work done.
    WRITE(io, UNIT, "(/' * Species mols for the atom populations in mols.'// "
                "' Mixture properties:   molal mass =',F9.3, ' kg/kmol'/ "
                "'    T =',F9.2,' K          P =',1PE11.4,' Pa     ', 'V =',E11.4,' m**3/kg'/ "
                "'    U =',E11.4,' J/kg     H =',E11.4,' J/kg   ', 'S =',E11.4,' J/kg-K')",
          FLIST().r(S.WM).r(S.T).r(S.P).r(S.V).r(S.U).r(S.H).r(S.S));
    WRITE(io, UNIT, "(/' Made',I3,' (T,P) iterations;',I4, ' equilibrium iterations; ',A/)",
          FLIST().i(S.NTPIT).i(S.NEQIT).a(VERSN, 16));
}

// JANLST: molal mass, enthalpy of formation, entropy at 1 atm and sensible enthalpy
// of every species at the final T, phase by phase; condensed phases add the density.
// A phase is of the kind of its first species.
void JANLST(common::Channels& io, const STATE& S, int UNIT)
{
    WRITE(io, UNIT, "(/' JANNAF table data:',20X,'For T =',F8.2,' K'/ "
                "' species     mol. mass  enth. form      S0          H-H0'/ "
                "'               g/mol     kcal/mol    cal/mol-K    kcal/mol')",
          FLIST().r(S.T));
    for (int M = 1; M <= S.NP; ++M) {
        const int J1 = FIRSTJ(S, M), J2 = LASTJ(S, M);
        if (S.DENS(J1) == 0.0) {  // gas phase?
            WRITE(io, UNIT, "(' Phase ',I2,';  Gas species:')", FLIST().i(M));
            FLIST L;
            for (int J = J1; J <= J2; ++J)
                L.a(S.SNAME(J)).r(S.WMOL(J)).r(S.HFORM(J)).r(S.SSP(J)).r(S.DHSP(J));
            WRITE(io, UNIT, "(' ',A8,F12.5,3F12.3)", L);
        } else {
            WRITE(io, UNIT, "(' Phase ',I2,';  Condensed species:', 29X,'Density, g/cc')", FLIST().i(M));
            for (int J = J1; J <= J2; ++J)
                WRITE(io, UNIT, "(' ',A8,F12.5,4F12.3)",
                      FLIST().a(S.SNAME(J)).r(S.WMOL(J)).r(S.HFORM(J)).r(S.SSP(J)).r(S.DHSP(J))
                          .r(S.DENS(J)));
        }
    }
}

// WARNEX: a species present in the result whose table at the final temperature
// was filled by extrapolation, below its lowest or above its highest tabulated
// grid point (grid point 1 is 200 K, 2 is 298.15 K, n >= 3 is 100 n K).  A typed
// species has both limits 0 and is never warned about.
void WARNEX(common::Channels& io, const STATE& S, int UNIT)
{
    const int TK = (int)S.T;  // truncated toward zero
    for (int J = 1; J <= S.NS; ++J) {
        const int LOW = S.ILOW(J) == 1 ? 200 : S.ILOW(J) == 2 ? 298 : 100 * S.ILOW(J);
        if (TK < LOW && S.MOLS(J) != 0.0)
            WRITE(io, UNIT, "(' WARNING! The thermochemical data for ',A, '  are extrapolated below',I5,' K.')",
                  FLIST().a(S.SNAME(J)).i(LOW));
        const int HIGH = 100 * S.IHIGH(J);
        if (HIGH != 0 && HIGH < TK && S.MOLS(J) != 0.0)
            WRITE(io, UNIT, "(' WARNING! The thermochemical data for ',A, '  are extrapolated above',I5,' K.')",
                  FLIST().a(S.SNAME(J)).i(HIGH));
    }
}

// METHOD: the explanation of the method of element potentials, on the console.
void METHOD(common::Channels& io)
{
    const int CON = common::IUCON;
    WRITE(io, CON, "(//' The method of ELEMENT POTENTIALS is used to find', ' the state of minimum'/ "
               "' Gibbs function for the system, subject to the atom', ' population constraints.')");
    WRITE(io, CON, "(' Treating the phases as either ideal gases or ideal', ' solutions, Gibbs/RT is'/ "
               "' sum{[G(j) + ln X(j)]*M(j)} where G(j) = g(T,P)/RT,', ' X(j) is the phase mol'/ "
               "' fraction and  M(j) is the mols of species j.  ', ' The atom constraints are'/ "
               "' sum{N(i,j)*M(j)} = A(i), where A(i) is the mols of', ' i atoms present and'/ "
               "' N(i,j) is the number of i atoms in a molecule of j. ', ' Other constraints are'/ "
               "' sum{X(j)} = 1  for each phase.  Using Lagrange', ' multipliers, one finds that'// "
               "'             X(j) = exp{ - G(j) + sum[L(i)*N(i,j)] }'// "
               "' where L(i) is the ELEMENT POTENTIAL for i atoms', ' (Lagrange multiplier).')");
    WRITE(io, CON, "(' This MARVELOUS formula is the key to the method', ' of element potentials.'/ "
               "' Note that L(i) represents Gibbs/RT per mol of i', ' ATOMS in ANY species!')");
    WRITE(io, CON, "(' L(i) and the TOTAL mols in each phase are iterated to meet the constraints.'/ "
               "' Thus, we adjust fewer variables than methods that adjust all of the M(j).'/ "
               "' A very good initial guess is used to start the robust iteration process.'/ "
               "' The required thermodynamic data are read in the form of the JANNAF tables.'/ "
               "' The numerical methods are described in the program sources (see README.md).'/ "
               "' The theory of element potentials was developed earlier in a 1970 textbook'/ "
               "' on the computation of chemical equilibria.'/)");
}

}  // namespace dialogue
