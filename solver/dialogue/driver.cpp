// driver.cpp: DRIVER, the run loop of EQUIMIX, with the monitor dialogue MONSET and
// the printer pauses PRTON and PRTOFF.
//
// The set-up loop goes through labelled steps, which the change options name:
//   A  species data file          B  phases and species      C  populations
//   D  current setup and changes  E  run mode
//   F  a single run               G  a table of (P,T) cases  H  end of run
// The saved-output (or table) file and the monitor file live for one run: they are
// opened by that run's questions and closed at its end, H.
#include <cstring>

#include "common/dialog.h"
#include "common/format.h"
#include "solver/dialogue/dialogue.h"
#include "solver/engine/engine.h"

namespace dialogue {

using common::FLIST;
using common::RLIST;
using common::WRITE;
using common::YESNO;

// PRTON, PRTOFF: the pauses in which a user at an IBM-PC may switch the printer on
// and off for the results.
void PRTON(common::Channels& io)
{
    WRITE(io, common::IUCON, "(/)");
    common::PAUSE(io, "On IBM-PC, use <ctrl-PrtSc> to start printer (optional).");
}

void PRTOFF(common::Channels& io)
{
    WRITE(io, common::IUCON, "(/)");
    common::PAUSE(io, "On IBM-PC, use <ctrl-PrtSc> to stop printer (optional).");
}

// MONSET: the monitor level of the next run, and whether its monitor goes to a file.
void MONSET(common::Channels& io, RunLoop& D, STATE& S)
{
    const int CON = common::IUCON;
    if (!YESNO(io, "Do you want to MONITOR the run (probably not)?")) {
        S.MONLEV = 0;
        return;
    }
    for (;;) {
        WRITE(io, CON, "(/' Monitor levels:'/ '   0 none'/ '   1 (T,P) state iteration monitor'/ "
                   "'   2 instructive method-study monitor'/ '   3 abbreviated diagnostic monitor'/ "
                   "'   4 full diagnostic monitor'/ ' Monitor level? '$)");
        int LEV = 0;
        if (common::READLD(io, CON, RLIST().i(LEV)) != common::RDOK) continue;
        if (LEV < 0 || LEV > 4) {
            WRITE(io, CON, "(/' Do not bother to monitor unless', ' you can follow this instruction:')");
            continue;
        }
        S.MONLEV = LEV;
        break;
    }
    if (YESNO(io, "Do you want the MONITOR OUTPUT in a FILE?")) {
        S.MONOUT = IUMFL;
        int IUNF = 0;
        common::GETFIL(io, IUMFL, D.MONNAM, 0, IUNF);
    }
    PRTON(io);
}

void session_failed(common::Channels& io, int STATUS)
{
    if (io.status < STATUS) io.status = STATUS;
}

// failure_message: the message for a failure code of the engine; false (nothing written)
// for success and for any code without a message.
bool failure_message(common::Channels& io, int IERR)
{
    const int CON = common::IUCON;
    switch (IERR) {
    case 1:
        WRITE(io, CON, "(/' The calculation FAILED because of a', ' singularity.  Try changing the setup.')");
        return true;
    case 2:
        WRITE(io, CON, "(/' The calculation FAILED to converge.', '  This rare event deserves attention!')");
        failure_request(io);
        return true;
    case 3:
        WRITE(io, CON, "(/' You specified IMPOSSIBLE populations.', '  Try again.'/)");
        return true;
    case 4:
        WRITE(io, CON, "(/' Important species must be present at populations', ' to rare for even EQUIMIX.'/ "
                   "' Try changing the setup.')");
        return true;
    default:
        return false;
    }
}

namespace {

// The banner, the offer of the method explanation and the species data note.
void banner(common::Channels& io)
{
    const int CON = common::IUCON;
    WRITE(io, CON, "(///' EQUIMIX chemical equilibrium solver, ',A// "
               "' Finds the equilibrium state for a system consisting of one or more phases.'/ "
               "' The gas phase is treated as a mixture of ideal gases, and condensed phases'/ "
               "' are treated as ideal solutions.  Specific heats are temperature-dependent.'/)",
          FLIST().a(VERSN, 16));
    WRITE(io, CON, "(/' You should be able to run EQUIMIX by responding to the prompts.  Try it!'// "
               "' For more information or for help with difficult cases call the program author:'// "
               "'     The EQUIMIX project: read the file README.md that comes with'/ "
               "'     the program sources.  It tells how to build, run and test EQUIMIX,'/ "
               "'     and how to report a difficult case: rerun it with the full'/ "
               "'     monitor (level 4) in a file and send that file with the case.'/)");
    if (YESNO(io, "Do you want a brief explanation of the method?")) {
        METHOD(io);
        common::PAUSE(io, "Thank you for your interest in this FANTASTIC method!");
    }
    WRITE(io, CON, "(//' Species thermochemical data are required.  You can', ' enter the data from the'/ "
               "' JANNAF tables, but you are then limited to running', ' at a given (T,P).  Or,'/ "
               "' if you use only the species in a JANNAF data file,', ' you can avoid data input'/ "
               "' and run with other state specifications.  Several', ' useful species data files'/ "
               "' are provided with this disk.  It is easy to create', ' other species data files'/ "
               "' with the file managing program SPECKIT.  Data files', ' with extents .FRD are'/ "
               "' EQUIMIX Unformatted Data (fast-read) files.  For more', ' on species data files,'/ "
               "' read the file SPECIES.DOC on this disk.'//)");
}

// F: one run at the pair chosen.  Returns with the run reported (or its failure).
void single_run(common::Channels& io, RunLoop& D, STATE& S)
{
    const int CON = common::IUCON;
    // 1-3. Sound speed, saved output, monitor.
    WRITE(io, CON, "(/' The sound speed can be calculated, but then', ' the calculations take longer.')");
    S.KSOUND = YESNO(io, "Do you want the SOUND SPEED?") ? 1 : 0;
    D.KSAVE = 0;
    if (YESNO(io, "Do you want to SAVE the run OUTPUT in a file?")) {
        int IUNF = 0;
        common::GETFIL(io, IUSAV, D.SAVNAM, 0, IUNF);
        D.KSAVE = 1;
    }
    MONSET(io, D, S);

    // 4-5. The run, and its failure by code (any other code is success).
    WRITE(io, CON, "(/' Working; PLEASE WAIT!')");
    engine::SPROP(S, engine::emode::FRESH);
    if (failure_message(io, S.IERR)) {
        session_failed(io, EXIT_RUNFAILED);
        if (D.KLAST == 1) static_cast<engine::COMPOSITION&>(S) = D.LCOMP;  // the last completed run stays reusable
        return;
    }

    // 6. The last run: its atoms and populations may be reused.
    D.LNA = S.NA;
    for (int I = 1; I <= S.NA; ++I) {
        D.LANAME(I) = S.ANAME(I);
        D.LA(I) = S.A(I);
    }
    D.KLAST = 1;
    D.KSAME = 2;

    // 7-8. The results, on the console and in the saved output.
    WRITE(io, CON, "(/' OUTPUT READY. Note: <ctrl-s> stops/starts', ' IBM-PC display.')");
    D.KJAN = YESNO(io, "Do you want to see the JANNAF data used?");
    PRTON(io);
    if (D.KJAN) JANLST(io, S, CON);
    REPORT(io, S, CON);
    WARNEX(io, S, CON);
    if (D.KSAVE != 0) {
        if (D.KJAN) JANLST(io, S, IUSAV);
        REPORT(io, S, IUSAV);
        WARNEX(io, S, IUSAV);
    }

    // 9. The sound speed, after everything printed from the composition.
    D.LCOMP = S;  // as the run leaves it, for the frozen option of a later run
    if (S.KSOUND == 1) {
        WRITE(io, CON, "(/' Calculating the sound speed;   PLEASE WAIT!'/)");
        engine::GSOUND(S);
        engine::PSOUND(io, S, CON);
        if (D.KSAVE != 0) engine::PSOUND(io, S, IUSAV);
        // Completed evaluations leave the composition at (T, 0.995 P), which then
        // stands for the run's; a failed one leaves its unfinished iterate (mol
        // fractions up to HUGE), and the run's own composition is put back.
        if (S.IERR != 0)
            static_cast<engine::COMPOSITION&>(S) = D.LCOMP;
        else
            D.LCOMP = S;
    }
}

// The reason a file was not saved, as the system gives it.
void not_saved_reason(common::Channels& io, int ERRNO)
{
    WRITE(io, common::IUCON, "(' The system says: ',A)", FLIST().a(std::strerror(ERRNO)));
}

// H: close the files of the run and name them; a file whose writing failed (a full
// disk, say) is named as not saved, with the system's reason.  True when the user
// quits.
bool end_run(common::Channels& io, RunLoop& D, STATE& S)
{
    const int CON = common::IUCON;
    if (S.MONOUT == IUMFL) {
        if (const int E = common::FCLOSE(io, IUMFL); E == 0) {
            WRITE(io, CON, "(/' The run MONITOR was SAVED in file ',A)", FLIST().a(D.MONNAM));
        } else {
            WRITE(io, CON, "(/' The run MONITOR was NOT SAVED in file ',A)", FLIST().a(D.MONNAM));
            not_saved_reason(io, E);
            session_failed(io, EXIT_NOTSAVED);
        }
        S.MONOUT = common::IUCON;
    }
    if (D.KSAVE != 0) {
        if (const int E = common::FCLOSE(io, IUSAV); E == 0) {
            WRITE(io, CON, "(/' The OUTPUT for this run was SAVED in file ',A)", FLIST().a(D.SAVNAM));
        } else {
            WRITE(io, CON, "(/' The OUTPUT for this run was NOT SAVED in file ',A)", FLIST().a(D.SAVNAM));
            not_saved_reason(io, E);
            session_failed(io, EXIT_NOTSAVED);
        }
    }
    if (D.KSAVE == 2 && YESNO(io, "Do you want to see how to load in LOTUS 123?")) LOTHLP(io);
    D.KSAVE = 0;
    PRTOFF(io);
    if (YESNO(io, "Do you want to QUIT EQUIMIX?")) {
        WRITE(io, CON, "(///23X,'Good bye!  Come again!'//)");
        return true;
    }
    return false;
}

}  // namespace

// DRIVER: the banner, then set-up and runs until the user quits (the caller stops
// the program).
void DRIVER(common::Channels& io, STATE& S, FILETAB& F)
{
    RunLoop LOOP;  // as long as the session
    const int CON = common::IUCON;
    // Start: the monitor on the console, no last run.
    S.FT = &F;
    S.IO = &io;
    S.MONOUT = common::IUCON;
    S.MONLEV = 0;
    LOOP.LNA = 0;
    LOOP.KLAST = 0;
    LOOP.KSAVE = 0;
    banner(io);

    enum { A, B, C, D, E, FRUN, GRUN, H } STEP = A;
    for (;;) {
        switch (STEP) {
        case A:  // species data file
            GETSPF(io, F);
            STEP = YESNO(io, "Is this the file you wanted?") ? B : A;
            break;

        case B:  // phases and species
            SELSPC(io, LOOP, S, F);
            if (S.IERR != 0) {
                STEP = A;
                break;
            }
            LOOP.KLAST = 0;
            if (YESNO(io, "Do you want to CHECK the ATOMS in the molecules?")) LSTATM(io, S, CON);
            if (LOOP.KSAME > 0) {
                // The populations of the last run stay.
                WRITE(io, CON, "(/' The mixture has the SAME ATOMS as in ', 'the last run.')");
                LOOP.KSAME = 2;
                STEP = D;
                break;
            }
            STEP = C;
            break;

        case C: {  // populations, of atoms or from reactants
            WRITE(io, CON, "(/' Would you rather specify atom populations', ' or reactant mols (a/r)? '$)");
            char ANS[1] = {' '};
            if (common::READF(io, CON, "(A)", RLIST().a(ANS, 1)) != common::RDOK) break;
            if (ANS[0] == 'R' || ANS[0] == 'r') {
                GETRCT(io, S, F);
                if (S.IERR != 0) break;  // ask again
            } else {
                GETPOP(io, S);
            }
            if (LOOP.KSAME == 2) LOOP.KSAME = 1;
            STEP = D;
            break;
        }

        case D: {  // current setup; changes
            WRITE(io, CON, "(/' This is the CURRENT SETUP:'/)");
            LSTPHS(io, S, CON);
            LSTPOP(io, S, CON);
            if (!YESNO(io, "Do you want to make any SETUP CHANGES?")) {
                STEP = E;
                break;
            }
            WRITE(io, CON, "(/' Change options:'// '   0  No changes after all...sorry!'/ "
                       "'   1  Select species from a DIFFERENT DATA FILE'/ "
                       "'   2  Select DIFFERENT SPECIES (same data file)'/ "
                       "'   3  Change ATOM POPULATIONS (same species)'/ '   4  QUIT EQUIMIX'// "
                       "' Change option?  '$)");
            int IOPT = -1;
            if (common::READLD(io, CON, RLIST().i(IOPT)) != common::RDOK) break;  // the setup again
            switch (IOPT) {
            case 0:
                WRITE(io, CON, "(/' No apologies are necessary. Have a good day!')");
                STEP = E;
                break;
            case 1: STEP = A; break;
            case 2: STEP = B; break;
            case 3: STEP = C; break;
            case 4: return;  // stop, without the good-bye
            default: break;  // out of range: the setup again
            }
            break;
        }

        case E:  // run mode and state
            RUNMOD(io, LOOP, S);
            if (S.IERR != 0) {
                STEP = D;
                break;
            }
            STEP = S.MODEI == engine::modei::TABLE ? GRUN : FRUN;
            break;

        case FRUN:
            single_run(io, LOOP, S);
            STEP = H;
            break;

        case GRUN:
            table_run(io, LOOP, S);
            STEP = H;
            break;

        case H:
            if (end_run(io, LOOP, S)) return;
            STEP = D;
            break;
        }
    }
}

}  // namespace dialogue
