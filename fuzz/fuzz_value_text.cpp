// Feeds arbitrary text to the geometry and colour text conversions. Whatever
// parses must write back text that parses to an equal value and is written
// the same way again.
#include <framework/stdext/cast.h>
#include <framework/util/color.h>
#include <framework/util/rect.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

template<typename T> void checkRoundTrip(const std::string& text)
{
    T value;
    try {
        value = stdext::safe_cast<T>(text);
    } catch (const stdext::cast_exception&) {
        return;
    }
    const std::string written = stdext::to_string(value);
    T again;
    try {
        again = stdext::safe_cast<T>(written);
    } catch (const stdext::cast_exception&) {
        std::abort();
    }
    if (!(again == value) || stdext::to_string(again) != written)
        std::abort();
}

// The reader may move a stream back, but never outside the text.
void checkColourStreamPosition(const std::string& text)
{
    std::istringstream in(text);
    Color colour;
    while (in >> colour) {
        const std::streamoff at = in.tellg();
        if (at == -1)
            break;
        if (at < 0 || at > std::streamoff(text.size()))
            std::abort();
        // an unread word stays in the stream; step over it
        std::string word;
        if (!(in >> word))
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkRoundTrip<Color>(text);
    checkRoundTrip<Rect>(text);
    checkRoundTrip<Point>(text);
    checkRoundTrip<Size>(text);
    checkColourStreamPosition(text);
    return 0;
}
