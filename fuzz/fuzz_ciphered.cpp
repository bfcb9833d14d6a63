// Feeds arbitrary bytes as a data file to the resource manager's deciphering
// reader: a file enciphered with another key, cut short or stored plain is
// refused with the reader's exception, never a crash or a read past the
// bytes. The first byte picks the file's kind (bit 0: a sprite file, served
// by the other machine); the rest is the file. What deciphers enciphers back
// to the very same bytes, and the enciphering writer's file reads back as it
// was written.

#include "fuzzcheck.h"
#include "fuzzresources.h"

#include <framework/core/resourcemanager.h>
#include <framework/stdext/exception.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzresources::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string file = data[0] & 1 ? "/fuzz.kspx" : "/fuzz.ksx";
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    check(g_resources.writeFileContents(file, bytes), "the file is written");

    std::string plain;
    bool read = true;
    try {
        plain = g_resources.readCipheredFileContents(file);
    } catch (const stdext::exception&) {
        read = false;
    }
    if (read) {
        check(bytes.empty() ? plain.empty() : bytes.size() % 16 == 0 && plain.size() < bytes.size(),
              "deciphered content is shorter than the blocks it came from");
        if (!bytes.empty())
            check(g_resources.getMachine(Machine::typeOfFile(file)).encipher(plain) == bytes,
                  "deciphered content enciphers back to the file");
        check(g_resources.openCipheredFile(file)->getData() == plain, "the stream holds the deciphered content");
    } else {
        check(!bytes.empty(), "an empty file reads as empty content");
    }

    // The writer's side: any content makes the round trip.
    fuzzresources::writeData(file, bytes);
    check(g_resources.readCipheredFileContents(file) == bytes, "written content reads back");
    fuzzresources::endInput();
    return 0;
}
