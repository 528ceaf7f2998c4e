// main.cpp: the entry of EQUIMIX.  The channels, the problem state and the file
// species table live for the whole program; the run loop returns when the user
// quits, and the program stops.  At the end of console input the entry closes every
// file, says so on standard error and ends with a non-zero status.
#include "common/channel.h"
#include "common/dialog.h"
#include "common/format.h"
#include "solver/dialogue/dialogue.h"

int main()
{
    common::Channels& io = common::shared_channels();
    engine::STATE S;
    thermo::FILETAB F;
    return common::RUNPROGRAM(io, "EQUIMIX", [&](common::Channels& io) {
        io.opnfil = dialogue::opnfil_equimix;
        dialogue::DRIVER(io, S, F);
        common::WRITE(io, common::IUCON, "('Stop - Program terminated.')");
    });
}
