// rddens.cpp: RDDENS, the table of densities of condensed species.
//
// One species a line: its name as in the polynomial data, then the density in g/cm3,
// separated by a TAB or blanks.  '#' starts a comment; blank lines are skipped.  A
// species given twice is a slip of the table's author: the first line is used, as
// the first entry of a species in the polynomial data is, and the second is warned of.
#include <istream>
#include <sstream>

#include "thermin/fields.h"
#include "thermin/thermin.h"

namespace thermin {

void RDDENS(std::istream& IN, const std::string& FILE, DENTAB& T)
{
    T.FILE = FILE;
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
        size_t K = 0;
        while (K < T.ROWS.size() && T.ROWS[K].first != NAME) ++K;
        if (K < T.ROWS.size()) {
            T.WARN.push_back(FILE + ":" + std::to_string(N) + ": " + NAME +
                             " is given again; its first density, on line " +
                             std::to_string(T.LINE[K]) + ", is used");
            continue;
        }
        T.ROWS.push_back({NAME, X});
        T.LINE.push_back(N);
    }
}

}  // namespace thermin
