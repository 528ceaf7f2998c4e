// main.cpp: the entry of SPECKIT.  The channels and the species in memory live for
// the whole program; the task loop returns when the user quits, and the program
// stops.  At the end of console input the entry closes every file, says so on
// standard error and ends with a non-zero status.
//
// Arguments: --help and --version are answered on standard output; any other is
// refused with the usage on standard error and status 2.  Without arguments the
// dialogue starts.
#include "common/args.h"
#include "common/channel.h"
#include "common/format.h"
#include "manager/opnfil.h"
#include "manager/manager.h"

namespace {

constexpr char USAGE[] =
    "Usage: speckit [--help | --version]\n"
    "\n"
    "SPECKIT, the species file manager for EQUIMIX: it enters species data from\n"
    "JANNAF tables, extrapolates missing table values, displays and corrects\n"
    "species, merges species from files and saves species data files as formatted\n"
    "text (.DAT) or in the fast-read form (.FRD).  Started without arguments it is a\n"
    "question-and-answer dialogue that reads its answers from standard input (the\n"
    "keyboard, or a file of answers: speckit < ANSWERS) and writes on standard\n"
    "output; the species files are named at its prompts.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "README.md at the top of the source tree tells how to build, run and test it;\n"
    "data/DATAFILE.DOC is the guide to the species data files (SPECIES.DOC in the\n"
    "program's texts).\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1) return common::program_arguments("SPECKIT", USAGE, argc, argv);
    // The program's channels and the species in memory, for the whole program.
    common::Channels io;
    manager::Memory G;
    return common::RUNPROGRAM(io, "SPECKIT", [&G](common::Channels& io) {
        io.opnfil = manager::OPNFSK;
        manager::TASKS(io, G);
        common::WRITE(io, common::IUCON, "('Stop - Program terminated.')");
    });
}
