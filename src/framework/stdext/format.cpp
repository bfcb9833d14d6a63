#include "format.h"

#include <cstring>

namespace stdext::detail {

namespace {

// Writes into a fixed buffer; every write reports whether it still fits, the
// last byte being kept for the terminating zero. Texts here are short, so
// plain byte loops beat calls into the C library's block copies.
class FormatSink
{
public:
    FormatSink(char* buffer, std::size_t size) : m_pos(buffer), m_end(buffer + size - 1) {}

    // The loops work on a local copy of the position: a store through a char
    // pointer could alias the member and would force it back to memory.
    bool put(char c, std::size_t n = 1)
    {
        if (n > std::size_t(m_end - m_pos))
            return false;
        char* pos = m_pos;
        for (; n; --n)
            *pos++ = c;
        m_pos = pos;
        return true;
    }
    bool put(const char* text, std::size_t n)
    {
        if (n > std::size_t(m_end - m_pos))
            return false;
        if (n > 16) {
            std::memcpy(m_pos, text, n);
            m_pos += n;
            return true;
        }
        char* pos = m_pos;
        for (; n; --n)
            *pos++ = *text++;
        m_pos = pos;
        return true;
    }
    // Copies up to the stop character or the end of the text; returns the
    // position reached in the text, or nullptr when the buffer is full first.
    const char* put_until(const char* text, char stop)
    {
        char* pos = m_pos;
        char* const end = m_end;
        while (*text && *text != stop) {
            if (pos == end)
                return nullptr;
            *pos++ = *text++;
        }
        m_pos = pos;
        return text;
    }
    char* position() const { return m_pos; }

private:
    char* m_pos;
    char* m_end;
};

struct Directive
{
    bool left = false;
    bool zero = false;
    std::size_t width = 0;
    bool hasPrecision = false;
    std::size_t precision = 0;
    unsigned char size = sizeof(int);
};

bool pad_and_put(FormatSink& sink, const Directive& directive, const char* text, std::size_t length)
{
    const std::size_t padding = directive.width > length ? directive.width - length : 0;
    if (!directive.left && !sink.put(' ', padding))
        return false;
    if (!sink.put(text, length))
        return false;
    return !directive.left || sink.put(' ', padding);
}

bool put_integer(FormatSink& sink, const Directive& directive, unsigned long long bits, char conversion)
{
    // Reinterpret the argument's bits as the type the conversion names, as
    // va_arg would.
    unsigned long long magnitude;
    bool negative = false;
    if (conversion == 'd' || conversion == 'i') {
        const long long value = directive.size == sizeof(int) ? static_cast<long long>(static_cast<int>(bits))
                                                              : static_cast<long long>(bits);
        negative = value < 0;
        magnitude = negative ? 0 - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    } else {
        magnitude = directive.size == sizeof(int) ? static_cast<unsigned int>(bits) : bits;
    }

    char digits[24];
    char* end = digits + sizeof(digits);
    char* p = end;
    if (conversion == 'x' || conversion == 'X') {
        const char* alphabet = conversion == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
        do {
            *--p = alphabet[magnitude & 0xF];
            magnitude >>= 4;
        } while (magnitude);
    } else {
        do {
            *--p = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
    }
    const std::size_t length = std::size_t(end - p) + (negative ? 1 : 0);
    const std::size_t padding = directive.width > length ? directive.width - length : 0;
    if (directive.left) {
        return (!negative || sink.put('-')) && sink.put(p, std::size_t(end - p)) && sink.put(' ', padding);
    }
    if (directive.zero)
        return (!negative || sink.put('-')) && sink.put('0', padding) && sink.put(p, std::size_t(end - p));
    return sink.put(' ', padding) && (!negative || sink.put('-')) && sink.put(p, std::size_t(end - p));
}

// Reads a decimal field of a conversion; refuses absurd widths, which could
// never fit the buffer anyway.
bool read_number(const char*& f, std::size_t& out)
{
    out = 0;
    while (*f >= '0' && *f <= '9') {
        out = out * 10 + std::size_t(*f - '0');
        if (out > 0xFFFF)
            return false;
        ++f;
    }
    return true;
}

} // namespace

int format_fast(char* buffer, std::size_t size, const char* format, const format_value* values, std::size_t count)
{
    FormatSink sink(buffer, size);
    std::size_t next = 0;
    const char* f = format;
    while (true) {
        f = sink.put_until(f, '%');
        if (!f)
            return -1;
        if (!*f)
            break;
        ++f; // '%'
        if (*f == '%') {
            if (!sink.put('%'))
                return -1;
            ++f;
            continue;
        }

        Directive directive;
        for (;; ++f) {
            if (*f == '-')
                directive.left = true;
            else if (*f == '0')
                directive.zero = true;
            else
                break;
        }
        if (!read_number(f, directive.width))
            return -1;
        if (*f == '.') {
            ++f;
            directive.hasPrecision = true;
            if (!read_number(f, directive.precision))
                return -1;
        }
        bool sized = false;
        if (*f == 'l') {
            ++f;
            directive.size = sizeof(long);
            if (*f == 'l') {
                ++f;
                directive.size = sizeof(long long);
            }
            sized = true;
        } else if (*f == 'z') {
            ++f;
            directive.size = sizeof(std::size_t);
            sized = true;
        }

        const char conversion = *f;
        if (conversion == '\0')
            return -1;
        ++f;
        if (next >= count)
            return -1;
        const format_value& value = values[next++];
        switch (conversion) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
            if (value.kind != format_value::Integer || value.size != directive.size || directive.hasPrecision)
                return -1;
            if (!put_integer(sink, directive, value.bits, conversion))
                return -1;
            break;
        case 'c': {
            if (value.kind != format_value::Integer || value.size != sizeof(int) || sized || directive.zero ||
                directive.hasPrecision)
                return -1;
            const char c = static_cast<char>(value.bits);
            if (!pad_and_put(sink, directive, &c, 1))
                return -1;
            break;
        }
        case 's': {
            if (value.kind != format_value::Text || value.text == nullptr || sized || directive.zero)
                return -1;
            // With a precision the text need not be terminated within it.
            const std::size_t length =
                directive.hasPrecision ? strnlen(value.text, directive.precision) : std::strlen(value.text);
            if (!pad_and_put(sink, directive, value.text, length))
                return -1;
            break;
        }
        default:
            return -1;
        }
    }
    *sink.position() = '\0';
    return static_cast<int>(sink.position() - buffer);
}

} // namespace stdext::detail
