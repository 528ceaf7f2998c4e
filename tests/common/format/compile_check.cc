// A format specification written in the code is parsed when the code is compiled.
// The tests compile this file twice: as it stands it must compile; with BAD defined
// (a group left open) it must not.  It is no test source of its own binary.
#include "common/format.h"

std::string written()
{
#ifdef BAD
    return common::FMTSTR("(' T =',F8.2", common::FLIST().r(300.0));
#else
    return common::FMTSTR("(' T =',F8.2)", common::FLIST().r(300.0));
#endif
}
