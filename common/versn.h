// versn.h: the version text both programs show in their banners (EQUIMIX also in its
// report and failure request).
#pragma once

namespace common {

extern const char VERSN[17];  // "v 3.30  IBM-PC  " (16 characters)

}  // namespace common
