// main.cpp: THERMIN, the import of thermochemical polynomials into species data files.
#include <iostream>
#include <string>
#include <vector>

#include "thermin/thermin.h"

int main(int argc, char** argv)
{
    std::vector<std::string> ARGS(argv + 1, argv + argc);
    return thermin::THMAIN(ARGS, std::cout, std::cerr);
}
