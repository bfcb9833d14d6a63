#pragma once

#include <cmath>
#include <limits>

// Gains and fade times arrive from scripts; OpenAL refuses NaN, infinities
// and negatives, and a refused value would leave the sound at a stale level.
inline float sanitizeSoundValue(float value)
{
    if (std::isnan(value) || value <= 0.0f)
        return 0.0f;
    return std::min(value, std::numeric_limits<float>::max());
}
