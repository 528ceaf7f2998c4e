// mkrec.cpp: MKREC, the species record of a polynomial species.
//
// The tables hold, at each grid temperature within the data's range,
//   S  = S(T) at 1 atm, cal/(mol K)       H = H(T) - H(298.15 K), kcal/mol,
// with 4.184 J/cal.  The data give S at their reference pressure (1 bar for the
// NASA-Glenn database and most CHEMKIN data); an ideal gas at 1 atm has
//   S(1 atm) = S(Pref) - R ln(1 atm / Pref),
// done on S/R, with the R of the fit.  A condensed phase is taken as incompressible:
// its entropy does not depend on the pressure and is left as it is.
//
// H(T) - H(298.15) is the data's enthalpy (on the scale of the enthalpies of
// formation) less the enthalpy of formation at 298.15 K, so that HFOR + DH(T) gives
// back the data's enthalpy at every tabulated point; it is exactly 0 at 298.15 K.
// The NASA-Glenn data give the enthalpy of formation; for a condensed phase whose
// range lies above 298.15 K (a liquid) it is that of the phase stable at 298.15 K,
// and the table is read on the same scale.  CHEMKIN data give none: it is the
// polynomial's enthalpy at 298.15 K (the lower interval evaluated there).
//
// Grid points outside the data's range are not tabulated: SPILOW and SPIHI bound the
// points within it, and the entries outside are filled by EXTRAP, so that a reader
// of the file knows which values come from the data.
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/format.h"
#include "species/extrap.h"
#include "thermin/fields.h"
#include "thermin/thermin.h"

namespace thermin {

namespace {

// An atom symbol as the records hold it: "AL" and "al" become "Al"; the electron
// "E" becomes the pseudo-atom "e-".
common::SYM2 atsym(const std::string& S)
{
    if (S == "E" || S == "e" || S == "e-" || S == "E-") return common::SYM2("e-");
    std::string T = S;
    T[0] = (char)std::toupper((unsigned char)T[0]);
    if (T.size() > 1) T[1] = (char)std::tolower((unsigned char)T[1]);
    return common::SYM2(T);
}

// A value in a message.
std::string shown(double X)
{
    char B[40];
    std::snprintf(B, sizeof B, "%.7g", X);
    return B;
}

// X as the record holds it: rounded once to single precision.  A value that single
// precision cannot hold (infinite, NaN, or beyond the largest float: its conversion
// would be undefined) is refused, for a record holding it could not be used.
float single(double X, const std::string& WHO, const std::string& WHAT)
{
    if (!std::isfinite(X) || std::fabs(X) > (double)FLT_MAX)
        throw THFAIL{WHO + ": " + WHAT + " is " + shown(X) +
                     ", which a species record cannot hold (not a finite single-precision number)"};
    return (float)X;
}

// Does X print with the format FMT, "(Fw.d)", as a number?  The writer's own editing
// decides, so the answer is exact: a value too wide for its field would be written as
// asterisks and could not be read back.  The editing takes any finite value; an
// infinity or a NaN is no number here (it prints as "Infinity" or "NaN").
bool fits(float X, common::FMTSPEC FMT)
{
    if (!std::isfinite(X)) return false;
    return common::FMTSTR(FMT, common::FLIST().r(X)).find('*') == std::string::npos;
}

}  // namespace

void MKREC(const THSPEC& SP, const THOPT& OPT, const DENTAB& DT, species::SPREC& R)
{
    // Failures name the species by the file and line of its entry, as the readers do.
    const std::string WHO = (SP.FILE.empty() ? std::string() : SP.FILE + ":") +
                            std::to_string(SP.LINE) + ": species " + SP.NAME;
    R = species::SPREC{};
    if (SP.INTS.empty())
        throw THFAIL{WHO + ": the data have no temperature intervals (an assigned enthalpy only)"};

    // Name and reference.
    if (!OPT.NAME.empty()) {
        if (OPT.NAME.size() > 8) throw THFAIL{"the new name " + OPT.NAME + " is longer than 8 characters"};
        R.SPNAME.set(OPT.NAME);
    } else {
        R.SPNAME.set(SP.NAME);  // cut to 8
    }
    R.SPREF.set(TRIM(SP.DATE));

    // Composition.
    int NS = 0;
    for (const auto& A : SP.ATOMS) {
        const double C = std::round(A.second);
        if (std::fabs(A.second - C) > 1.0e-6)
            throw THFAIL{WHO + ": atom count " + std::to_string(A.second) + " of " + A.first +
                         " is not a whole number"};
        if (C < -99 || C > 999)
            throw THFAIL{WHO + ": atom count of " + A.first + " does not fit the record"};
        const common::SYM2 S = atsym(A.first);
        int K = 0;
        for (int I = 1; I <= NS; ++I)
            if (R.SPSYM(I) == S) K = I;
        if (K == 0) {
            if (NS == species::NSLOT)
                throw THFAIL{WHO + ": more than six atom types"};
            K = ++NS;
            R.SPSYM(K) = S;
        }
        R.SPNAT(K) = (int16_t)(R.SPNAT(K) + (int16_t)C);
    }

    // Molal mass.
    double WM = SP.WMOL;
    if (!SP.HAVEWM) {
        WM = 0.0;
        for (int I = 1; I <= NS; ++I) {
            const double W = ATWT(R.SPSYM(I));
            if (W == 0.0)
                throw THFAIL{WHO + ": no atomic weight known for " + R.SPSYM(I).trimmed()};
            WM += R.SPNAT(I) * W;
        }
    }
    if (!(WM > 0.0)) throw THFAIL{WHO + ": the molal mass is not positive"};
    R.SPWMOL = single(WM, WHO, "the molal mass (g/mol)");

    // Density.
    if (SP.COND) {
        double RHO = 0.0;
        if (OPT.HAVERO) {
            RHO = OPT.DENS;
        } else {
            for (const auto& X : DT.ROWS)
                if (X.first == SP.NAME) {
                    RHO = X.second;  // the first line of the name (RDDENS keeps only it)
                    break;
                }
        }
        if (!(RHO > 0.0))
            throw THFAIL{WHO + " is condensed and has no density: give one with --density " +
                         SP.NAME + "=RHO or in the densities table" +
                         (DT.FILE.empty() ? std::string() : " (" + DT.FILE + " has none)")};
        R.SPDENS = single(RHO, WHO, "the density (g/cm3)");
    } else if (OPT.HAVERO) {
        throw THFAIL{WHO + " is a gas: a density is for condensed species only"};
    }

    // Enthalpy of formation.
    double HF = SP.HF;
    if (!SP.HAVEHF) {
        double CP, H, S;
        THPOLY(SP.INTS.front(), TREF, CP, H, S);
        HF = H;
    }
    R.SPHFOR = single(HF / (1000.0 * JPCAL), WHO, "the enthalpy of formation (kcal/mol)");

    // The tabulated range: the grid points within the data's.
    const double TMIN = SP.INTS.front().TLO, TMAX = SP.INTS.back().THI;
    int A = 0, B = 0;
    for (int J = 1; J <= species::NGRID; ++J) {
        const double T = species::TGRID(J);
        if (T >= TMIN && T <= TMAX) {
            if (A == 0) A = J;
            B = J;
        }
    }
    if (A == 0)
        throw THFAIL{WHO + ": no grid temperature lies within the data's range " +
                     shown(TMIN) + "-" + shown(TMAX) + " K"};
    R.SPILOW = (int16_t)A;
    R.SPIHI = (int16_t)B;

    // The entropy shift of a gas from the data's reference pressure to 1 atm.
    const double DSR = SP.COND ? 0.0 : std::log(PATM / OPT.PREF);
    for (int J = A; J <= B; ++J) {
        const double T = species::TGRID(J);
        double CP, H, S;
        THPOLY(*THFIND(SP, T), T, CP, H, S);
        const double SATM = S - RGAS * DSR;
        const std::string AT = " at " + shown(T) + " K";
        R.SPS0(J) = single(SATM / JPCAL, WHO, "the entropy" + AT + " (cal/(mol K))");
        R.SPDH(J) = J == 2 ? 0.0f : single((H - HF) / (1000.0 * JPCAL), WHO,
                                           "H-H(298.15 K)" + AT + " (kcal/mol)");
    }
    species::EXTRAP(R, species::XBOTH);
    // The extrapolated entries, single precision throughout, can overflow in turn.
    for (int J = 1; J <= species::NGRID; ++J) {
        const std::string AT = " at " + shown(species::TGRID(J)) + " K";
        single(R.SPS0(J), WHO, "the extrapolated entropy" + AT + " (cal/(mol K))");
        single(R.SPDH(J), WHO, "the extrapolated H-H(298.15 K)" + AT + " (kcal/mol)");
    }

    // The text form prints F10.5, F10.3 and F8.3: a value too wide would be written as
    // asterisks and could not be read back.
    if (OPT.TEXT) {
        auto field = [&](float X, common::FMTSPEC FMT, const std::string& WHAT) {
            if (!fits(X, FMT))
                throw THFAIL{WHO + ": " + WHAT + ", " + shown(X) + ", is too wide for the text form's " +
                             std::string(FMT.S + 1, std::strlen(FMT.S) - 2) +
                             " field (write the .FRD form)"};
        };
        field(R.SPWMOL, "(F10.5)", "the molal mass (g/mol)");
        field(R.SPHFOR, "(F10.3)", "the enthalpy of formation (kcal/mol)");
        field(R.SPDENS, "(F8.3)", "the density (g/cm3)");
        for (int J = 1; J <= species::NGRID; ++J) {
            const std::string AT = " at " + shown(species::TGRID(J)) + " K";
            const std::string X = species::ISEXTR(R, J) ? "the extrapolated " : "the ";
            field(R.SPS0(J), "(F8.3)", X + "entropy" + AT + " (cal/(mol K))");
            field(R.SPDH(J), "(F8.3)", X + "H-H(298.15 K)" + AT + " (kcal/mol)");
        }
    }
}

}  // namespace thermin
