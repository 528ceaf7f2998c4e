// main.cpp: the entry of EQUIMIX.  The problem state and the file species table live
// for the whole program; the run loop returns when the user quits, and the program
// stops.  At the end of console input the entry closes every file, says so on
// standard error and ends with a non-zero status.
#include "common/channel.h"
#include "common/dialog.h"
#include "common/format.h"
#include "solver/dialogue/dialogue.h"

namespace {

engine::STATE S;
thermo::FILETAB F;

void EQUIMIX()
{
    common::OPNFIL = dialogue::OPNFEQ;
    dialogue::DRIVER(S, F);
    common::WRITE(common::IUCON, "('Stop - Program terminated.')");
}

}  // namespace

int main() { return common::RUNPROGRAM("EQUIMIX", EQUIMIX); }
