// main.cpp: the entry of EQUIMIX.  The channels, the problem state and the file
// species table live for the whole program; the run loop returns when the user
// quits, and the program stops.  At the end of console input the entry closes every
// file, says so on standard error and ends with a non-zero status.
//
// Arguments: --help and --version are answered on standard output; any other is
// refused with the usage on standard error and status 2.  Without arguments the
// dialogue starts.
#include "common/args.h"
#include "common/channel.h"
#include "common/dialog.h"
#include "common/format.h"
#include "solver/dialogue/dialogue.h"

namespace {

constexpr char USAGE[] =
    "Usage: equimix [--help | --version]\n"
    "\n"
    "EQUIMIX, the chemical-equilibrium solver: the equilibrium state and the\n"
    "thermodynamic properties of a mixture of one ideal-gas phase and condensed\n"
    "phases, by the method of element potentials.  Started without arguments it is\n"
    "a question-and-answer dialogue that reads its answers from standard input (the\n"
    "keyboard, or a file of answers: equimix < ANSWERS) and writes on standard\n"
    "output; the species data files are named at its prompts.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "README.md at the top of the source tree tells how to build, run and test it;\n"
    "data/README.md describes the sample species files.\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1) return common::program_arguments("EQUIMIX", USAGE, argc, argv);
    common::Channels io;
    engine::STATE S;
    thermo::FILETAB F;
    return common::RUNPROGRAM(io, "EQUIMIX", [&](common::Channels& io) {
        io.opnfil = dialogue::opnfil_equimix;
        dialogue::DRIVER(io, S, F);
        common::WRITE(io, common::IUCON, "('Stop - Program terminated.')");
    });
}
