#include "time.h"

#include <chrono>
#include <thread>

namespace stdext {

namespace {
typedef std::chrono::steady_clock process_clock;

// A function-local static so that code running in another static initialiser
// never reads the start before it is set; the namespace-scope copy below makes
// sure it is captured before `main` even when nothing asks for the time early.
const process_clock::time_point& startTime()
{
    static const process_clock::time_point start = process_clock::now();
    return start;
}
[[maybe_unused]] const process_clock::time_point& s_captureStart = startTime();

process_clock::duration elapsed()
{
    return process_clock::now() - startTime();
}
} // namespace

ticks_t micros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(elapsed()).count();
}

ticks_t millis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed()).count();
}

void microsleep(std::size_t us)
{
    std::this_thread::sleep_until(process_clock::now() + std::chrono::microseconds(us));
}

void millisleep(std::size_t ms)
{
    std::this_thread::sleep_until(process_clock::now() + std::chrono::milliseconds(ms));
}

} // namespace stdext
