// main.cpp: THERMIN, the import of thermochemical polynomials into species data files.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "thermin/thermin.h"

int main(int argc, char** argv)
{
    // A write beyond a file-size limit fails (and is reported, the output left as it
    // was) instead of ending the program by a signal, which would leave its new file
    // behind.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> ARGS(argv + 1, argv + argc);
    const int RC = thermin::THMAIN(ARGS, std::cout, std::cerr);
    // What standard output could not take (a listing, the summary) is a failure too.
    if (!std::cout.flush()) {
        std::cerr << "thermin: standard output could not be written" << std::endl;
        return RC == 0 ? 1 : RC;
    }
    return RC;
}
