// args.cpp: --help and --version of the dialogue programs.
#include "common/args.h"

#include <cctype>
#include <cstring>
#include <iostream>
#include <string>

#include "common/versn.h"

namespace common {

// Only a lone, exactly spelled option is answered; the status is returned, not acted on here.
int program_arguments(const char* NAME, const char* USAGE, int ARGC, char** ARGV)
{
    std::string CMD = NAME;
    for (char& C : CMD) C = (char)std::tolower((unsigned char)C);
    if (ARGC == 2 && (std::strcmp(ARGV[1], "--help") == 0 || std::strcmp(ARGV[1], "--version") == 0)) {
        // Both accepted words start with two dashes, so the third character, h or v, tells them
        // apart.
        if (ARGV[1][2] == 'h') {
            std::cout << USAGE;
        } else {
            // Trailing blanks are cut from a copy; an all-blank text becomes empty, since npos + 1
            // is 0.
            std::string V = VERSN;
            std::cout << NAME << ' ' << V.erase(V.find_last_not_of(' ') + 1) << "\n";
        }
        // Flushing first makes a failed write show in the status.
        if (std::cout.flush()) return 0;
        std::cerr << CMD << ": standard output could not be written" << std::endl;
        return 1;
    }
    if (ARGC == 2) std::cerr << CMD << ": unknown argument " << ARGV[1] << "\n\n";
    else std::cerr << CMD << ": " << ARGC - 1 << " arguments; it takes one at most\n\n";
    std::cerr << USAGE;
    return 2;
}

}  // namespace common
