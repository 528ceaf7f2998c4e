// fixsp.cpp: FIXSP, the correction of a species in memory; FIXLP, its display-and-
// change loop, which also ends every new entry; SHOWSP, the display with its "*"
// marks on the extrapolated entries; ASKT, the temperature of a table value.
//
// A corrected table value is judged by a window made from its neighbours in the
// current table: halfway between them give or take a tenth of their step inside the
// table, the step before continued at the ends, and at 298.15 K, 1.85 K from 300 K,
// within 5 % of the next step of the 300 K value.
#include "common/channel.h"
#include "common/format.h"
#include "manager/manager.h"

namespace manager {

using common::FLIST;
using common::IUCON;
using common::RLIST;
using common::WRITE;
using species::NGRID;
using species::TLABEL;

namespace {

// The plausibility window of entry J of the table X.
void window(const arr1<float, NGRID>& X, int J, float& LOW, float& HIGH)
{
    if (J == 1) {
        const float D = X(4) - X(3);
        LOW = X(2) - 1.2f * D;
        HIGH = X(2) - 0.6f * D;
    } else if (J == 2) {
        LOW = X(3) - 0.05f * (X(4) - X(3));
        HIGH = X(3);
    } else if (J == 3) {
        LOW = X(2);
        HIGH = X(2) + 0.05f * (X(4) - X(2));
    } else if (J < NGRID) {
        const float D = X(J + 1) - X(J - 1);
        LOW = X(J - 1) + 0.4f * D;
        HIGH = X(J - 1) + 0.6f * D;
    } else {
        const float D = X(59) - X(58);
        LOW = X(59) + 0.8f * D;
        HIGH = X(59) + 1.2f * D;
    }
}

}  // namespace

void FIXSP(common::Channels& io, Memory& G)
{
    // 1.
    if (G.NSPM == 0) {
        WRITE(io, IUCON, "(/' No species in memory.')");
        return;
    }
    // 2., 3. The first species of the name typed.
    LISTSP(io, G);
    NAME8 NAME;
    ASKNAM(io, NAME);
    for (int K = 1; K <= G.NSPM; ++K) {
        if (G.SP(K).SPNAME == NAME) {
            FIXLP(io, G, K);  // 4.
            return;
        }
    }
    WRITE(io, IUCON, "(/' Species ',A,' not found.')", FLIST().a(NAME));
}

void FIXLP(common::Channels& io, Memory& G, int K)
{
    SPREC& R = G.SP(K);
    bool SHOW = true;
    for (;;) {
        // 1., 2.
        if (SHOW) SHOWSP(io, G, K);
        SHOW = true;
        WRITE(io, IUCON, "(' Change:', ' Name Ref Type/den Atoms Molmass Enthform S(T) H(T)',"
                         " ' <return=none> ? '$)");
        char C = ' ';
        common::READF(io, IUCON, "(A1)", RLIST().a(&C, 1));
        // 3. Nothing to change.
        if (C == ' ') return;
        // 4. Any other answer counts as a change.
        G.KCHANG = 1;
        // 5.
        switch (C) {
        case 'N': case 'n':
            ASKNAM(io, R.SPNAME);
            break;
        case 'R': case 'r':
            ASKREF(io, R.SPNAME, R.SPREF);
            break;
        case 'T': case 't':
            ASKTYP(io, R.SPNAME, R.SPDENS);
            break;
        case 'A': case 'a':
            ASKATM(io, G, K);  // an aborted composition keeps the slots it filled
            MKATLS(io, G);
            break;
        case 'M': case 'm':
            ASKWM(io, R.SPNAME, R.SPWMOL);
            break;
        case 'E': case 'e':
            ASKHF(io, R.SPNAME, R.SPHFOR);
            break;
        case 'S': case 's':
        case 'H': case 'h': {
            // One table value: its temperature, its window, the value, the range.
            const bool ISS = C == 'S' || C == 's';
            int L, J;
            ASKT(io, L, J);
            arr1<float, NGRID>& X = ISS ? R.SPS0 : R.SPDH;
            float LOW, HIGH;
            window(X, J, LOW, HIGH);
            const AskResult RES = ISS ? ASKS0(io, R.SPNAME, L, X(J), LOW, HIGH)
                                   : ASKDH(io, R.SPNAME, L, X(J), LOW, HIGH);
            XRANGE(io, G, K, L, RES);
            break;
        }
        default:
            WRITE(io, IUCON, "(' Enter the first letter what you want', ' to change;  <return> for no change.')");
            SHOW = false;
            break;
        }
    }
}

void SHOWSP(common::Channels& io, const Memory& G, int K)
{
    const SPREC& R = G.SP(K);
    // 1., 2., 3. Name, reference, type and the atoms, on one line.
    WRITE(io, IUCON, "(/' ',A,2X,A$)", FLIST().a(R.SPNAME).a(R.SPREF));
    if (R.SPDENS != 0.0f)
        WRITE(io, IUCON, "('  density =',F6.3,' g/cc  '$)", FLIST().r(R.SPDENS));
    else
        WRITE(io, IUCON, "('  gas species           '$)");
    FLIST AT;
    for (int I = 1; I <= species::NSLOT; ++I)
        if (!R.SPSYM(I).isblank()) AT.i(R.SPNAT(I)).a(R.SPSYM(I));
    WRITE(io, IUCON, "(6(I4,A))", AT);
    // 4. The constants and the table heading.
    WRITE(io, IUCON,
          "(' Molal mass =',F10.5,' g/mol ', '   Enth. form.(298.15K) =',F9.3,' kcal/mol','  *=ext'/"
          " 1X,3('   T       S0       H-H0  ')/ 1X,3('   K   cal/mol-K  kcal/mol'))",
          FLIST().r(R.SPWMOL).r(R.SPHFOR));
    // 5. Three columns: 200-2000 K, 2100-4000 K, 4100-6000 K.
    for (int IR = 1; IR <= 20; ++IR) {
        FLIST L;
        for (int J = IR; J <= NGRID; J += 20)
            L.a(species::ISEXTR(R, J) ? "*" : " ", 1).i(TLABEL(J)).r(R.SPS0(J)).r(R.SPDH(J));
        WRITE(io, IUCON, "(1X,3(A1,I5,F9.3,F9.3,2X))", L);
    }
}

void ASKT(common::Channels& io, int& L, int& J)
{
    for (;;) {
        // 1.
        WRITE(io, IUCON, "(' Enter T, K:  '$)");
        float T = 0.0f;
        if (common::READLD(io, IUCON, RLIST().f(T)) != common::RDOK) continue;
        // 2.
        if (T < 200.0f || T > 6000.0f) {
            WRITE(io, IUCON, "(' T must be in the range 200-6000')");
            continue;
        }
        // 3., 4. The grid point at or below T; between 200 K and 300 K only the
        //    labels 200 and 298 name one.
        L = (int)(T + 0.000001f);
        if (L == 200) J = 1;
        else if (L == 298) J = 2;
        else if (L >= 300) J = L / 100;
        else continue;
        return;
    }
}

}  // namespace manager
