// Reads arbitrary bytes as a QZBM map file into the map: no crash, hang, read
// past the bytes or recursion as deep as the nesting, only the readers'
// exceptions; houses hold only tiles at valid positions. What was read is
// written out again, and those bytes read back without an error.
#include "mapfuzzworld.h"

#include <client/creatures.h>
#include <client/houses.h>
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
    const FileStreamPtr fin(new FileStream("fuzz.qzbm", std::string(reinterpret_cast<const char*>(data), size)));
    try {
        g_map.readQzbm(fin, "/maps/");
    } catch (const stdext::exception&) {
    }
    mapfuzz::checkMap();
    for (const HousePtr& house : g_houses.getHouseList())
        for (const TilePtr& tile : house->getTiles())
            check(tile && Map::isValidTilePosition(tile->getPosition()), "house tiles stand at valid positions");

    const FileStreamPtr fout(new FileStream("fuzz-out.qzbm", std::string()));
    bool written = false;
    try {
        g_map.writeQzbm(fout, "/maps/out.qzbm");
        written = true;
    } catch (const stdext::exception&) {
        // A text longer than the format's 16-bit lengths.
    }
    if (written) {
        g_map.clean();
        const FileStreamPtr again(new FileStream("fuzz-again.qzbm", fout->getData()));
        try {
            g_map.readQzbm(again, "/maps/");
        } catch (const stdext::exception&) {
            check(false, "what the writer wrote reads back");
        }
    }
    g_map.clean();
    fuzzresources::endInput();
    return 0;
}
