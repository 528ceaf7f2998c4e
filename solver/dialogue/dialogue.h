// dialogue.h: EQUIMIX's console dialogues around a run.
#pragma once
#include "common/versn.h"
#include "solver/state/lstatm.h"
#include "solver/state/state.h"
#include "solver/state/filetab.h"

namespace dialogue {

using engine::STATE;
using thermo::FILETAB;

// The memory of the run loop: what the set-up dialogue and the runs of a session
// leave for the later ones.  It lives as long as the run loop.
struct RunLoop {
    int KMAN = 0;                        // nonzero: species typed by hand, only (T,P) runs
    int KSAME = 0;                       // 0 other atoms; 1 same atom kinds; 2 same atoms and populations
    int KLAST = 0;                       // 1 when a completed single run can be reused
    int LNA = 0;                         // last completed run: atom kinds (0 = none) ...
    engine::arr1<common::SYM2, engine::MAXA> LANAME{};  // ... their symbols ...
    engine::arr1<double, engine::MAXA> LA{};            // ... and populations
    engine::COMPOSITION LCOMP{};         // ... and the composition it left (a failed run
                                         // puts it back: its own iterate may be absurd)
    int NPT = 0;                         // table of cases: pressures (atm) ...
    int NTT = 0;                         // ... and temperatures (K), in the order typed
    engine::arr1<float, engine::MAXT> PTAB{};
    engine::arr1<float, engine::MAXT> TTAB{};
    common::FNAME32 SAVNAM;              // the saved-output or table file of this run
    int KSAVE = 0;                       // save mode: 0 none, 1 run output, 2 table file
    bool KJAN = false;                   // the JANNAF listing was asked for
    common::FNAME32 MONNAM;              // the monitor file of this run
};

// Exit statuses of EQUIMIX: 0 every run succeeded and every file was written; 1 the
// answers ended (the program's entry); 3 a run or a table case failed; 4 a file could
// not be written (this outranks 3).
constexpr int EXIT_RUNFAILED = 3;
constexpr int EXIT_NOTSAVED = 4;
// Raise the session's exit status (io.status) to STATUS.
void session_failed(common::Channels& io, int STATUS);

// Channels of EQUIMIX.
constexpr int IUSAV = 8;   // saved output and table file
constexpr int IUSPF = 9;   // species data file
constexpr int IUMFL = 10;  // monitor file
using common::VERSN;

// The program: banner, set-up loop, runs; returns when the user quits.
void DRIVER(common::Channels& io, STATE& S, FILETAB& F);
void MONSET(common::Channels& io, RunLoop& D, STATE& S);
void PRTON(common::Channels& io);
void PRTOFF(common::Channels& io);

// Species data file for a run.
void GETSPF(common::Channels& io, FILETAB& F);

// Phases and species; listings.
void SELSPC(common::Channels& io, RunLoop& D, STATE& S, const FILETAB& F);
void LSTPHS(common::Channels& io, const STATE& S, int UNIT);
using engine::LSTATM;

// Atom populations and reactants.
void GETPOP(common::Channels& io, STATE& S);
void GETRCT(common::Channels& io, STATE& S, const FILETAB& F);
void GETFRZ(common::Channels& io, RunLoop& D, STATE& S);
void LSTPOP(common::Channels& io, const STATE& S, int UNIT);

// Run mode and state input.
void RUNMOD(common::Channels& io, RunLoop& D, STATE& S);

// Results report.
void REPORT(common::Channels& io, const STATE& S, int UNIT);
void JANLST(common::Channels& io, const STATE& S, int UNIT);  // at the mixture state's T
void WARNEX(common::Channels& io, const STATE& S, int UNIT);
void METHOD(common::Channels& io);

// Table of (P,T) cases.
void TABTPL(common::Channels& io, const STATE& S, int UNIT);
void TABHED(common::Channels& io, const STATE& S, int UNIT);
void LOTHLP(common::Channels& io);
// The table run: its questions and cases; D.KSAVE 2 when the rows went to the file
// D.SAVNAM (still open on IUSAV), else 0.  The driver's end of run follows.  WORKERS:
// the threads that solve the cases (TABLE_AUTO: as many as pay, up to 4; 0: none, the
// cases in turn); with the monitor on or a typed species the cases are always solved
// in turn.  The output is the same for every number.
constexpr int TABLE_AUTO = -1;
void table_run(common::Channels& io, RunLoop& D, STATE& S, int WORKERS = TABLE_AUTO);
// The version line and the request to send the monitor output after a failure.
void failure_request(common::Channels& io);
// The message of an engine failure code 1-4 (true); false for any other code.
bool failure_message(common::Channels& io, int IERR);

// EQUIMIX's variant of the file open (installed as common::OPNFIL at start).
void opnfil_equimix(common::Channels& io, int IUNIT, common::FNAME32& FNAME, int& ISTAT, int& IUNF);

}  // namespace dialogue
