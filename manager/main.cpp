// main.cpp: the entry of SPECKIT.  The channels and the species in memory live for
// the whole program; the task loop returns when the user quits, and the program
// stops.  At the end of console input the entry closes every file, says so on
// standard error and ends with a non-zero status.  Without arguments the program is its dialogue; --help and
// --version answer and end, any other argument is refused.
#include <cstring>
#include <iostream>
#include <string>

#include "common/channel.h"
#include "common/format.h"
#include "common/versn.h"
#include "manager/opnfil.h"
#include "manager/speckit.h"

namespace {

const char USAGE[] =
    "Usage: speckit [--help | --version]\n"
    "\n"
    "SPECKIT, the species file manager for EQUIMIX: it enters species data from\n"
    "JANNAF tables, extrapolates missing table values, displays and corrects\n"
    "species, merges species from files and saves species data files as formatted\n"
    "text (.DAT) or in the fast-read form (.FRD).\n"
    "\n"
    "Started without arguments it is a question-and-answer dialogue that reads its\n"
    "answers from standard input (a script of answers may be redirected to it); run\n"
    "it in data/ to name the sample files.  At the end of its input it closes its\n"
    "files and exits with status 1.  See README.md at the top of the source tree, and\n"
    "data/SPECIES.DOC for the species data files.\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::cout << USAGE;
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "SPECKIT " << std::string(common::VERSN, 16).substr(0, 6) << '\n';
        return 0;
    }
    if (argc > 1) {
        std::cerr << "speckit: unknown argument " << argv[1] << "\n\n" << USAGE;
        return 2;
    }
    // The program's channels and the species in memory, for the whole program.
    common::Channels io;
    manager::Memory G;
    return common::RUNPROGRAM(io, "SPECKIT", [&G](common::Channels& io) {
        io.opnfil = manager::OPNFSK;
        manager::TASKS(io, G);
        common::WRITE(io, common::IUCON, "('Stop - Program terminated.')");
    });
}
