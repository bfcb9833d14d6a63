/*
 * Serves 32 x 32 pictures from one sprite file held in memory: a header, a table with a 4-byte
 * address per sprite, and records made of transparent and coloured runs. A load takes the layout
 * from the game's features, checks header and table, and only then keeps the content. Decoding
 * goes from id to table entry to record and writes RGBA pixels. Reads from the content pass one
 * bounds check that throws; loading and image requests turn the exception into a log line and
 * false or null.
 */
#include "spritemanager.h"
#include "game.h"

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/luaengine/luainterface.h>
#include <framework/stdext/endian.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>

#include <algorithm>
#include <cstring>

SpriteManager g_sprites;

namespace {

[[noreturn]] void throwPastEnd(uint64 offset, uint64 size)
{
    throw stdext::exception(stdext::format("sprite data at offset %llu passes the end of the file (%llu bytes)",
                                           static_cast<unsigned long long>(offset),
                                           static_cast<unsigned long long>(size)));
}

// The n bytes at offset, or an error when they pass the end.
const uint8* bytesAt(std::string_view content, uint64 offset, uint64 n)
{
    // Subtracting instead of adding offset and n keeps a huge offset from wrapping around. With 10
    // bytes of content, offset 8 and n 4, the 2 bytes left are too few and the error reports
    // offset 12.
    if (offset > content.size() || content.size() - offset < n)
        throwPastEnd(offset + n, content.size());
    return reinterpret_cast<const uint8*>(content.data()) + offset;
}

} // namespace

// A snapshot of the features at the time of the call, so they must be set before loadSpr; a later
// change does not reach a format already taken.
SprFormat SprFormat::current()
{
    SprFormat format;
    format.countU32 = g_game.getFeature(Dvk::GameSpritesU32);
    format.alpha = g_game.getFeature(Dvk::GameSpritesAlphaChannel);
    return format;
}

SprHeader readSprHeader(std::string_view content, const SprFormat& format)
{
    SprHeader header;
    const uint8* head = bytesAt(content, 0, format.countU32 ? 8 : 6);
    header.signature = stdext::readLE32(head);
    header.spritesCount = format.countU32 ? stdext::readLE32(head + 4) : stdext::readLE16(head + 4);
    header.tableOffset = format.countU32 ? 8 : 6;
    // Every sprite has its address in the table, so the count is bounded by
    // the file; the cache is sized from it.
    const uint64 tableEnd = header.tableOffset + uint64(header.spritesCount) * 4;
    // A file may end exactly with its table: 100 sprites under a 32-bit count need 8 + 400 = 408
    // bytes. The sum is made in 64 bits because the count times 4 can exceed 32.
    if (tableEnd > content.size())
        throw stdext::exception(
            stdext::format("the address table of %u sprites passes the end of the file (%llu bytes)",
                           header.spritesCount, static_cast<unsigned long long>(content.size())));
    return header;
}

bool decodeSprite(std::string_view content, const SprHeader& header, const SprFormat& format, uint32 id, uint8* rgba)
{
    if (id == 0 || id > header.spritesCount)
        return false;
    // Ids start at 1 and the table at entry 0: after a 6-byte header, id 3 has its address at 6 +
    // 2 * 4 = 14.
    const uint32 address = stdext::readLE32(bytesAt(content, header.tableOffset + uint64(id - 1) * 4, 4));
    if (address == 0)
        return false;

    // Three bytes that drawing has no use for, then the size of the runs.
    const uint8* record = bytesAt(content, address, 5);
    const uint32 dataSize = stdext::readLE16(record + 3);
    uint64 pos = uint64(address) + 5;
    const int bytesPerPixel = format.alpha ? 4 : 3;

    uint32 written = 0; // bytes of the picture
    uint32 consumed = 0;
    // Ends at whichever comes first, the end of the runs or a full picture. A record with a data
    // size of 0 leaves the pixels as they were and still counts as a sprite.
    while (consumed < dataSize && written < SpriteManager::SpriteDataSize) {
        const uint8* run = bytesAt(content, pos, 4);
        const uint32 transparent = stdext::readLE16(run);
        const uint32 coloured = stdext::readLE16(run + 2);
        pos += 4;
        // The picture starts transparent; a run past its end is cut there.
        written = std::min<uint32>(written + transparent * 4, SpriteManager::SpriteDataSize);
        const uint32 shown = std::min<uint32>(coloured, (SpriteManager::SpriteDataSize - written) / 4);
        // Checks just the pixels that fit, so a run cut at the picture's end need not be complete
        // in the file.
        const uint8* pixels = bytesAt(content, pos, uint64(shown) * bytesPerPixel);
        uint8* out = rgba + written;
        if (format.alpha) {
            std::memcpy(out, pixels, shown * 4);
        } else {
            for (uint32 i = 0; i < shown; ++i, out += 4, pixels += 3) {
                out[0] = pixels[0];
                out[1] = pixels[1];
                out[2] = pixels[2];
                out[3] = 0xFF;
            }
        }
        written += shown * 4;
        pos += uint64(coloured) * bytesPerPixel;
        // Counts file bytes, not picture bytes. Without alpha, a run of 2 transparent and 3
        // coloured pixels consumes 4 + 9 = 13 bytes and writes 8 + 12 = 20.
        consumed += 4 + coloured * bytesPerPixel;
    }
    return true;
}

bool SpriteManager::loadSpr(std::string file)
{
    // The old sprites go first, so a failed load leaves nothing loaded rather than the previous
    // file.
    unload();
    try {
        file = g_resources.guessFilePath(file, "kspx");
        std::string content = g_resources.readCipheredFileContents(file);
        m_format = SprFormat::current();
        m_header = readSprHeader(content, m_format);
        m_content = std::move(content);
        // Set before the script callback, so a handler can already ask for sprites.
        m_loaded = true;
        g_lua.callGlobalField("g_sprites", "onLoadSpr", file);
        return true;
    } catch (const std::exception& e) {
        unload();
        g_logger.error(stdext::format("Failed to load sprites from '%s': %s", file, e.what()));
        return false;
    }
}

void SpriteManager::unload()
{
    ++m_generation;
    m_loaded = false;
    m_header = SprHeader();
    // Swapping with a temporary gives the memory back, where clear() could keep the capacity.
    std::string().swap(m_content);
    // The cache belongs to the file it was made from.
    std::vector<ImagePtr>().swap(m_cache);
    m_cacheFilled = false;
}

ImagePtr SpriteManager::getSpriteImage(int id)
{
    if (id <= 0 || !m_loaded || static_cast<uint32>(id) > m_header.spritesCount)
        return nullptr;
    try {
        ImagePtr image(new Image(Size(SpriteSize, SpriteSize)));
        SprFormat format = m_format;
        // Alpha is asked anew for each picture, while the width of the count stays as loaded: the
        // header already holds the table offset that came from it.
        format.alpha = g_game.getFeature(Dvk::GameSpritesAlphaChannel);
        if (!decodeSprite(m_content, m_header, format, id, image->getPixelData()))
            return nullptr;
        return image;
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("Failed to get sprite id %d: %s", id, e.what()));
        return nullptr;
    }
}

void SpriteManager::preloadSprites()
{
    // Decodes the whole file in one go, so the first cached request is slow. Empty and failed
    // sprites stay null and are not tried again. With no file the cache is empty yet marked
    // filled, until the unload inside loadSpr clears the mark.
    m_cacheFilled = true;
    m_cache.assign(m_header.spritesCount, nullptr);
    for (uint32 id = 1; id <= m_header.spritesCount; ++id)
        m_cache[id - 1] = getSpriteImage(static_cast<int>(id));
}

ImagePtr SpriteManager::getCachedSpriteImage(int id)
{
    if (id <= 0)
        return nullptr;
    if (!m_cacheFilled)
        preloadSprites();
    if (static_cast<uint32>(id) > m_cache.size())
        return nullptr;
    return m_cache[id - 1];
}
