// format_io.cpp: the formatter on numbered channels.  Output records go to the
// channel's current record (PUTTEXT) and are ended by ENDREC; input lines come
// from GETLINE.  The interpreter itself is in format.cpp.
#include <cstring>
#include <string>

#include "common/channel.h"
#include "common/format.h"
#include "common/format_core.h"

namespace common {

namespace {
// Holds only a reference and a unit number, so the channels must outlive it; WRITE makes one on
// the stack for each call.
struct chansink : FSINK {
    Channels& io;
    int UNIT;
    chansink(Channels& IO, int U) : io(IO), UNIT(U) {}
    void PUT(const char* S, int N) override { PUTTEXT(io, UNIT, S, N); }
    void END() override { ENDREC(io, UNIT); }
};
}  // namespace

// FMTMEMO is only declared here, not defined, so its deletion has to go through DELFMTMEMO.
void FMTMEMOFREE::operator()(FMTMEMO* M) const { DELFMTMEMO(M); }

namespace {
FMTMEMO* MEMO(Channels& io)
{
    // Made at the first formatted output and then kept by io, so WRITE on any unit and the FMTSTR
    // below share one memo.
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

namespace {
struct textsink : FSINK {
    std::string& S;
    explicit textsink(std::string& T) : S(T) {}
    void PUT(const char* P, int N) override { S.append(P, N); }
    void END() override { S.push_back('\n'); }
};
}  // namespace

void FMTSTR(Channels& io, std::string& TEXT, FMTSPEC FMT, const FLIST& L)
{
    // The sink only appends, so without this the previous record would stay in front of the new
    // one.
    TEXT.clear();
    textsink S(TEXT);
    FMTOUT(FMT.S, L.V, L.N, S, MEMO(io));
}

void WRITETEXT(Channels& io, int UNIT, const std::string& TEXT)
{
    const char* P = TEXT.data();
    const char* END = P + TEXT.size();
    // "AB\n\nCD" gives the record AB, an empty record, then CD left open; an empty TEXT writes
    // nothing.
    while (P < END) {
        const char* NL = static_cast<const char*>(std::memchr(P, '\n', (size_t)(END - P)));
        if (!NL) {
            PUTTEXT(io, UNIT, P, (int)(END - P));
            return;
        }
        PUTTEXT(io, UNIT, P, (int)(NL - P));
        ENDREC(io, UNIT);
        P = NL + 1;
    }
}

int READF(Channels& io, int UNIT, FMTSPEC FMT, const RLIST& L)
{
    // Capturing io by reference is enough, as the source is a temporary that lasts until this call
    // returns.
    return READF(LINESRC([&io, UNIT](std::string& LINE) { return GETLINE(io, UNIT, LINE); }), FMT, L);
}

int READLD(Channels& io, int UNIT, const RLIST& L)
{
    return READLD(LINESRC([&io, UNIT](std::string& LINE) { return GETLINE(io, UNIT, LINE); }), L);
}

}  // namespace common
