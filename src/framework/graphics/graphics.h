#pragma once

#include "declarations.h"

#include <framework/util/rect.h>
#include <framework/util/size.h>

#include <functional>
#include <string>

// Sets up OpenGL once the window's context is current, creates the painters
// and makes one of them g_painter, and keeps the rendering settings and the
// capability tests that painters, textures, frame buffers, the map view and
// scripts consult. Constant-initialised: its defaults hold before any
// constructor runs.
class Graphics
{
public:
    enum PainterEngine {
        Painter_Any = 0,
        Painter_OpenGL1 = 1,
        Painter_OpenGL2 = 2,
    };

    // Makes the OpenGL 2 painter when the driver offers OpenGL 2.0; the
    // shader painter installs its maker with setShaderPainterFactory. Without
    // one only the fixed-function painter exists.
    using PainterFactory = std::function<PainterOGL*()>;
    static void setShaderPainterFactory(PainterFactory factory);

    void init();
    void terminate();
    // The size becomes the viewport and the resolution of every painter.
    void resize(const Size& size);

    // False when the requested engine is missing and a fallback was chosen.
    bool selectPainterEngine(PainterEngine painterEngine);
    bool isPainterEngineAvailable(PainterEngine painterEngine) const;
    PainterEngine getPainterEngine() const { return m_selectedPainterEngine; }
    void setPreferredPainterEngine(PainterEngine painterEngine) { m_preferredPainterEngine = painterEngine; }
    PainterEngine getPreferredPainterEngine() const { return m_preferredPainterEngine; }

    bool canUseShaders() const;
    bool canCacheBackbuffer() const;
    bool canUseFBO() const;
    bool canUseHardwareMipmaps() const;
    bool canUseDrawArrays() const;
    bool canUseNonPowerOfTwoTextures() const;
    bool canUseClampToEdge() const;
    bool canUseBlendEquation() const;
    bool canUseBlendFuncSeparate() const;
    bool canUseBilinearFiltering() const { return m_bilinearFiltering; }

    // Stores x, y, x + width - 1, y + height - 1 as the painter's viewport.
    void setViewportRect(int x, int y, int width, int height);

    std::string getVendor() const;
    std::string getRenderer() const;
    std::string getVersion() const;

    const Size& getViewportSize() const { return m_viewportSize; }
    int getMaxTextureSize() const { return m_maxTextureSize; }
    // A bound below what the card allows; init keeps the smaller one.
    void setMaxTextureSize(int size) { m_maxTextureSize = size; }
    int getAlphaBits() const { return m_alphaBits; }
    bool isOk() const { return m_ok; }

    // The application tells whether it has terminated: graphics objects
    // destroyed after that point are a programming error.
    static void setTerminatedCheck(std::function<bool()> isTerminated);
    static bool isApplicationTerminated();
    // An OpenGL texture name was deleted; the painters stop taking it for bound.
    void forgetBoundTexture(unsigned textureId);

#ifndef KESTRUNE_GLES
    PainterOGL1* getPainterOGL1() const
    {
        return m_painterOGL1;
    }
#endif
    PainterOGL* getPainterOGL2() const
    {
        return m_painterOGL2;
    }

    bool shouldUseShaders() const
    {
        return m_shouldUseShaders;
    }
    void setShouldUseShaders(bool enable)
    {
        m_shouldUseShaders = enable;
    }
    float getEffectsOpacity() const
    {
        return m_effectsOpacity;
    }
    void setEffectsOpacity(float opacity)
    {
        m_effectsOpacity = opacity;
    }
    bool isStandardColorMinimap() const
    {
        return m_standardColorMinimap;
    }
    void setStandardColorMinimap(bool enable)
    {
        m_standardColorMinimap = enable;
    }
    bool isFloorShadowing() const
    {
        return m_floorShadowing;
    }
    void setFloorShadowing(bool enable)
    {
        m_floorShadowing = enable;
    }
    bool isAdvancedShaders() const
    {
        return m_advancedShaders;
    }
    void setAdvancedShaders(bool enable)
    {
        m_advancedShaders = enable;
    }
    void setBilinearFiltering(bool enable)
    {
        m_bilinearFiltering = enable;
    }
    bool isCacheBackbuffer() const
    {
        return m_cacheBackbuffer;
    }
    // Not for scripts: settings the program keeps at their defaults. Where no
    // driver check stands beside them (the GLES build), these are what turn
    // non-power-of-two storage and frame-buffer objects off.
    void setUseNonPowerOfTwoTextures(bool enable)
    {
        m_useNonPowerOfTwoTextures = enable;
    }
    void setUseFBO(bool enable)
    {
        m_useFBO = enable;
    }

private:
#ifndef KESTRUNE_GLES
    // OpenGL ES 2 has no fixed-function pipeline: that build has one painter.
    PainterOGL1* m_painterOGL1 = nullptr;
#endif
    PainterOGL* m_painterOGL2 = nullptr;

    Size m_viewportSize;
    int m_maxTextureSize = -1;
    int m_alphaBits = 0;
    float m_effectsOpacity = 0.0f;
    bool m_standardColorMinimap = false;
    bool m_floorShadowing = false;
    bool m_ok = false;
    bool m_useDrawArrays = true;
    bool m_useFBO = true;
    bool m_bilinearFiltering = true;
    bool m_useNonPowerOfTwoTextures = true;
    bool m_useHardwareMipmaps = true;
    bool m_useClampToEdge = true;
    bool m_shouldUseShaders = true;
    bool m_cacheBackbuffer = true;
    bool m_advancedShaders = true;
    PainterEngine m_preferredPainterEngine = Painter_Any;
    PainterEngine m_selectedPainterEngine = Painter_Any;
};

extern Graphics g_graphics;
