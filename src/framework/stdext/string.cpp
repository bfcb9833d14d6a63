/*
 * Splits, trims, changes case, replaces, converts between encodings and resolves paths, all on
 * byte strings. The case functions work on Latin-1 byte values and ignore the locale, while trim
 * asks the global locale what a space is. UTF-8 is the hub of the conversions: Latin-1 and UTF-16
 * reach each other by going through it. The UTF-16 conversions reject bad input as a whole by
 * returning an empty string, whereas utf8_to_latin1 skips what it cannot represent and carries on.
 */
#include "string.h"

#include "exception.h"
#include "format.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <locale>
#include <sstream>

namespace stdext {

// With "," as separator, "a,,b" gives "a", "" and "b". An empty string gives one empty piece, so
// the result is never empty.
std::vector<std::string> split(const std::string& str, const std::string& separators)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < str.size(); ++i) {
        if (separators.find(str[i]) != std::string::npos) {
            pieces.emplace_back(str, start, i - start);
            start = i + 1;
        }
    }
    // After a trailing separator start equals the size, which the substring constructor accepts
    // and turns into an empty piece.
    pieces.emplace_back(str, start);
    return pieces;
}

void trim(std::string& str)
{
    // This copy of the global locale must outlive the facet reference taken from it.
    const std::locale locale;
    const auto& ctype = std::use_facet<std::ctype<char>>(locale);
    std::size_t begin = 0;
    std::size_t end = str.size();
    while (begin < end && ctype.is(std::ctype_base::space, str[begin]))
        ++begin;
    while (end > begin && ctype.is(std::ctype_base::space, str[end - 1]))
        --end;
    // The tail goes first, because end was measured before anything was removed from the front.
    // For " ab " begin is 1 and end is 3: the string becomes " ab", then "ab". An all-blank string
    // has begin equal to its size and ends up empty.
    str.erase(end);
    str.erase(0, begin);
}

char tolower(char c)
{
    // Plain char may be signed, so the range tests need the unsigned value.
    const auto b = static_cast<uint8>(c);
    if ((b >= 0x41 && b <= 0x5A) || (b >= 0xC0 && b <= 0xDF))
        return static_cast<char>(b + 32);
    return c;
}

char toupper(char c)
{
    const auto b = static_cast<uint8>(c);
    if ((b >= 0x61 && b <= 0x7A) || b >= 0xE0)
        return static_cast<char>(b - 32);
    return c;
}

void tolower(std::string& str)
{
    for (char& c : str)
        c = tolower(c);
}

void toupper(std::string& str)
{
    for (char& c : str)
        c = toupper(c);
}

void ucwords(std::string& str)
{
    for (std::size_t i = 0; i < str.size(); ++i) {
        if (i == 0 || str[i - 1] == ' ')
            str[i] = toupper(str[i]);
    }
}

bool starts_with(const std::string& str, const std::string& prefix)
{
    return str.starts_with(prefix);
}

bool ends_with(const std::string& str, const std::string& suffix)
{
    return str.ends_with(suffix);
}

bool is_file_type(const std::string& fileName, const std::string& type)
{
    // The size test runs first and keeps the index in the last test from wrapping below zero.
    // "png" is therefore not of type "png", while "a.png" is.
    return fileName.size() > type.size() && fileName.ends_with(type) &&
           fileName[fileName.size() - type.size() - 1] == '.';
}

std::string guess_file_path(const std::string& fileName, const std::string& type)
{
    return is_file_type(fileName, type) ? fileName : fileName + "." + type;
}

void replace_all(std::string& str, const std::string& search, const std::string& replacement)
{
    // An empty search would match at every position without ever advancing.
    if (search.empty())
        return;
    std::size_t pos = 0;
    while ((pos = str.find(search, pos)) != std::string::npos) {
        str.replace(pos, search.size(), replacement);
        // Stepping over the inserted text keeps it from being searched again; replacing "a" with
        // "aa" would otherwise never end.
        pos += replacement.size();
    }
}

std::string utf8_to_latin1(const std::string& src)
{
    std::string out;
    out.reserve(src.size());
    const std::size_t n = src.size();
    // The byte after a lead byte at the very end reads as the terminating zero.
    auto at = [&](std::size_t i) { return i < n ? static_cast<uint8>(src[i]) : uint8(0); };
    std::size_t i = 0;
    while (i < n) {
        const uint8 c = at(i);
        if ((c >= 0x20 && c <= 0x7F) || c == '\t' || c == '\n' || c == '\r') {
            out += static_cast<char>(c);
            i += 1;
        } else if (c == 0xC2) {
            const uint8 next = at(i + 1);
            // Under lead byte 0xC2 the second byte already equals the Latin-1 value, so it is
            // copied as it is.
            if (next >= 0xA2 && next <= 0xBA)
                out += static_cast<char>(next);
            i += 2;
        } else if (c == 0xC3) {
            // Lead byte 0xC3 covers 0xC0 to 0xFF, whose second byte is 0x40 lower: 0xC3 0xA9
            // becomes 0xE9.
            out += static_cast<char>(static_cast<uint8>(at(i + 1) + 0x40));
            i += 2;
        } else if (c >= 0xC4 && c <= 0xDF) {
            // From here on the sequence encodes something above 0xFF; it is skipped by the length
            // its lead byte announces, without a look at the bytes that follow.
            i += 2;
        } else if (c >= 0xE0 && c <= 0xED) {
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            i += 4;
        } else {
            i += 1;
        }
    }
    return out;
}

std::string latin1_to_utf8(const std::string& src)
{
    std::string out;
    // No byte grows to more than two.
    out.reserve(src.size() * 2);
    for (const char ch : src) {
        const auto c = static_cast<uint8>(ch);
        if ((c >= 0x20 && c <= 0x7F) || c == '\t' || c == '\n' || c == '\r') {
            out += ch;
        } else {
            // 0xE9 becomes 0xC3 and (0x29 | 0x80) = 0xA9; 0xA3 becomes 0xC2 0xA3.
            out += static_cast<char>(c >= 0xC0 ? 0xC3 : 0xC2);
            out += static_cast<char>((c & 0x3F) | 0x80);
        }
    }
    return out;
}

namespace {

// Decodes one strict UTF-8 sequence starting at src[i]; returns the code
// point and advances i, or returns -1 for an ill-formed sequence (overlong
// forms, surrogates, values past U+10FFFF, truncation, stray continuations).
int32 decode_utf8(const std::string& src, std::size_t& i)
{
    const std::size_t n = src.size();
    const auto lead = static_cast<uint8>(src[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length;
    uint32 cp;
    uint32 minimum;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        return -1;
    }
    // The caller keeps i below n, so the subtraction cannot wrap. i moves only on success.
    if (n - i < length)
        return -1;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<uint8>(src[i + k]);
        if ((next & 0xC0) != 0x80)
            return -1;
        // Each continuation byte adds six bits: 0xE2 0x82 0xAC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms the lead byte does not reveal: 0xE0 0x80 0x80 decodes to
    // 0, below 0x800.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    i += length;
    return static_cast<int32>(cp);
}

} // namespace

std::u16string utf8_to_utf16(const std::string& src)
{
    std::u16string out;
    out.reserve(src.size());
    for (std::size_t i = 0; i < src.size();) {
        const int32 cp = decode_utf8(src, i);
        if (cp < 0)
            return {};
        if (cp >= 0x10000) {
            // Values past 0xFFFF become a surrogate pair holding ten bits each. 0x1F600 less
            // 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string utf16_to_utf8(const std::u16string& src)
{
    // The encoded text and its terminating zero must fit the 4096-byte buffer
    // the window system's encoder is given.
    constexpr std::size_t MAX_BYTES = 4095;
    std::string out;
    out.reserve(std::min(src.size() * 3, MAX_BYTES));
    const std::size_t n = src.size();
    for (std::size_t i = 0; i < n; ++i) {
        uint32 cp = src[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate must be followed directly by a low one; otherwise the whole
            // conversion fails.
            if (i + 1 >= n || src[i + 1] < 0xDC00 || src[i + 1] > 0xDFFF)
                return {};
            // The increment consumes the low surrogate, so the loop does not meet it again as a
            // stray one.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (src[++i] - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return {};
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        // Checked after each character, so text that is too long gives nothing instead of a
        // cut-off piece.
        if (out.size() > MAX_BYTES)
            return {};
    }
    return out;
}

std::u16string latin1_to_utf16(const std::string& src)
{
    return utf8_to_utf16(latin1_to_utf8(src));
}

std::string utf16_to_latin1(const std::u16string& src)
{
    // The detour brings the rules of utf16_to_utf8 with it: an unpaired surrogate or more than
    // 4095 bytes of UTF-8 gives an empty result.
    return utf8_to_latin1(utf16_to_utf8(src));
}

uint64 hex_to_dec(const std::string& str)
{
    // A stream would also skip leading blanks and take a sign.
    if (str.empty() || !std::isxdigit(static_cast<unsigned char>(str[0])))
        return 0;
    uint64 value = 0;
    std::istringstream ss(str);
    // Reading stops at the first character that does not fit, so "1Fz" gives 31. A number too
    // large for 64 bits gives the largest uint64.
    ss >> std::hex >> value;
    return value;
}

std::string date_time_string()
{
    char buffer[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form fills the caller's struct instead of a static one shared between threads.
    localtime_r(&now, &local);
    const std::size_t n = std::strftime(buffer, sizeof(buffer), "%b %d %Y %H:%M:%S", &local);
    return std::string(buffer, n);
}

std::string resolve_path(const std::string& filePath, std::string sourcePath)
{
    if (filePath.starts_with("!none"))
        return {};
    if (filePath.starts_with("/"))
        return filePath;
    // A source ending in "/" is already a folder; otherwise its file name is cut off. "img.png"
    // named by "/a/b.txt" gives "/a/img.png". A source without any slash has no folder and throws.
    if (!sourcePath.ends_with("/")) {
        const std::size_t slash = sourcePath.rfind('/');
        if (slash == std::string::npos)
            throw exception(format("invalid source path '%s', for file '%s'", sourcePath, filePath));
        sourcePath.resize(slash + 1);
    }
    return sourcePath + filePath;
}

} // namespace stdext
