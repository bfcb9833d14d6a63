#pragma once

// printf-style formatting into a std::string. String arguments are passed as
// their character data; small integers are widened to int as C varargs do.

#include "assert.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <type_traits>

namespace stdext {

namespace detail {
template<typename T> inline decltype(auto) format_arg(const T& value)
{
    if constexpr (std::is_same_v<T, std::string>)
        return value.c_str();
    else if constexpr (std::is_enum_v<T>)
        return format_arg(static_cast<std::underlying_type_t<T>>(value));
    else if constexpr (std::is_integral_v<T> && sizeof(T) < sizeof(int))
        return static_cast<int>(value);
    else if constexpr (std::is_array_v<T>)
        return static_cast<const std::remove_extent_t<T>*>(value);
    else
        return value;
}

template<typename T> using format_arg_t = std::decay_t<decltype(format_arg(std::declval<const T&>()))>;

// Only what C varargs carry whole may reach the formatter; a class object
// such as a string_view would be read as garbage.
template<typename T>
concept c_format_arg = std::is_arithmetic_v<format_arg_t<T>> || std::is_pointer_v<format_arg_t<T>> ||
    std::is_null_pointer_v<format_arg_t<T>>;

template<typename... Args>
inline int snprintf_args(char* buffer, std::size_t size, const char* format, const Args&... args)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    return std::snprintf(buffer, size, format, format_arg(args)...);
#pragma GCC diagnostic pop
}

// An argument as the fast formatter sees it: integers with the size they
// have after promotion, C text, or something only the C formatter handles.
struct format_value
{
    enum Kind : unsigned char { Integer, Text, Other };
    Kind kind;
    unsigned char size;
    union {
        unsigned long long bits;
        const char* text;
    };
};

template<typename T> format_value make_format_value(const T& value)
{
    using A = format_arg_t<T>;
    format_value v{};
    const A arg = format_arg(value);
    if constexpr (std::is_integral_v<A>) {
        v.kind = format_value::Integer;
        v.size = sizeof(A);
        // Sign-extended, so a signed conversion of the same size reads it back.
        v.bits =
            static_cast<unsigned long long>(static_cast<std::conditional_t<std::is_signed_v<A>, long long, A>>(arg));
    } else if constexpr (std::is_same_v<A, const char*> || std::is_same_v<A, char*>) {
        v.kind = format_value::Text;
        v.text = arg;
    } else {
        v.kind = format_value::Other;
    }
    return v;
}

// Formats the common conversions (%d %i %u %x %X %c %s %% with '-' and '0'
// flags, a width, a precision for %s and the l, ll and z sizes) without the
// C library's stream machinery. Returns the length written, or -1 when the
// format holds anything else or the text does not fit, so that the caller
// falls back to snprintf and the output stays exactly the C formatter's.
int format_fast(char* buffer, std::size_t size, const char* format, const format_value* values, std::size_t count);
} // namespace detail

template<typename... Args> std::string format(const char* format, const Args&... args)
{
    static_assert((detail::c_format_arg<Args> && ...), "stdext::format takes numbers, pointers, C text and strings");
    // Most texts fit in the first buffer; the formatter reports the full
    // length it needs, so a longer text is produced whole on the second try.
    char buffer[1024];
    {
        const detail::format_value values[sizeof...(Args) + 1] = {detail::make_format_value(args)...};
        const int n = detail::format_fast(buffer, sizeof(buffer), format, values, sizeof...(Args));
        if (n >= 0)
            return std::string(buffer, static_cast<std::size_t>(n));
    }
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
