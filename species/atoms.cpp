// atoms.cpp: the grammar of a term of an atomic composition.
#include "species/atoms.h"

#include <cctype>

namespace species {

bool read_atom_term(const common::LINE80& L, int& K, common::SYM2& SYM, int& COUNT)
{
    int ISIGN = 1;
    if (L(K) == '-') {
        ISIGN = -1;
        ++K;
    }
    int NDIG = 0, ICNT = 0;
    while (K <= 80 && std::isdigit((unsigned char)L(K))) {
        NDIG = NDIG + 1;
        if (NDIG > 3) break;  // a fourth digit
        ICNT = 10 * ICNT + (L(K) - '0');
        ++K;
    }
    if (NDIG == 0 || NDIG > 3 || K > 80 || ICNT == 0 || L(K) == ' ') return false;
    SYM = common::CPYSYM(L, K);
    if (ISIGN < 0 && SYM != common::SYM2("e-")) return false;
    COUNT = ISIGN * ICNT;
    while (K <= 80 && L(K) != ' ') ++K;
    return true;
}

}  // namespace species
