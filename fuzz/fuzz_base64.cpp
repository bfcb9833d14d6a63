// Feeds arbitrary bytes to the base64 decoder, which reads texts from files
// and servers: no crash or read past the text, and what it decodes without
// complaint encodes back to a text that decodes the same.

#include "fuzzcheck.h"

#include <framework/stdext/logsink.h>
#include <framework/util/crypt.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
bool g_complained = false;
void note(Fw::LogLevel, const std::string&)
{
    g_complained = true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    stdext::set_log_sink(&note);
    const std::string input(reinterpret_cast<const char*>(data), size);

    g_complained = false;
    const std::string decoded = g_crypt.base64Decode(input);
    check(decoded.size() <= input.size() / 4 * 3, "decoded.size() <= input.size() / 4 * 3");
    if (!g_complained)
        check(g_crypt.base64Decode(g_crypt.base64Encode(decoded)) == decoded,
              "g_crypt.base64Decode(g_crypt.base64Encode(decoded)) == decoded");

    // Any bytes survive the round trip.
    g_complained = false;
    check(g_crypt.base64Decode(g_crypt.base64Encode(input)) == input,
          "g_crypt.base64Decode(g_crypt.base64Encode(input)) == input");
    check(!g_complained, "!g_complained");
    return 0;
}
