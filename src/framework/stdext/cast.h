#pragma once

// The conversion family: `cast` reports success, `safe_cast` throws
// cast_exception, `unsafe_cast` prints "CAST ERROR: " and yields a default.
// Values become text through their stream output operator; text becomes a
// value through its input operator, except for the number and truth rules
// below, which are stricter than the stream's.

#include "demangle.h"
#include "exception.h"

#include <cmath>
#include <concepts>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>

namespace stdext {

class cast_exception : public exception
{
public:
    cast_exception(const std::string& fromType, const std::string& toType)
        : exception("failed to cast value of type '" + fromType + "' to type '" + toType + "'")
    {
    }

    template<typename T, typename R> static cast_exception of()
    {
        return cast_exception(demangle_type<T>(), demangle_type<R>());
    }
};

namespace detail {
template<typename T>
concept text_like = std::same_as<std::decay_t<T>, std::string> || std::same_as < std::decay_t<T>,
const char* > || std::same_as<std::decay_t<T>, char*>;

// Integers read by the strict rule: digits with an optional leading minus.
template<typename T>
concept strict_signed = std::signed_integral<T> && !std::same_as<T, char>;

// Byte-sized numbers would be read and written as characters by a stream.
template<typename T>
concept byte_number = std::integral<T> && sizeof(T) == 1 && !std::same_as<T, char> && !std::same_as<T, bool>;

bool parse_signed(const std::string& in, long long& out, long long min, long long max);
bool parse_double(const std::string& in, double& out);
} // namespace detail

// ---- value to text ----------------------------------------------------------

inline bool cast(const std::string& in, std::string& out)
{
    out = in;
    return true;
}

inline bool cast(const bool& in, std::string& out)
{
    out = in ? "true" : "false";
    return true;
}

template<typename T> bool cast(const T& in, std::string& out)
{
    std::ostringstream ss;
    if constexpr (detail::byte_number<T>)
        ss << static_cast<int>(in);
    else
        ss << in;
    out = ss.str();
    return true;
}

// ---- text to value ----------------------------------------------------------

template<typename R> bool cast(const std::string& in, R& out)
{
    std::istringstream ss(in);
    if constexpr (detail::byte_number<R>) {
        unsigned int wide = 0;
        ss >> wide;
        if (wide > 0xFF)
            ss.setstate(std::ios::failbit);
        out = static_cast<R>(wide);
    } else {
        ss >> out;
    }
    return !ss.fail() && ss.eof();
}

template<detail::strict_signed R> bool cast(const std::string& in, R& out)
{
    long long value = 0;
    bool ok = detail::parse_signed(in, value, std::numeric_limits<R>::min(), std::numeric_limits<R>::max());
    out = static_cast<R>(value);
    return ok;
}

template<std::floating_point R> bool cast(const std::string& in, R& out)
{
    double value = 0;
    bool ok = detail::parse_double(in, value);
    // A double beyond the target's range has no value there (and converting it would be undefined).
    if (std::abs(value) > double(std::numeric_limits<R>::max()))
        return false;
    out = static_cast<R>(value);
    return ok;
}

inline bool cast(const std::string& in, bool& out)
{
    if (in == "true")
        out = true;
    else if (in == "false")
        out = false;
    else
        return false;
    return true;
}

// ---- checked and forgiving forms ------------------------------------------

template<typename R, typename T> R safe_cast(const T& in)
{
    if constexpr (detail::text_like<T> && !std::same_as<std::decay_t<T>, std::string>) {
        return safe_cast<R>(std::string(in));
    } else {
        R result = R();
        if (!cast(in, result))
            throw cast_exception::of<T, R>();
        return result;
    }
}

template<typename R, typename T> R unsafe_cast(const T& in, R def = R())
{
    try {
        return safe_cast<R>(in);
    } catch (const cast_exception& e) {
        std::cerr << "CAST ERROR: " << e.what() << std::endl;
        return def;
    }
}

template<typename T> std::string to_string(const T& value)
{
    return safe_cast<std::string>(value);
}
template<typename R> R from_string(const std::string& text)
{
    return safe_cast<R>(text);
}

} // namespace stdext
