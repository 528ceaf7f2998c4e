// table.cpp: the table run, a matrix of (P,T) cases, one row of 10-character
// columns per case on the console and, when asked, in a text file for LOTUS 123.
//   table_run  the questions and the cases (the driver's end of run follows it)
//   TABTPL  the console template that names the columns
//   TABHED  heading lines 1-4 of the file: labels in quotes, which LOTUS reads as
//           labels, each 10 characters wide, so every number lands under its label
//   LOTHLP  how to load the file in LOTUS 123
#include <string>

#include "common/channel.h"
#include "common/dialog.h"
#include "common/format.h"
#include "common/units.h"
#include "solver/dialogue/dialogue.h"
#include "solver/engine/engine.h"

namespace dialogue {

using common::FLIST;
using common::WRITE;
using common::YESNO;

// The request that follows a failure the user should report (also the driver's).
void failure_request(common::Channels& io)
{
    WRITE(io, common::IUCON, "(/' Run with EQUIMIX version ',A)", FLIST().a(VERSN, 16));
    WRITE(io, common::IUCON, "(/' Please rerun the problem to get the', ' full MONITOR output, and send the'/ "
                         "' monitor output to the author.  Help', ' us improve your EQUIMIX!'/)");
}

namespace {

// One row: T, p (atm), molal mass, V, U, H, S, the sound speed and the mixture mol
// fractions, edited into ROW.  The same text goes to the console, after an empty
// line, and to the file, so it is edited once.
void table_row(common::Channels& io, const STATE& S, double PATM, std::string& ROW)
{
    const double HEAD[8] = {S.T, PATM, S.WM, S.V, S.U, S.H, S.S, S.CSOUND};
    FLIST L;
    L.reals(HEAD, 8).reals(&S.XMIX(1), S.NS);
    common::FMTSTR(io, ROW, "(F10.2,F10.6,F10.4,1PE10.3,3(E10.2), 0PF10.1,100(1PE10.3))", L);
}

}  // namespace

// table_run: every pressure (outer) at every temperature (inner), each a (T,P) run
// from a fresh estimate.  The first failure ends the table; the rows written so far
// stay.  D.KSAVE becomes 2 when the rows go to the file D.SAVNAM (open on IUSAV), else 0.
void table_run(common::Channels& io, RunLoop& D, STATE& S)
{
    const int CON = common::IUCON;
    // 1. Sound speed.
    WRITE(io, CON, "(/' Your table can include the sound speed,', ' but the tabulation takes longer.')");
    S.KSOUND = YESNO(io, "Do you want the SOUND SPEED?") ? 1 : 0;
    // 2. The table file.
    WRITE(io, CON, "(/' You can SAVE your tabular output in a file and', ' plot it later.  If you'/ "
               "' will use LOTUS 123, save as <name>.PRN'/)");
    D.KSAVE = 0;
    if (YESNO(io, "Do you want to SAVE the data in a file?")) {
        int IUNF = 0;
        common::GETFIL(io, IUSAV, D.SAVNAM, 0, IUNF);
        D.KSAVE = 2;
    }
    // 3. Last chance.
    WRITE(io, CON, "(/' Ready to run and display your table of cases.')");
    if (YESNO(io, "Do you want to ABORT this run?")) return;
    // 4-5.
    MONSET(io, D, S);
    PRTON(io);
    LSTPOP(io, S, CON);
    TABTPL(io, S, CON);
    if (D.KSAVE != 0) TABHED(io, S, IUSAV);
    // 6. No later run may reuse a composition of the table; every case is a (T,P) run.
    D.LNA = 0;
    D.KLAST = 0;
    S.MODEI = engine::modei::TP;

    // 7. The cases.
    std::string ROW;
    for (int I = 1; I <= D.NPT; ++I) {
        const double PATM = (double)D.PTAB(I);
        S.P = common::ATM * PATM;
        for (int J = 1; J <= D.NTT; ++J) {
            S.T = (double)D.TTAB(J);
            engine::SPROP(S, engine::emode::FRESH);
            if (S.IERR != 0) session_failed(io, EXIT_RUNFAILED);
            if (S.IERR == engine::ierr::POPULATIONS) {
                WRITE(io, CON, "(/'  IMPOSSIBLE populations; try again.'/)");
                return;
            }
            if (S.IERR != 0) {
                WRITE(io, CON, "(/' The calculation FAILED for T =', F8.2,'   P =',1PE12.4,' atm.'/)",
                      FLIST().r(S.T).r(PATM));
                failure_request(io);
                return;
            }
            // The sound speed's evaluations leave the composition of the last of
            // them, at (T, 0.995 P): the row and its warnings show the case's own.
            // Without the sound speed GSOUND evaluates nothing, and there is nothing
            // to keep.
            if (S.KSOUND != 0) {
                const engine::COMPOSITION CASE = S;
                engine::GSOUND(S);
                static_cast<engine::COMPOSITION&>(S) = CASE;
            } else {
                engine::GSOUND(S);
            }
            table_row(io, S, PATM, ROW);
            common::ENDREC(io, CON);
            common::WRITETEXT(io, CON, ROW);
            WARNEX(io, S, CON);
            if (D.KSAVE != 0) {
                common::WRITETEXT(io, IUSAV, ROW);
                WARNEX(io, S, IUSAV);
            }
        }
    }
}

// TABTPL: the column labels as they stand over the console rows; the species
// columns carry the species names.
void TABTPL(common::Channels& io, const STATE& S, int UNIT)
{
    FLIST L;
    for (int J = 1; J <= S.NS; ++J) L.a(S.SNAME(J));
    WRITE(io, UNIT, "(/' Template for EQUIMIX data output:'// "
                "' The mixture mol fractions are given where names appear.'// "
                "' |T, K     |P, atm   |m, g/mol |V, m3/kg |', "
                "'U, J/kg  |H, J/kg  |S, J/kgK |c,m/s   |', 50(7('|',A8,1X),'|',A8,'|'))",
          L);
    if (S.KFROZ != engine::kfroz::EQUILIBRIUM) WRITE(io, UNIT, "(/' These runs were made with frozen mol fractions.'/)");
}

// TABHED: lines 1-4 of the table file.  Each group of the label lines ends with the
// opening quote of its next repetition, so lines 2 and 4 end with one extra quote.
void TABHED(common::Channels& io, const STATE& S, int UNIT)
{
    FLIST L;
    for (int I = 1; I <= S.NA; ++I) L.a(S.ANAME(I)).r(S.A(I));
    WRITE(io, UNIT, "(' \"EQUIMIX\"'/ ' \"Atoms: \"',100('\"',A2,' mols=\"',1PE10.3,'\";       \"'))", L);
    if (S.KFROZ == engine::kfroz::EQUILIBRIUM)
        WRITE(io, UNIT, "(' \"       \"',7('\"        \"'), '\" mixture\"\"   mol  \"\"fraction\"')");
    else
        WRITE(io, UNIT, "(' \"       \"',7('\"        \"'), '\" frozen \"\" mixture\"\"   mol  \"\"fraction\"')");
    FLIST N;
    for (int J = 1; J <= S.NS; ++J) N.a(S.SNAME(J));
    WRITE(io, UNIT, "( ' \"   T, K\"\"  P, atm\"\"m, g/mol\"\"V, m3/kg\"', "
                "'\" U, J/kg\"\" H, J/kg\"\"S, J/kgK\"\" c, m/s \"', 100('\"',A8,'\"'))",
          N);
}

// LOTHLP: loading the table file in LOTUS 123.
void LOTHLP(common::Channels& io)
{
    WRITE(io, common::IUCON,
          "(/' The headings are in quotes so that the', ' file can be read by LOTUS 123.'/ "
          "' The columns are all 10 characters wide.'// "
          "' Here is how you get your tabulated data into', ' LOTUS 123;'// "
          "'   1.  Set up 10 character columns by LOTUS commands:'/ "
          "'          Worksheet, Global, Column-width, 10'// "
          "'   2.  Set up for 3-digit floating point display by', ' LOTUS commands:'/ "
          "'          Worksheet, Global, Format, Scientific, 2'// "
          "'   3.  Fetch the file <name.PRN> by LOTUS commands:'/ "
          "'          File, Import, Numbers, <name>'//)");
}

}  // namespace dialogue
