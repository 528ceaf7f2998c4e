// format_core.h: the interpreter behind WRITE and FMTSTR, writing its records
// through a sink, so that the same code serves a channel and a string.  Only the
// formatter's own files include it.
#pragma once
#include "common/format.h"

namespace common {

// Where the records go: PUT adds characters to the current record, END ends it.
struct FSINK {
    virtual void PUT(const char* S, int N) = 0;
    virtual void END() = 0;
    virtual ~FSINK() = default;
};

struct FMTMEMO;

// Write the N values V with specification FMT through OUT.  MEMO (a program's
// channels keep one): the last specification parsed, reused when the same text
// comes again; null, parsed every time.
void FMTOUT(const char* FMT, const FVAL* V, int N, FSINK& OUT, FMTMEMO* MEMO = nullptr);
FMTMEMO* NEWFMTMEMO();
void DELFMTMEMO(FMTMEMO* M);

}  // namespace common
