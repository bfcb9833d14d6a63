#include "assert.h"

#include <cstdio>
#include <cstdlib>

namespace stdext {

void assert_failed(const char* expression, const char* file, int line)
{
    std::fprintf(stderr, "assertion failed: %s (%s:%d)\n", expression, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace stdext
