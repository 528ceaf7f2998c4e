// main.cpp: the entry of EQUIMIX.  The channels, the problem state and the file
// species table live for the whole program; the run loop returns when the user
// quits, and the program stops.  At the end of console input the entry closes every
// file, says so on standard error and ends with a non-zero status.
//
// Arguments: --help and --version are answered on standard output; any other is
// refused with the usage on standard error and status 2.  Without arguments the
// dialogue starts.
#include <cstring>
#include <iostream>
#include <string>

#include "common/channel.h"
#include "common/dialog.h"
#include "common/format.h"
#include "common/versn.h"
#include "solver/dialogue/dialogue.h"

namespace {

const char USAGE[] =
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

// The answer to the arguments ARGV[1..ARGC-1]: the exit status.
int ARGUMENTS(int ARGC, char** ARGV)
{
    if (ARGC == 2 && (std::strcmp(ARGV[1], "--help") == 0 || std::strcmp(ARGV[1], "--version") == 0)) {
        if (ARGV[1][2] == 'h') {
            std::cout << USAGE;
        } else {
            std::string V = common::VERSN;
            std::cout << "EQUIMIX " << V.erase(V.find_last_not_of(' ') + 1) << "\n";
        }
        if (std::cout.flush()) return 0;
        std::cerr << "equimix: standard output could not be written" << std::endl;
        return 1;
    }
    if (ARGC == 2) std::cerr << "equimix: unknown argument " << ARGV[1] << "\n\n";
    else std::cerr << "equimix: " << ARGC - 1 << " arguments; it takes one at most\n\n";
    std::cerr << USAGE;
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1) return ARGUMENTS(argc, argv);
    common::Channels io;
    engine::STATE S;
    thermo::FILETAB F;
    return common::RUNPROGRAM(io, "EQUIMIX", [&](common::Channels& io) {
        io.opnfil = dialogue::opnfil_equimix;
        dialogue::DRIVER(io, S, F);
        common::WRITE(io, common::IUCON, "('Stop - Program terminated.')");
    });
}
