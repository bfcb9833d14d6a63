/*
 * Decodes PNG and animated PNG files into textures and keeps them by resolved path, so a loaded
 * file is shared until the cache is cleared. On a cache miss getTexture reads the file and hands
 * its bytes to loadTexture, which also puts animated results in a second list that poll steps
 * through. With live reload on, a timed event compares file times with load times and uploads new
 * pixels into the existing texture objects, so their holders need not ask again. init creates the
 * empty texture and must run before getTexture may need it.
 */
#include "texturemanager.h"
#include "animatedtexture.h"
#include "apngloader.h"
#include "graphics.h"
#include "image.h"
#include "texture.h"

#include <framework/core/clock.h>
#include <framework/core/eventdispatcher.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>

#include <chrono>
#include <iterator>
#include <sstream>

TextureManager g_textures;

namespace {

// The resource manager's file times count 100 ns since 1601 (the platform's
// file-time units); load times are kept in the same units so that they
// compare.
ticks_t fileTimeNow()
{
    constexpr int64 epochOffsetSeconds = 11644473600LL;
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const int64 hundredNanos = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100;
    // At the system clock's epoch the first term is 0 and the result is 116444736000000000; one
    // second later it is 10000000 more.
    return hundredNanos + epochOffsetSeconds * 10000000LL;
}

} // namespace

void TextureManager::init()
{
    m_emptyTexture = TexturePtr(new Texture);
}

void TextureManager::terminate()
{
    // The event's callback captures this manager, so it is cancelled before the map it walks is
    // cleared.
    if (m_liveReloadEvent) {
        m_liveReloadEvent->cancel();
        m_liveReloadEvent = nullptr;
    }
    m_textures.clear();
    m_animatedTextures.clear();
    m_emptyTexture = nullptr;
    // Zero lets the next poll through at once, whatever the clock reads.
    m_lastAnimationUpdate = 0;
}

void TextureManager::poll()
{
    const ticks_t now = g_clock.millis();
    if (now - m_lastAnimationUpdate < 16 && m_lastAnimationUpdate != 0)
        return;
    m_lastAnimationUpdate = now;
    for (const AnimatedTexturePtr& texture : m_animatedTextures)
        texture->updateAnimation();
}

void TextureManager::clearCache()
{
    // Textures held elsewhere stay alive, but poll no longer advances them and live reload no
    // longer finds them. The next getTexture builds a new object for the same path.
    m_animatedTextures.clear();
    m_textures.clear();
}

void TextureManager::liveReload()
{
    if (m_liveReloadEvent)
        return;
    m_liveReloadEvent = g_dispatcher.cycleEvent([this] { reloadChangedTextures(); }, 1000);
}

void TextureManager::reloadChangedTextures()
{
    for (auto& [path, texture] : m_textures) {
        const std::string file = g_resources.guessFilePath(path, "kfx");
        if (!g_resources.fileExists(file))
            continue;
        if (g_resources.getFileTime(file) <= static_cast<uint64>(texture->getTime()))
            continue;
        const ImagePtr image = Image::load(file);
        // The load time is left as it was, so the file is tried again on the next cycle, a second
        // later.
        if (!image)
            continue;
        texture->uploadPixels(image, texture->hasMipmaps());
        texture->setTime(fileTimeNow());
    }
}

TexturePtr TextureManager::getTexture(const std::string& fileName)
{
    const std::string filePath = g_resources.resolvePath(fileName);

    // The key is the resolved path, so different names that resolve alike share one entry.
    const auto it = m_textures.find(filePath);
    if (it != m_textures.end())
        return it->second;

    TexturePtr texture;
    try {
        const std::string file = g_resources.guessFilePath(filePath, "kfx");
        std::istringstream fin(g_resources.readCipheredFileContents(file));
        std::string failure;
        texture = loadTexture(fin, &failure);
        // No texture, so nothing is cached: a file mended meanwhile loads next time.
        if (!texture)
            g_logger.error(stdext::format("Unable to load texture '%s': %s", fileName, failure));
    } catch (const stdext::exception& e) {
        g_logger.error(stdext::format("Unable to load texture '%s': %s", fileName, e.what()));
        texture = m_emptyTexture;
    }

    if (texture) {
        texture->setTime(fileTimeNow());
        texture->setSmooth(true);
        texture->setFileName(fileName);
        m_textures[filePath] = texture;
    }
    return texture;
}

TexturePtr TextureManager::loadTexture(std::istream& fin, std::string* failure)
{
    const std::string data{std::istreambuf_iterator<char>(fin), std::istreambuf_iterator<char>()};
    PngFrames apng;
    if (load_apng(std::span(reinterpret_cast<const uint8*>(data.data()), data.size()), apng) != 0) {
        if (failure)
            *failure = apng.error;
        return nullptr;
    }

    const Size size(static_cast<int>(apng.width), static_cast<int>(apng.height));
    // Without a graphics context (programs that only lay text or particles
    // out) a texture is its size; there is nothing to upload to.
    if (!g_graphics.isOk()) {
        const TexturePtr texture(new Texture);
        texture->setupSize(size);
        return texture;
    }
    const std::size_t frameBytes = apng.slotBytes();
    // Slot 0 is the canvas before the animation; the frames follow it.
    const std::size_t animationFrames = apng.slotCount() > 1 ? apng.slotCount() - 1 : 0;
    // Two slots, the canvas and one frame, still make a still picture. Three slots give two
    // animation frames, read from slots 1 and 2.
    if (animationFrames <= 1) {
        const ImagePtr image(new Image(size, 4, apng.slot(apng.stillSlot())));
        return TexturePtr(new Texture(image));
    }

    std::vector<ImagePtr> frames;
    std::vector<int> delays;
    frames.reserve(animationFrames);
    for (std::size_t i = 0; i < animationFrames; ++i) {
        frames.push_back(ImagePtr(new Image(size, 4, apng.slot(1 + i))));
        // A frame without a listed delay gets 0, which keeps both lists the same length.
        delays.push_back(i < apng.delays.size() ? apng.delays[i] : 0);
    }
    (void)frameBytes;
    const AnimatedTexturePtr texture(new AnimatedTexture(size, frames, delays));
    // This reference keeps the texture alive and advancing until clearCache or terminate, even
    // when loadTexture was called directly and nothing was cached.
    m_animatedTextures.push_back(texture);
    return texture;
}

void TextureManager::preload(const std::string& fileName)
{
    getTexture(fileName);
}
