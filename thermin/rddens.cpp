// rddens.cpp: RDDENS, the table of densities of condensed species.
//
// One species a line: its name as in the polynomial data, then the density in g/cm3,
// separated by a TAB or blanks.  '#' starts a comment; blank lines are skipped.
#include <istream>
#include <sstream>

#include "thermin/fields.h"
#include "thermin/thermin.h"

namespace thermin {

void RDDENS(std::istream& IN, const std::string& FILE, DENTAB& T)
{
    std::string L;
    int N = 0;
    while (GETLN(IN, L, N)) {
        const size_t H = L.find('#');
        const std::string B = TRIM(H == std::string::npos ? L : L.substr(0, H));
        if (B.empty()) continue;
        std::istringstream S(B);
        std::string NAME, RHO, MORE;
        S >> NAME >> RHO;
        double X;
        if (RHO.empty() || (S >> MORE) || !NUMFLD(RHO, X, false))
            LINERR(FILE, N, "a name and a density expected", L);
        if (!(X > 0.0)) LINERR(FILE, N, "a density must be positive", L);
        T.ROWS.push_back({NAME, X});
    }
}

}  // namespace thermin
