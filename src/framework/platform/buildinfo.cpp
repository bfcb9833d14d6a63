#include "buildinfo.h"

namespace BuildInfo {

// The compiler's own date text already has the documented shape ("Jan  5 2025").
const char* date()
{
    return __DATE__;
}

} // namespace BuildInfo
