#pragma once

// printf-style formatting into a std::string. String arguments are passed as
// their character data; small integers are widened to int as C varargs do.

#include "assert.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace stdext {

namespace detail {
template<typename T> inline decltype(auto) format_arg(const T& value)
{
    if constexpr (std::is_same_v<T, std::string>)
        return value.c_str();
    else if constexpr (std::is_integral_v<T> && sizeof(T) < sizeof(int))
        return static_cast<int>(value);
    else if constexpr (std::is_enum_v<T>)
        return static_cast<std::underlying_type_t<T>>(value);
    else
        return value;
}

template<typename... Args> inline int snprintf_args(char* buffer, std::size_t size, const char* format, const Args&... args)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    return std::snprintf(buffer, size, format, format_arg(args)...);
#pragma GCC diagnostic pop
}
} // namespace detail

template<typename... Args> std::string format(const char* format, const Args&... args)
{
    // Most texts fit in the first buffer; the formatter reports the full
    // length it needs, so a longer text is produced whole on the second try.
    char buffer[1024];
    const int n = detail::snprintf_args(buffer, sizeof(buffer), format, args...);
    VALIDATE(n != -1);
    if (static_cast<std::size_t>(n) < sizeof(buffer))
        return std::string(buffer, static_cast<std::size_t>(n));
    std::string result(static_cast<std::size_t>(n), '\0');
    detail::snprintf_args(result.data(), result.size() + 1, format, args...);
    return result;
}

template<typename... Args> std::string format(const std::string& fmt, const Args&... args)
{
    return format(fmt.c_str(), args...);
}

} // namespace stdext
