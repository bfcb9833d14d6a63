/*
 * Plays a list of frame textures as one texture by keeping the inherited m_id equal to the current
 * frame's id. The constructor builds the frames and evens out the delays, and repeated calls to
 * updateAnimation then move the picture on. Smoothing, repeat and mipmaps are applied to every
 * frame, because each is a texture of its own.
 */
#include "animatedtexture.h"
#include "graphics.h"
#include "image.h"

#include <framework/core/clock.h>

#ifdef KESTRUNE_GLES
AnimatedTexture::AnimatedTexture(const Size& size, std::vector<ImagePtr>& frames, std::vector<int>& framesDelay,
                                 bool buildMipmaps)
#else
AnimatedTexture::AnimatedTexture(const Size& size, std::vector<ImagePtr>& frames, std::vector<int>& framesDelay,
                                 bool buildMipmaps, bool compress)
#endif
{
    m_frameStart = g_clock.millis();
    // On failure the frame list stays empty, which updateAnimation checks before it indexes the
    // delays.
    if (!setupSize(size, buildMipmaps))
        return;

    m_frames.reserve(frames.size());
    for (const ImagePtr& frame : frames)
#ifdef KESTRUNE_GLES
        m_frames.push_back(TexturePtr(new Texture(frame, buildMipmaps)));
#else
        m_frames.push_back(TexturePtr(new Texture(frame, buildMipmaps, compress)));
#endif
    m_framesDelay = framesDelay;
    // A frame without a delay would make the lists disagree; it shows for 0 ms.
    m_framesDelay.resize(m_frames.size(), 0);
    m_hasMipMaps = buildMipmaps;
    if (!m_frames.empty())
        m_id = m_frames[0]->getId();
    m_currentFrame = 0;
    m_frameStart = g_clock.millis();
}

AnimatedTexture::~AnimatedTexture()
{
    // The frames own the OpenGL textures; the base must not delete the
    // current frame's name.
    m_id = 0;
}

bool AnimatedTexture::buildHardwareMipmaps()
{
    // Without hardware support no frame is touched and m_hasMipMaps keeps its value.
    if (!g_graphics.canUseHardwareMipmaps())
        return false;
    for (const TexturePtr& frame : m_frames)
        frame->buildHardwareMipmaps();
    m_hasMipMaps = true;
    return true;
}

void AnimatedTexture::setSmooth(bool smooth)
{
    for (const TexturePtr& frame : m_frames)
        frame->setSmooth(smooth);
    m_smooth = smooth;
}

void AnimatedTexture::setRepeat(bool repeat)
{
    for (const TexturePtr& frame : m_frames)
        frame->setRepeat(repeat);
    m_repeat = repeat;
}

void AnimatedTexture::updateAnimation()
{
    if (m_frames.empty())
        return;
    const ticks_t now = g_clock.millis();
    if (now - m_frameStart < m_framesDelay[m_currentFrame])
        return;
    // The next delay counts from now, not from when the change was due: a 100 ms frame started at
    // 0 and checked at 350 yields one step, and the new frame runs from 350.
    m_frameStart = now;
    m_currentFrame = (m_currentFrame + 1) % m_frames.size();
    m_id = m_frames[m_currentFrame]->getId();
}
