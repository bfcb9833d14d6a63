#pragma once

#include "declarations.h"

#include <framework/core/scheduledevent.h>
#include <framework/stdext/types.h>

#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

// Loads image files into textures on demand, caches them by resolved path,
// advances every animated texture it loaded and, once asked, reloads files
// that changed on disk while the program runs.
class TextureManager
{
public:
    void init();
    void terminate();
    // Advances the animations, at most every 16 ms.
    void poll();

    void clearCache();
    void liveReload();
    // Loads into the cache, dropping the result.
    void preload(const std::string& fileName);

    // A file that cannot be read or decoded gives the empty texture, cached
    // under its path so that the failure is reported once.
    TexturePtr getTexture(const std::string& fileName);
    // Decodes a PNG or animated PNG; none, with the reason put in `failure`,
    // when the bytes are no picture.
    TexturePtr loadTexture(std::istream& fin, std::string* failure = nullptr);
    const TexturePtr& getEmptyTexture() const { return m_emptyTexture; }

    std::size_t getCacheSize() const { return m_textures.size(); }
    std::size_t getAnimatedTextureCount() const { return m_animatedTextures.size(); }
    bool isLiveReloading() const { return m_liveReloadEvent != nullptr; }

private:
    void reloadChangedTextures();

    std::unordered_map<std::string, TexturePtr> m_textures;
    std::vector<AnimatedTexturePtr> m_animatedTextures;
    TexturePtr m_emptyTexture;
    ScheduledEventPtr m_liveReloadEvent;
    ticks_t m_lastAnimationUpdate = 0;
};

extern TextureManager g_textures;
