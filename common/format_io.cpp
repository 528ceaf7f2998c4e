// format_io.cpp: the formatter on numbered channels.  Output records go to the
// channel's current record (PUTTEXT) and are ended by ENDREC; input lines come
// from GETLINE.  The interpreter itself is in format.cpp.
#include "common/channel.h"
#include "common/format.h"
#include "common/format_core.h"

namespace common {

namespace {
struct chansink : FSINK {
    Channels& io;
    int UNIT;
    chansink(Channels& IO, int U) : io(IO), UNIT(U) {}
    void PUT(const char* S, int N) override { PUTTEXT(io, UNIT, S, N); }
    void END() override { ENDREC(io, UNIT); }
};
}  // namespace

void FMTMEMOFREE::operator()(FMTMEMO* M) const { DELFMTMEMO(M); }

namespace {
FMTMEMO* MEMO(Channels& io)
{
    if (!io.fmtmemo) io.fmtmemo.reset(NEWFMTMEMO());
    return io.fmtmemo.get();
}
}  // namespace

void WRITE(Channels& io, int UNIT, FMTSPEC FMT, const FLIST& L)
{
    chansink S(io, UNIT);
    FMTOUT(FMT.S, L.V, L.N, S, MEMO(io));
}

void WRITE(Channels& io, int UNIT, FMTSPEC FMT)
{
    chansink S(io, UNIT);
    FMTOUT(FMT.S, nullptr, 0, S, MEMO(io));
}

int READF(Channels& io, int UNIT, FMTSPEC FMT, const RLIST& L)
{
    return READF(LINESRC([&io, UNIT](std::string& LINE) { return GETLINE(io, UNIT, LINE); }), FMT, L);
}

int READLD(Channels& io, int UNIT, const RLIST& L)
{
    return READLD(LINESRC([&io, UNIT](std::string& LINE) { return GETLINE(io, UNIT, LINE); }), L);
}

}  // namespace common
