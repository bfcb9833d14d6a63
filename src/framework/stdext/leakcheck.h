#pragma once

// Some system libraries (Mesa's GLX among them) keep allocations for the life
// of the process and never free them. In the sanitizer build those would be
// reported as our leaks; what is allocated while a pause is alive is left out
// of the leak check. Elsewhere this does nothing.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define KESTRUNE_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define KESTRUNE_LEAK_CHECK 1
#endif
#endif

namespace stdext {

class leak_check_pause
{
public:
#if defined(KESTRUNE_LEAK_CHECK)
    leak_check_pause()
    {
        __lsan_disable();
    }
    ~leak_check_pause()
    {
        __lsan_enable();
    }
#else
    leak_check_pause() {}
#endif
    leak_check_pause(const leak_check_pause&) = delete;
    leak_check_pause& operator=(const leak_check_pause&) = delete;
};

} // namespace stdext
