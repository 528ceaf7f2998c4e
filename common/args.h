// args.h: the command line of the dialogue programs.  They take no arguments but
// --help and --version; anything else is refused with the usage.
#pragma once

namespace common {

// The answer to the arguments ARGV[1..ARGC-1] (ARGC > 1) of the program NAME
// ("EQUIMIX"; its command is the name in lower case): --help writes USAGE and
// --version the name and the version on standard output, status 0 (1 when standard
// output could not be written); anything else writes what is wrong and USAGE on
// standard error, status 2.
int program_arguments(const char* NAME, const char* USAGE, int ARGC, char** ARGV);

}  // namespace common
