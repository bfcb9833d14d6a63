#pragma once

#include "declarations.h"

#include <framework/stdext/shared_object.h>
#include <framework/util/size.h>

#include <string>
#include <vector>

// An off-screen drawing target backed by a texture. With frame-buffer objects
// it is a real frame-buffer object with the texture attached; without them it
// draws into the window's back buffer and copies the result into its texture,
// saving and restoring the part of the screen it used. Created through
// g_framebuffers, which releases them all when graphics terminate.
class FrameBuffer : public stdext::shared_object
{
public:
    FrameBuffer();
    ~FrameBuffer() override;

    void resize(const Size& size);
    // Saves and resets the painter state and draws into this buffer until
    // release, which restores the state. Binds nest: bind A, bind B,
    // release B, release A.
    void bind();
    void release();
    // Writes what the buffer holds as an upright, opaque PNG from the worker
    // thread; an empty name is "screenshot.png".
    void doScreenshot(std::string fileName);

    void setBackuping(bool enabled) { m_backuping = enabled; }
    void setSmooth(bool enabled) { m_smooth = enabled; }

    const TexturePtr& getTexture() const { return m_texture; }
    // Without a frame-buffer object only the visible back buffer can be used.
    Size getSize();
    bool isBackuping() const { return m_backuping; }
    bool isSmooth() const { return m_smooth; }
    bool hasFbo() const { return m_fbo != 0; }
    unsigned getFbo() const { return m_fbo; }

    // The frame-buffer name bound now; 0 is the window.
    static unsigned getBoundFbo();

protected:
    friend class FrameBufferManager;
    void internalCreate();
    void internalBind();
    void internalRelease();

private:
    TexturePtr m_texture;
    TexturePtr m_screenBackup;
    unsigned m_fbo = 0;
    unsigned m_prevBoundFbo = 0;
    bool m_backuping = true;
    bool m_smooth = true;
};

// Keeps every frame buffer created so that graphics termination releases
// their OpenGL objects while the context still exists.
class FrameBufferManager
{
public:
    void init();
    void terminate();
    FrameBufferPtr createFrameBuffer();
    std::size_t getFrameBufferCount() const;

private:
    std::vector<FrameBufferPtr> m_framebuffers;
    FrameBufferPtr m_temporaryFramebuffer;
};

extern FrameBufferManager g_framebuffers;
