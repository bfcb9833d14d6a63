// Feeds arbitrary bytes to the text conversions and checks what must hold for
// any input: no crash or read past the text, and the round trips agree.

#include "fuzzcheck.h"

#include <framework/stdext/cast.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/string.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Bytes outside these ranges are dropped: 0x80 to 0xA1, 0xBB to 0xBF, and the control bytes below
// 0x20 other than tab, line feed and carriage return. So 0xE9 is kept, 0xBB is not.
bool kept_by_utf8_to_latin1(unsigned char b)
{
    return b == '\t' || b == '\n' || b == '\r' || (b >= 0x20 && b <= 0x7F) || (b >= 0xA2 && b <= 0xBA) || b >= 0xC0;
}

// Each result is compared with a property of its input or with a second conversion, so no table of
// expected texts is needed.
void check_charsets(const std::string& text)
{
    const std::string latin1 = stdext::utf8_to_latin1(text);
    check(latin1.size() <= text.size(), "latin1.size() <= text.size()");

    // Latin-1 out to UTF-8 and back keeps exactly the characters of the kept rows.
    const std::string utf8 = stdext::latin1_to_utf8(text);
    // A Latin-1 byte becomes one or two UTF-8 bytes: 0x41 stays as it is, 0xE9 becomes C3 A9.
    check(utf8.size() >= text.size() && utf8.size() <= 2 * text.size(),
          "utf8.size() >= text.size() && utf8.size() <= 2 * text.size()");
    std::string kept;
    for (const char c : text)
        if (kept_by_utf8_to_latin1(static_cast<unsigned char>(c)))
            kept += c;
    check(stdext::utf8_to_latin1(utf8) == kept, "stdext::utf8_to_latin1(utf8) == kept");

    // latin1_to_utf8 writes valid UTF-8, which survives UTF-16 and back.
    const std::u16string wide = stdext::utf8_to_utf16(utf8);
    // Latin-1 code points lie below 0x100, so each takes one UTF-16 unit and never a surrogate
    // pair.
    check(wide.size() == text.size(), "wide.size() == text.size()");
    // Past 4095 bytes of output the encoder must return an empty string, not a cut one: 2048 bytes
    // of 0xE9 make 4096 in UTF-8 and land in the else branch.
    if (utf8.size() <= 4095)
        check(stdext::utf16_to_utf8(wide) == utf8, "stdext::utf16_to_utf8(wide) == utf8");
    else
        check(stdext::utf16_to_utf8(wide).empty(), "stdext::utf16_to_utf8(wide).empty()");

    // Whatever decodes comes back byte for byte.
    const std::u16string decoded = stdext::utf8_to_utf16(text);
    // An empty result also means refusal, so it proves nothing about the text.
    if (!decoded.empty() && text.size() <= 4095)
        check(stdext::utf16_to_utf8(decoded) == text, "stdext::utf16_to_utf8(decoded) == text");

    // The input's bytes read as UTF-16 units: the encoder refuses or round-trips.
    std::u16string units;
    // Pairs are taken low byte first, 41 00 giving 0x0041, and an odd last byte is left out. The
    // unsigned casts keep bytes from 0x80 up from sign-extending into the other half.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        units +=
            static_cast<char16_t>(static_cast<unsigned char>(text[i]) | static_cast<unsigned char>(text[i + 1]) << 8);
    const std::string encoded = stdext::utf16_to_utf8(units);
    check(encoded.size() <= 4095, "encoded.size() <= 4095");
    if (!encoded.empty())
        check(stdext::utf8_to_utf16(encoded) == units, "stdext::utf8_to_utf16(encoded) == units");
    stdext::utf16_to_latin1(units);
}

void check_casts(const std::string& text)
{
    int i = 0;
    if (stdext::cast(text, i)) {
        // Checks which characters were accepted, not their order.
        check(text.find_first_not_of("-0123456789") == std::string::npos,
              "text.find_first_not_of(\"-0123456789\") == std::string::npos");
        check(stdext::from_string<int>(stdext::to_string(i)) == i,
              "stdext::from_string<int>(stdext::to_string(i)) == i");
        long long wide = 0;
        check(stdext::cast(text, wide) && wide == i, "stdext::cast(text, wide) && wide == i");
    }
    double d = 0;
    if (stdext::cast(text, d)) {
        // NaN fails the first comparison; infinity fails the second, because infinity minus itself
        // is NaN.
        check(d == d && d - d == 0, "d == d && d - d == 0"); // finite
        check(text.find_first_not_of("-0123456789.") == std::string::npos,
              "text.find_first_not_of(\"-0123456789.\") == std::string::npos");
    }
    // Only the two exact lower-case words may convert; "True" or "1" must be refused.
    bool b = false;
    check(stdext::cast(text, b) == (text == "true" || text == "false"),
          "stdext::cast(text, b) == (text == \"true\" || text == \"false\")");
    unsigned int u = 0;
    stdext::cast(text, u);
    float f = 0;
    if (stdext::cast(text, f))
        check(f == f && f - f == 0, "f == f && f - f == 0");
}

void check_helpers(const std::string& text)
{
    if (!text.empty()) {
        // Split at the first byte; joining the pieces gives the text back.
        const std::string separator(1, text[0]);
        const auto pieces = stdext::split(text, separator);
        std::string joined;
        // Empty pieces have to survive the split: "aba" cut at "a" gives "", "b", "", which joins
        // to "aba" again.
        for (std::size_t k = 0; k < pieces.size(); ++k)
            joined += (k ? separator : "") + pieces[k];
        check(joined == text, "joined == text");
        try {
            // Pieces that are no number may throw cast_exception; any other exception escapes and
            // ends the run.
            stdext::split<int>(text, separator);
        } catch (const stdext::cast_exception&) {
        }
    }

    // Runs on every text, but is compared only for 1 to 16 hex digits, which fit 64 bits. The
    // digit test also keeps out the blanks, signs and "0x" that strtoull would accept.
    const uint64_t value = stdext::hex_to_dec(text);
    if (!text.empty() && text.size() <= 16 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
        check(value == std::strtoull(text.c_str(), nullptr, 16), "value == std::strtoull(text.c_str(), nullptr, 16)");

    // The first half names the file, the rest the file that names it.
    const std::string file = text.substr(0, text.size() / 2);
    const std::string source = text.substr(text.size() / 2);
    try {
        const std::string resolved = stdext::resolve_path(file, source);
        check(resolved.empty() ? file.starts_with("!none") : resolved.ends_with(file),
              "resolved.empty() ? file.starts_with(\"!none\") : resolved.ends_with(file)");
    } catch (const stdext::exception&) {
        // Throwing is acceptable only when the source has no slash.
        check(source.find('/') == std::string::npos, "source.find('/') == std::string::npos");
    }

    // A text of one byte leaves file empty, so replace_all must also cope with an empty search
    // string.
    std::string copy = text;
    stdext::trim(copy);
    stdext::ucwords(copy);
    stdext::tolower(copy);
    stdext::replace_all(copy, file, source);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // Passing the length keeps zero bytes inside the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    check_charsets(text);
    check_casts(text);
    check_helpers(text);
    return 0;
}
