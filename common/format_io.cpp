// format_io.cpp: the formatter on numbered channels.  Output records go to the
// channel's current record (PUTTEXT) and are ended by ENDREC; input lines come
// from GETLINE.  The interpreter itself is in format.cpp.
#include "common/channel.h"
#include "common/format.h"
#include "common/format_core.h"

namespace common {

namespace {
struct CHANSINK : FSINK {
    int UNIT;
    explicit CHANSINK(int U) : UNIT(U) {}
    void PUT(const char* S, int N) override { PUTTEXT(UNIT, S, N); }
    void END() override { ENDREC(UNIT); }
};
}  // namespace

void WRITE(int UNIT, const char* FMT, const FLIST& L)
{
    CHANSINK S(UNIT);
    FMTOUT(FMT, L.V, L.N, S);
}

void WRITE(int UNIT, const char* FMT)
{
    CHANSINK S(UNIT);
    FMTOUT(FMT, nullptr, 0, S);
}

int READF(int UNIT, const char* FMT, const RLIST& L)
{
    return READF(LINESRC([UNIT](std::string& LINE) { return GETLINE(UNIT, LINE); }), FMT, L);
}

int READLD(int UNIT, const RLIST& L)
{
    return READLD(LINESRC([UNIT](std::string& LINE) { return GETLINE(UNIT, LINE); }), L);
}

}  // namespace common
