// Reads arbitrary bytes as a sprite file in the layout the first byte chooses
// and decodes its sprites: no crash or read past the bytes, only the readers'
// exceptions, and pictures that are exactly what a picture can hold.
#include "appearancelayout.h"
#include "fuzzcheck.h"

#include <client/spritemanager.h>
#include <framework/stdext/exception.h>

#include <algorithm>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const SprFormat format = fuzzlayout::sprFormat(data[0]);
    const std::string_view content(reinterpret_cast<const char*>(data) + 1, size - 1);
    SprHeader header;
    try {
        header = readSprHeader(content, format);
    } catch (const stdext::exception&) {
        return 0;
    }
    check(header.tableOffset + uint64_t(header.spritesCount) * 4 <= content.size(), "the table lies in the file");
    // Past the count the table has no entries: every id there is empty.
    const uint32 last = std::min<uint32>(header.spritesCount + 1, 512);
    std::vector<uint8> rgba(SpriteManager::SpriteDataSize);
    for (uint32 id = 0; id <= last; ++id) {
        std::fill(rgba.begin(), rgba.end(), 0);
        bool decoded = false;
        try {
            decoded = decodeSprite(content, header, format, id, rgba.data());
        } catch (const stdext::exception&) {
            continue;
        }
        check(!decoded || (id >= 1 && id <= header.spritesCount), "only ids of the table decode");
        if (!format.alpha)
            for (std::size_t i = 3; i < rgba.size(); i += 4)
                check(rgba[i] == 0 || rgba[i] == 255, "pixels without alpha are clear or opaque");
    }
    return 0;
}
