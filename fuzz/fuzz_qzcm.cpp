// Reads arbitrary bytes as a QZCM map cache into the map: no crash, hang or
// read past the bytes, only the stream's and the reader's exceptions; tiles
// only at valid positions, none fuller than a tile can be. What was read is
// written out again, and those bytes read back without an error.
#include "mapfuzzworld.h"

#include <framework/core/filestream.h>
#include <framework/stdext/exception.h>

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    mapfuzz::startWorld();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_map.clean();
    const FileStreamPtr fin(new FileStream("fuzz.qzcm", std::string(reinterpret_cast<const char*>(data), size)));
    try {
        g_map.readQzcm(fin);
    } catch (const stdext::exception&) {
    }
    mapfuzz::checkMap();

    const FileStreamPtr fout(new FileStream("fuzz-out.qzcm", std::string()));
    g_map.writeQzcm(fout);
    g_map.clean();
    const FileStreamPtr again(new FileStream("fuzz-again.qzcm", fout->getData()));
    try {
        g_map.readQzcm(again);
    } catch (const stdext::exception&) {
        check(false, "what the writer wrote reads back");
    }
    mapfuzz::checkMap();
    g_map.clean();
    fuzzresources::endInput();
    return 0;
}
