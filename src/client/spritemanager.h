#pragma once

#include <framework/graphics/image.h>
#include <framework/stdext/types.h>

#include <string>
#include <string_view>
#include <vector>

// What the sprite file's layout depends on (features 18 and 56).
struct SprFormat
{
    bool countU32 = false;
    bool alpha = false;

    static SprFormat current();
};

// The header of a sprite file's content, checked against its size: the
// address table of every sprite lies inside the file.
struct SprHeader
{
    uint32 signature = 0;
    uint32 spritesCount = 0;
    uint32 tableOffset = 0;
};
// Throws stdext::exception for content that cannot hold its header and table.
SprHeader readSprHeader(std::string_view content, const SprFormat& format);

// Decodes sprite id (1 to the header's count) of the content into 32 x 32
// RGBA pixels (4096 bytes, which must be transparent on entry). False for an
// empty sprite; a table entry or record past the end throws stdext::exception.
// Runs that claim more than 1024 pixels are cut at the end of the picture.
bool decodeSprite(std::string_view content, const SprHeader& header, const SprFormat& format, uint32 id, uint8* rgba);

// The sprite file (g_sprites): held deciphered in memory after loading, each
// sprite decoded on request.
class SpriteManager
{
public:
    enum { SpriteSize = 32, SpriteDataSize = SpriteSize * SpriteSize * 4 };

    // Completes the name with "kspx", reads it deciphered and raises
    // "onLoadSpr" on g_sprites; failures are logged and give false.
    bool loadSpr(std::string file);
    void unload();

    bool isLoaded() const { return m_loaded; }
    // Changes whenever the sprites change (a load or an unload), so that
    // pictures made from earlier sprites can tell they are out of date.
    uint32 getGeneration() const { return m_generation; }
    uint32 getSprSignature() const { return m_header.signature; }
    int getSpritesCount() const { return static_cast<int>(m_header.spritesCount); }

    // Null for id 0, an id above the count, an empty sprite, no file or an
    // error (logged).
    ImagePtr getSpriteImage(int id);
    // From the cache of every sprite, made on the first call for the file
    // loaded then; a new load or unload drops it.
    ImagePtr getCachedSpriteImage(int id);

private:
    void preloadSprites();

    bool m_loaded = false;
    SprHeader m_header;
    SprFormat m_format;
    std::string m_content;
    std::vector<ImagePtr> m_cache;
    bool m_cacheFilled = false;
    uint32 m_generation = 1;
};

extern SpriteManager g_sprites;
