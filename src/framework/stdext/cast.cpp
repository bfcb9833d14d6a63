#include "cast.h"

#include <charconv>

namespace stdext::detail {

bool parse_signed(const std::string& in, long long& out, long long min, long long max)
{
    // Empty text and a lone minus read as 0; anything but digits fails.
    const std::size_t n = in.size();
    std::size_t i = 0;
    bool negative = false;
    if (n > 0 && in[0] == '-') {
        negative = true;
        i = 1;
    }
    // Accumulate toward the negative side so that the minimum itself fits.
    long long value = 0;
    for (; i < n; ++i) {
        const char c = in[i];
        if (c < '0' || c > '9')
            return false;
        const int digit = c - '0';
        if (value < (min + digit) / 10)
            return false; // out of range of the target type
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value < -max)
            return false;
        value = -value;
    }
    out = value;
    return true;
}

bool parse_double(const std::string& in, double& out)
{
    const std::size_t n = in.size();
    int points = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = in[i];
        if (c == '-') {
            if (i != 0)
                return false;
        } else if (c == '.') {
            if (i == 0 || i == n - 1 || ++points > 1)
                return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    if (n == 0 || (n == 1 && in[0] == '-')) {
        out = 0;
        return true;
    }
    // from_chars does not depend on the process locale, unlike strtod.
    double value = 0;
    const auto result = std::from_chars(in.data(), in.data() + n, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small to hold is nearly zero; too large to hold has no value.
        if (in.find_first_of("123456789") < in.find('.'))
            return false;
        value = in[0] == '-' ? -0.0 : 0.0;
    } else if (result.ec != std::errc() || result.ptr != in.data() + n) {
        return false;
    }
    out = value;
    return true;
}

} // namespace stdext::detail
