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
void DRIVER(common::Channels& io, STATE& S, FILETAB& F);
void MONSET(common::Channels& io, STATE& S);
void PRTON(common::Channels& io);
void PRTOFF(common::Channels& io);

// Species data file for a run.
void GETSPF(common::Channels& io, FILETAB& F);

// Phases and species; listings.
void SELSPC(common::Channels& io, STATE& S, const FILETAB& F);
void LSTPHS(common::Channels& io, const STATE& S, int UNIT);
using engine::LSTATM;

// Atom populations and reactants.
void GETPOP(common::Channels& io, STATE& S);
void GETRCT(common::Channels& io, STATE& S, const FILETAB& F);
void GETFRZ(common::Channels& io, STATE& S);
void LSTPOP(common::Channels& io, const STATE& S, int UNIT);

// Run mode and state input.
void RUNMOD(common::Channels& io, STATE& S);

// Results report.
void REPORT(common::Channels& io, const STATE& S, int UNIT);
void JANLST(common::Channels& io, const STATE& S, int UNIT);  // at the mixture state's T
void WARNEX(common::Channels& io, const STATE& S, int UNIT);
void METHOD(common::Channels& io);

// Table of (P,T) cases.
void TABTPL(common::Channels& io, const STATE& S, int UNIT);
void TABHED(common::Channels& io, const STATE& S, int UNIT);
void LOTHLP(common::Channels& io);
// The table run: its questions and cases; KSAVE 2 when the rows went to the file
// SAVNAM (still open on IUSAV), else 0.  The driver's end of run follows.
void TABRUN(common::Channels& io, STATE& S, common::FNAME32& SAVNAM, int& KSAVE);
// The version line and the request to send the monitor output after a failure.
void FAILRQ(common::Channels& io);
// The message of an engine failure code 1-4 (true); false for any other code.
bool FAILMS(common::Channels& io, int IERR);

// EQUIMIX's variant of the file open (installed as common::OPNFIL at start).
void OPNFEQ(common::Channels& io, int IUNIT, common::FNAME32& FNAME, int& ISTAT, int& IUNF);

}  // namespace dialogue
