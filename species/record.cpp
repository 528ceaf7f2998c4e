// record.cpp: the temperature grid of the species tables.
#include "species/record.h"

namespace species {

double TGRID(int J)
{
    if (J == 1) return 200.0;
    if (J == 2) return 298.15;
    return 100.0 * J;
}

int TLABEL(int J)
{
    if (J == 1) return 200;
    if (J == 2) return 298;
    return 100 * J;
}

}  // namespace species
