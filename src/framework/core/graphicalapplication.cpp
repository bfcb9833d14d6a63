#include "graphicalapplication.h"
#include "clock.h"
#include "eventdispatcher.h"

#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/particlemanager.h>
#include <framework/graphics/screenshot.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/texturemanager.h>
#include <framework/luaengine/luainterface.h>
#include <framework/platform/mouse.h>
#include <framework/platform/platformwindow.h>
#include <framework/platform/signalhandler.h>
#include <framework/sound/soundmanager.h>
#include <framework/stdext/time.h>
#include <framework/ui/uimanager.h>

#include <algorithm>

GraphicalApplication g_app;

namespace {

// The window layer cannot see the image decoders above it; cursors and icons
// reach it through this.
std::optional<WindowImage> loadWindowImage(const std::string& file)
{
    const ImagePtr image = Image::load(file);
    if (!image)
        return std::nullopt;
    return WindowImage{image->getSize(), image->getBpp(), std::move(image->getPixels())};
}

} // namespace

void GraphicalApplication::init(std::vector<std::string>& args)
{
    Application::init(args);

    PlatformWindow::setImageLoader(loadWindowImage);
    g_window.setClassName(getCompactName());
    g_window.init();
    g_window.hide();
    g_window.setOnResize([this](const Size& size) { resize(size); });
    g_window.setOnInputEvent([this](const InputEvent& event) { inputEvent(event); });
    g_window.setOnClose([this] { close(); });

    UIManager::setApplicationHooks({[this] { repaint(); }, [this] { return isTerminated(); }});
    g_ui.init();
    Graphics::setTerminatedCheck([this] { return isTerminated(); });
    g_graphics.init();
    resize(g_window.getSize());

    g_sounds.init();
}

void GraphicalApplication::deinit()
{
    g_window.hide();
    Application::deinit();
}

void GraphicalApplication::terminate()
{
    g_particles.terminate();
    g_ui.terminate();

    terminateServices();

    m_terminated = true;
    g_signalHandler.restoreDefault();

    // Graphics objects refuse to release their resources once the
    // application is terminated, so the flag is down while they go.
    m_terminated = false;
    g_sounds.terminate();
    g_mouse.terminate();
    m_foregroundFrameCache = nullptr;
    g_graphics.terminate();
    g_window.terminate();
    m_terminated = true;
}

void GraphicalApplication::run()
{
    m_running = true;
    FrameCounter::resetSharedSampling();

    g_clock.update();
    poll();
    g_clock.update();
    g_window.show();
    poll();
    g_clock.update();
    g_lua.callGlobalField("g_app", "onRun");

    while (!m_stopping) {
        poll();
        if (g_window.isVisible()) {
            renderTurn();
        } else {
            stdext::millisleep(11);
            g_clock.update();
        }
    }

    m_running = false;
    m_stopping = false;
}

void GraphicalApplication::renderTurn()
{
    const ticks_t now = g_clock.micros();
    // The user interface is cached only when it has a limit of its own:
    // without one it is redrawn every frame anyway.
    const bool cacheMode = g_graphics.canCacheBackbuffer() && m_foregroundFrameCounter.getMaxFps() != 0 &&
                           m_foregroundFrameCache && g_painter;
    const bool backgroundDue =
        m_backgroundFrameCounter.getMaxFps() == 0 ||
        now - m_backgroundFrameCounter.getLastFrameTime() >= m_backgroundFrameCounter.getMinFrameDelay();
    if (backgroundDue) {
        const bool foregroundDue =
            m_mustRepaint || m_foregroundFrameCounter.getMaxFps() == 0 ||
            now - m_foregroundFrameCounter.getLastFrameTime() >= m_foregroundFrameCounter.getMinFrameDelay();
        if (foregroundDue)
            m_mustRepaint = false;

        if (cacheMode)
            drawCachedPanes(foregroundDue);
        else {
            m_foregroundFrameCounter.addFrame();
            m_backgroundFrameCounter.addFrame();
            g_ui.render(Fw::BothPanes);
        }
        if (g_painter)
            g_painter->flush();
        g_window.swapBuffers();
    } else {
        // Waiting for a frame that is not due is no reason to spin a core:
        // rest until it is, but never longer than a millisecond, so input,
        // connections and scheduled events are still served at once.
        const ticks_t wait =
            m_backgroundFrameCounter.getMinFrameDelay() - (now - m_backgroundFrameCounter.getLastFrameTime());
        if (wait > 0)
            stdext::microsleep(static_cast<std::size_t>(std::min<ticks_t>(wait, 1000)));
    }

    g_clock.update();
    if (m_backgroundFrameCounter.update())
        g_lua.callGlobalField("g_app", "onFps", m_backgroundFrameCounter.getFps());
    g_lua.callGlobalField("g_app", "onFrameTimeUpdate",
                          static_cast<double>(m_backgroundFrameCounter.getLastFrameInterval()));
    m_foregroundFrameCounter.update();
}

void GraphicalApplication::drawCachedPanes(bool foregroundDue)
{
    const Size resolution = g_painter->getResolution();
    const Rect copyRect(Point(0, 0), Point(resolution.width() - 1, resolution.height() - 1));

    if (foregroundDue) {
        m_foregroundFrameCounter.addFrame();
        // The pane is drawn over transparent black with alpha written, so the
        // cache keeps its coverage for compositing over the map.
        g_painter->setAlphaWriting(true);
        g_painter->clear(Color(0.0f, 0.0f, 0.0f, 0.0f));
        g_ui.render(Fw::ForegroundPane);
        m_foregroundFrameCache->copyFromScreen(copyRect);
        g_painter->clear(Color(0.0f, 0.0f, 0.0f, 1.0f));
        g_painter->setAlphaWriting(false);
    }

    m_backgroundFrameCounter.addFrame();
    g_ui.render(Fw::BackgroundPane);
    g_painter->setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    g_painter->setOpacity(1.0f);
    g_painter->drawTexturedRect(copyRect, m_foregroundFrameCache, copyRect);
}

void GraphicalApplication::poll()
{
    g_sounds.poll();
    g_window.poll();
    g_particles.poll();
    g_textures.poll();
    Application::poll();
}

void GraphicalApplication::close()
{
    m_onInputEvent = true;
    Application::close();
    m_onInputEvent = false;
}

void GraphicalApplication::resize(const Size& size)
{
    m_onInputEvent = true;
    g_graphics.resize(size);
    g_ui.resize(size);
    m_onInputEvent = false;

    if (g_graphics.canCacheBackbuffer()) {
        m_foregroundFrameCache = TexturePtr(new Texture(size));
        m_foregroundFrameCache->setUpsideDown(true);
    }
    m_mustRepaint = true;
}

void GraphicalApplication::inputEvent(const InputEvent& event)
{
    m_onInputEvent = true;
    g_ui.onInputEvent(event);
    m_onInputEvent = false;
}

void GraphicalApplication::doScreenshot(std::string file)
{
    if (file.empty())
        file = "screenshot.png";
    // Captured at the next dispatcher poll, after the current frame.
    g_dispatcher.addEvent([file] {
        const Size size = g_graphics.getViewportSize();
        saveScreenshotAsync(size, readScreenPixels(size), file, "Can't do screenshot: ");
    });
}

void GraphicalApplication::doMapScreenshot(std::string fileName)
{
    if (m_mapScreenshotHook)
        m_mapScreenshotHook(fileName);
}
