#pragma once

#include <framework/util/size.h>

// The graphics layer's set-up. Until the painters land it holds only the
// viewport size; no painter can cache the back buffer, so the main loop draws
// both panes in one pass.
class Graphics
{
public:
    void init();
    void terminate();
    // The size becomes the viewport and every painter's resolution.
    void resize(const Size& size);

    // Alpha bits present, OpenGL 1.4 and caching enabled.
    bool canCacheBackbuffer() const { return false; }
    const Size& getViewportSize() const { return m_viewportSize; }

private:
    Size m_viewportSize;
};

extern Graphics g_graphics;
