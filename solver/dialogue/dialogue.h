// dialogue.h: EQUIMIX's console dialogues around a run.
#pragma once
#include "common/versn.h"
#include "solver/state/lstatm.h"
#include "solver/state/state.h"
#include "solver/state/filetab.h"

namespace dialogue {

using engine::STATE;
using thermo::FILETAB;

// Channels of EQUIMIX.
constexpr int IUSAV = 8;   // saved output and table file
constexpr int IUSPF = 9;   // species data file
constexpr int IUMFL = 10;  // monitor file
using common::VERSN;

// The program: banner, set-up loop, runs; returns when the user quits.
void DRIVER(STATE& S, FILETAB& F);
void MONSET(STATE& S);
void PRTON();
void PRTOFF();

// Species data file for a run.
void GETSPF(FILETAB& F);

// Phases and species; listings.
void SELSPC(STATE& S, const FILETAB& F);
void LSTPHS(const STATE& S, int UNIT);
using engine::LSTATM;

// Atom populations and reactants.
void GETPOP(STATE& S);
void GETRCT(STATE& S, const FILETAB& F);
void GETFRZ(STATE& S);
void LSTPOP(const STATE& S, int UNIT);

// Run mode and state input.
void RUNMOD(STATE& S);

// Results report.
void REPORT(const STATE& S, int UNIT);
void JANLST(const STATE& S, int UNIT);  // at the mixture state's T
void WARNEX(const STATE& S, int UNIT);
void METHOD();

// Table of (P,T) cases.
void TABTPL(const STATE& S, int UNIT);
void TABHED(const STATE& S, int UNIT);
void LOTHLP();
// The table run: its questions and cases; KSAVE 2 when the rows went to the file
// SAVNAM (still open on IUSAV), else 0.  The driver's end of run follows.
void TABRUN(STATE& S, common::FNAME32& SAVNAM, int& KSAVE);
// The version line and the request to send the monitor output after a failure.
void FAILRQ();
// The message of an engine failure code 1-4 (true); false for any other code.
bool FAILMS(int IERR);

// EQUIMIX's variant of the file open (installed as common::OPNFIL at start).
void OPNFEQ(int IUNIT, common::FNAME32& FNAME, int& ISTAT, int& IUNF);

}  // namespace dialogue
