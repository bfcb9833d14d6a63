#pragma once

#include "types.h"

#include <cstddef>

// The process clock: monotonic, counted from a moment captured before `main`.
// Every function here may be called from any thread.
namespace stdext {

ticks_t micros();
ticks_t millis();
void microsleep(std::size_t us);
void millisleep(std::size_t ms);

} // namespace stdext
