#pragma once

// Programming errors are guarded by assertions that stay on in every build:
// the text of the failed expression is printed and the process aborts.
namespace stdext {
[[noreturn]] void assert_failed(const char* expression, const char* file, int line);
}

#define VALIDATE(expression)                                                                                           \
    do {                                                                                                               \
        if (!(expression)) [[unlikely]]                                                                                \
            ::stdext::assert_failed(#expression, __FILE__, __LINE__);                                                  \
    } while (0)
