// Feeds arbitrary bytes to the compressed-string decoder and the protected-
// text decoder of the crypt helpers, which take texts that scripts read from
// files and servers: no crash, no result past the inflate bound, and what the
// compressor writes comes back through the decoder unchanged.

#include "fuzzcheck.h"
#include "fuzzresources.h"

#include <framework/util/crypt.h>

#include <cstdint>
#include <string>

namespace {

// deflateString writes the zlib wrapping (two header bytes, four check
// bytes) around the raw deflate data that inflateString reads.
std::string rawDeflate(const std::string& data, int level)
{
    const std::string wrapped = g_crypt.deflateString(data, level);
    check(wrapped.size() >= 6, "the compressor wraps its stream");
    return wrapped.substr(2, wrapped.size() - 6);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzresources::start();
    // Facts of the system would be read again for every protected text.
    g_crypt.setMachineKeyFactsSource([] { return MachineKeyFacts{"fuzz", "cpu", "os", "/home/fuzz/"}; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    // As a base64 text, and as the raw deflate stream itself.
    check(g_crypt.inflateString(input).size() <= Crypt::MaxInflatedSize, "the text inflates within the bound");
    check(g_crypt.inflateString(g_crypt.base64Encode(input)).size() <= Crypt::MaxInflatedSize,
          "the stream inflates within the bound");

    const int level = size == 0 ? 6 : data[0] % 10;
    check(g_crypt.inflateString(g_crypt.base64Encode(rawDeflate(input, level))) == input,
          "compressed bytes inflate back");

    // Protected texts: a foreign text gives empty, our own comes back.
    g_crypt.decrypt(input, false);
    check(g_crypt.decrypt(g_crypt.encrypt(input, false), false) == input, "a protected text decodes");
    fuzzresources::endInput();
    return 0;
}
