#pragma once

#include "texture.h"

#include <vector>

// A texture whose picture changes through a list of frame textures, each
// shown for its own delay (animated PNG files). Its id is always the id of
// the current frame; the frames own the OpenGL textures.
class AnimatedTexture : public Texture
{
public:
#ifdef KESTRUNE_GLES
    // Never compressed, as every texture of OpenGL ES 2.
    AnimatedTexture(const Size& size, std::vector<ImagePtr>& frames, std::vector<int>& framesDelay,
                    bool buildMipmaps = false);
#else
    AnimatedTexture(const Size& size, std::vector<ImagePtr>& frames, std::vector<int>& framesDelay,
                    bool buildMipmaps = false, bool compress = false);
#endif
    ~AnimatedTexture() override;

    bool buildHardwareMipmaps() override;
    void setSmooth(bool smooth) override;
    void setRepeat(bool repeat) override;
    bool isAnimatedTexture() const override
    {
        return true;
    }

    // Advances at most one frame when the current one has been shown for its
    // delay; lost time is not caught up.
    void updateAnimation();

    std::size_t getFrameCount() const
    {
        return m_frames.size();
    }
    std::size_t getCurrentFrame() const
    {
        return m_currentFrame;
    }
    const std::vector<TexturePtr>& getFrames() const
    {
        return m_frames;
    }
    const std::vector<int>& getFramesDelay() const
    {
        return m_framesDelay;
    }

private:
    std::vector<TexturePtr> m_frames;
    std::vector<int> m_framesDelay;
    std::size_t m_currentFrame = 0;
    ticks_t m_frameStart = 0;
};
