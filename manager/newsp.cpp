// newsp.cpp: NEWSP, the entry of a new species from a printed JANNAF table, and the
// questions it asks, which the correction asks too.
//
// Each table value is judged when it is typed.  The hard rules (an entropy above 0,
// H - H(298.15) negative below 298.15 K and positive above) refuse a value outright.
// The plausibility window, made from the values typed before it, only advises: a
// value outside it is refused once, and accepted when the same value is typed again.
// The windows follow from a smooth, slowly rising heat capacity: the next step of a
// table is close to the step before it, 0.7 to 1.3 of it for the entropy (whose
// steps shrink as ln T), 0.8 to 1.2 for the enthalpy.
//
// Values are single precision, as they are stored; the windows are formed in single
// precision, one rounding per operation in the order written, and compared so.
#include "common/channel.h"
#include "common/dialog.h"
#include "common/format.h"
#include "common/line80.h"
#include "manager/manager.h"
#include "species/atoms.h"
#include "species/extrap.h"

namespace manager {

using common::FLIST;
using common::IUCON;
using common::RLIST;
using common::WRITE;
using species::NGRID;
using species::TLABEL;

namespace {

// One number typed after a prompt; false when the line holds none.
bool read_number(common::Channels& io, float& X)
{
    return common::READLD(io, IUCON, RLIST().f(X)) == common::RDOK;
}

// The retype rule of a table value: a value outside the window is refused once and
// remembered; the same value typed next is accepted, another one is judged afresh.
struct retype_rule {
    bool RETYPED = false;  // the last value was refused by the window
    float LAST = 0.0f;     // and this was it

    bool accept(common::Channels& io, float X, float LOW, float HIGH)
    {
        // 3. The same value again after a refusal: taken as meant.
        if (RETYPED && X == LAST) return true;
        RETYPED = false;
        // 4. The window.
        if (X < LOW || X > HIGH) {
            WRITE(io, IUCON, "(' Unexpected value; retype')");
            LAST = X;
            RETYPED = true;
            return false;
        }
        return true;
    }
};

}  // namespace

void NEWSP(common::Channels& io, Memory& G)
{
    if (G.NSPM == MAXSPM) {  // no row left for another species
        WRITE(io, IUCON, "(/' Memory is full (',I3,' species); input aborted.')", FLIST().i(MAXSPM));
        return;
    }
    // 1. The new species is built in the row after the last one.
    const int K = G.NSPM + 1;
    SPREC& R = G.SP(K);
    R.SPILOW = 60;
    R.SPIHI = 60;
    G.KCHANG = 1;
    // 2.
    WRITE(io, IUCON, "(/' You will now be asked for data on your', ' new species.  You will be given two'/"
                     " ' chances to abort the input, and can', ' correct errors after all data is entered.'//)");
    // 3. A name already in memory ends the entry at once.
    ASKNAM(io, R.SPNAME);
    for (int M = 1; M <= G.NSPM; ++M) {
        if (G.SP(M).SPNAME == R.SPNAME) {
            WRITE(io, IUCON, "(/' The name ',A,' is already used.', ' Input aborted.')", FLIST().a(R.SPNAME));
            return;
        }
    }
    bool ABORT = false;
    do {
        // 4., 5.
        ASKREF(io, R.SPNAME, R.SPREF);
        ASKTYP(io, R.SPNAME, R.SPDENS);
        if (common::YESNO(io, "Would you like to abort the addition of this species?")) {
            ABORT = true;
            break;
        }
        // 6. The row is not counted yet: the list covers the species before it.
        if (!ASKATM(io, G, K)) {
            ABORT = true;
            break;
        }
        MKATLS(io, G);
        // 7., 8., 9.
        ASKWM(io, R.SPNAME, R.SPWMOL);
        ASKHF(io, R.SPNAME, R.SPHFOR);
        WRITE(io, IUCON, "(/' Next you must enter the absolute entropy, at', ' 1 atm, from 200 K to 6000 K.'/"
                         " ' Enter 0 if the JANNAF tables do not give a value. ', ' This will cause'/"
                         " ' extrapolated values to be generated for use in', ' EQUIMIX state iterations.'/"
                         " ' You will also have to do the same for the', ' enthalpy (total of 120 numbers).'/)");
        if (common::YESNO(io, "Would you like to abort the addition of this species?")) {
            ABORT = true;
            break;
        }
    } while (false);
    if (ABORT) {
        // 15. The species is not added; KCHANG stays 1.
        WRITE(io, IUCON, "(/' Input aborted for ',A)", FLIST().a(R.SPNAME));
        return;
    }
    // 10.
    WRITE(io, IUCON, "(/)");
    // 11. The entropy pass: a value declined before the first one entered moves the
    //     low end up; one declined after it ends the table there.
    auto S = [&R](int N) -> float { return R.SPS0(N); };
    for (int J = 1; J <= NGRID; ++J) {
        float LOW, HIGH;
        if (J == 1) {
            LOW = 0.0f;
            HIGH = 100.0f;
        } else if (J == 2) {
            LOW = S(1);
            HIGH = 100.0f;
        } else if (J == 3) {
            LOW = S(2);
            HIGH = S(2) + 0.05f * (S(2) - S(1));
        } else {
            const float D = J == 4 ? S(3) - S(1) : S(J - 1) - S(J - 2);
            LOW = S(J - 1) + 0.7f * D;
            HIGH = S(J - 1) + 1.3f * D;
        }
        if (ASKS0(io, R.SPNAME, TLABEL(J), R.SPS0(J), LOW, HIGH) == ENTERED) {
            if (J < R.SPILOW) R.SPILOW = (int16_t)J;
        } else if (R.SPILOW == 60) {
            R.SPDH(J) = 0.0f;  // nothing entered yet
        } else {
            R.SPIHI = (int16_t)(J - 1);
            break;
        }
    }
    // 12.
    WRITE(io, IUCON, "(/' Next you must enter the enthalpy above 298.15 K', ' from 200 K to 6000 K.'/"
                     " ' Enter 0 if the JANNAF tables do not give a value. ', ' This will cause'/"
                     " ' extrapolated values to be generated for use in', ' EQUIMIX state iterations.'/)");
    // 13. The enthalpy pass over the range the entropy pass left; the first value
    //     entered fixes the low end, a value declined after it ends the table.
    auto H = [&R](int N) -> float { return R.SPDH(N); };
    const int JLO = R.SPILOW, JHI = R.SPIHI;
    int F = 60;
    for (int J = JLO; J <= JHI; ++J) {
        float LOW, HIGH;
        if (J == 1) {
            LOW = -10.0f;
            HIGH = 10.0f;
        } else if (J == 2) {
            LOW = 0.0f;
            HIGH = 0.0f;
        } else if (J == 3) {
            LOW = H(2);
            HIGH = H(2) + 0.05f * (H(2) - H(1));
        } else {
            const float D = J == 4 ? H(3) - H(1) : H(J - 1) - H(J - 2);
            LOW = H(J - 1) + 0.8f * D;
            HIGH = H(J - 1) + 1.2f * D;
        }
        if (ASKDH(io, R.SPNAME, TLABEL(J), R.SPDH(J), LOW, HIGH) == ENTERED) {
            if (J < F) {
                F = 0;
                R.SPILOW = (int16_t)J;
            }
        } else if (J >= F) {
            R.SPIHI = (int16_t)(J - 1);
            break;
        }
    }
    // 14. The species joins memory, its missing entries are filled, and it is shown
    //     for corrections.
    G.NSPM = K;
    MKATLS(io, G);
    species::EXTRAP(R, species::XBOTH);
    FIXLP(io, G, K);
}

void ASKNAM(common::Channels& io, NAME8& NAME)
{
    WRITE(io, IUCON, "(/' Species name (8 chars max)? '$)");
    common::READF(io, IUCON, "(A)", RLIST().a(NAME));
}

void ASKREF(common::Channels& io, const NAME8& NAME, NAME8& REF)
{
    WRITE(io, IUCON,
          "(/' Enter the date at the bottom of the JANNAF table', ' or other reference (8 chars)'/"
          " ' for your species ',A,'  '$)",
          FLIST().a(NAME));
    common::READF(io, IUCON, "(A)", RLIST().a(REF));
}

void ASKTYP(common::Channels& io, const NAME8& NAME, float& DENS)
{
    for (;;) {
        // 1.
        WRITE(io, IUCON, "(/' Is   ',A,' a gas or a condensate (g/c)? '$)", FLIST().a(NAME));
        char C = ' ';
        common::READF(io, IUCON, "(A1)", RLIST().a(&C, 1));
        if (C == 'G' || C == 'g') {  // 2.
            DENS = 0.0f;
            return;
        }
        if (C != 'C' && C != 'c') {  // 4.
            WRITE(io, IUCON, "(/' Answer g or c!')");
            continue;
        }
        // 3. The density: a line that holds no number asks the g/c question again.
        for (;;) {
            WRITE(io, IUCON, "(/' Enter the density (g/cc) of condensed species ', A,' '$)", FLIST().a(NAME));
            float X = 0.0f;
            if (!read_number(io, X)) break;
            if (X <= 0.0f) {
                WRITE(io, IUCON, "(/' The density must be positive')");
                continue;
            }
            DENS = X;
            return;
        }
    }
}

void ASKWM(common::Channels& io, const NAME8& NAME, float& WM)
{
    for (;;) {
        WRITE(io, IUCON, "(/' Enter molal mass (g/mol) of ',A,' '$)", FLIST().a(NAME));
        float X = 0.0f;
        if (!read_number(io, X)) continue;
        if (X <= 0.0f) {
            WRITE(io, IUCON, "(' The molal mass must be positive')");
            continue;
        }
        WM = X;
        return;
    }
}

void ASKHF(common::Channels& io, const NAME8& NAME, float& HF)
{
    for (;;) {
        WRITE(io, IUCON, "(/' Enter the enthalpy of formation (kcal/mol)', ' at 298.15K for ',A,' '$)",
              FLIST().a(NAME));
        float X = 0.0f;
        if (read_number(io, X)) {
            HF = X;
            return;
        }
    }
}

bool ASKATM(common::Channels& io, Memory& G, int K)
{
    SPREC& R = G.SP(K);
    for (;;) {
        // 1., 2. The examples and the symbols in use, 26 to a line.
        WRITE(io, IUCON,
              "(/' Enter the atomic composition of   ',A8, ' as per these examples:'/"
              " '  Atomic composition of H2O       2H 1O'/"
              " '  Atomic composition of Na+       1Na -1e-')",
              FLIST().a(R.SPNAME));
        if (G.NATM > 0)
            WRITE(io, IUCON, "(' Use the symbols below if these atoms are', ' involved:'/' ',100(26(1X,A2)/))",
                  FLIST().as(&G.ATLIST(1), G.NATM));
        // 3.
        WRITE(io, IUCON, "(/'  Atomic composition of ',A8,'  '$)", FLIST().a(R.SPNAME));
        common::LINE80 L;
        common::RDLINE(io, L);
        // 4. The slots are filled afresh.
        for (int I = 1; I <= species::NSLOT; ++I) {
            R.SPNAT(I) = 0;
            R.SPSYM(I).blank();
        }
        int NS = 0;
        int P = 1;
        for (;;) {
            // 5. Blanks up to the next term; the end of the line ends the list.
            while (L(P) == ' ' && P < 80) ++P;
            if (L(P) == ' ') return true;
            // 6., 7. The term: a count of 1 to 3 digits (negative only for the
            //    electron, the charge of a positive ion) and the symbol after it.
            SYM2 SYM;
            int ICNT = 0;
            if (!species::read_atom_term(L, P, SYM, ICNT)) {
                break;  // a data error
            }
            // 8. A new symbol joins the list.
            int M = 1;
            while (M <= G.NATM && G.ATLIST(M) != SYM) ++M;
            if (M > G.NATM) {
                if (G.NATM == MAXATM) {
                    WRITE(io, IUCON, "(' Too many atom types in this file (max',I4, '): input aborted')",
                          FLIST().i(MAXATM));
                    return false;
                }
                G.NATM = G.NATM + 1;
                G.ATLIST(G.NATM) = SYM;
            }
            // 9. Its slot.
            if (NS == species::NSLOT) {
                WRITE(io, IUCON, "(/' Molecules with more than 6 atom types are', ' not allowed. Input terminated.')");
                return false;
            }
            NS = NS + 1;
            R.SPNAT(NS) = (int16_t)ICNT;
            R.SPSYM(NS) = SYM;
            // 10. The symbol must end in a blank before the end of the line.
            if (P > 80) {
                break;  // a data error
            }
        }
        // 11.
        WRITE(io, IUCON, "(' Data error; try again')");
    }
}

AskResult ASKS0(common::Channels& io, const NAME8& NAME, int L, float& ENTRY, float LOW, float HIGH)
{
    retype_rule RT;
    for (;;) {
        // 1.
        if (L == 298)
            WRITE(io, IUCON, "(' Enter S0 (cal/mol-K) for ',A,' at 298.15 K ', '(0 to extrapolate): '$)",
                  FLIST().a(NAME));
        else
            WRITE(io, IUCON, "(' Enter S0 (cal/mol-K) for ',A, ' at',I5,' K (0 to extrapolate): '$)",
                  FLIST().a(NAME).i(L));
        float X = 0.0f;
        if (!read_number(io, X)) continue;
        // 2. Not above 0: declined, or refused.
        if (X <= 0.0f) {
            if (common::YESNO(io, "Do you want to extrapolate?")) return EXTRAPOLATE;
            WRITE(io, IUCON, "(' S must be larger than 0; try again.')");
            continue;
        }
        // 3., 4., 5.
        if (!RT.accept(io, X, LOW, HIGH)) continue;
        ENTRY = X;
        return ENTERED;
    }
}

AskResult ASKDH(common::Channels& io, const NAME8& NAME, int L, float& ENTRY, float LOW, float HIGH)
{
    // 1. At 298.15 K the value is 0 by definition.
    if (L == 298) {
        WRITE(io, IUCON, "(' H-H(298.15) = 0 (kcal/mol) for ',A)", FLIST().a(NAME));
        ENTRY = 0.0f;
        return ENTERED;
    }
    retype_rule RT;
    for (;;) {
        // 2.
        WRITE(io, IUCON, "(' Enter H-H(298.15) (kcal/mol) for ',A, ' at',I5,' K (0 to extrapolate): '$)",
              FLIST().a(NAME).i(L));
        float X = 0.0f;
        if (!read_number(io, X)) continue;
        // 3. 0: declined, or refused.
        if (X == 0.0f) {
            if (common::YESNO(io, "Do you want to extrapolate?")) return EXTRAPOLATE;
            WRITE(io, IUCON, "(' value can not be 0; try again.')");
            continue;
        }
        // 4. The sign of H - H(298.15) follows from the side of 298.15 K.
        if (L == 200 && X > 0.0f) {
            WRITE(io, IUCON, "(' H - H(298.15) must be negative for', ' T < 298.15K; try again.')");
            continue;
        }
        if (L > 298 && X < 0.0f) {
            WRITE(io, IUCON, "(' H - H(298.15) must be positive for', ' T > 298.15K; try again.')");
            continue;
        }
        // 5.
        if (!RT.accept(io, X, LOW, HIGH)) continue;
        ENTRY = X;
        return ENTERED;
    }
}

}  // namespace manager
