#pragma once

#include <functional>

#include "application.h"
#include "framecounter.h"

#include <framework/graphics/declarations.h>
#include <framework/util/size.h>

struct InputEvent;

// The application with a window: start-up and shut-down of the window,
// graphics, user interface and sound around the base's services, and the main
// loop that draws the two panes under their own frame-rate limits.
class GraphicalApplication : public Application
{
public:
    void init(std::vector<std::string>& args) override;
    void deinit() override;
    void terminate() override;
    void run() override;
    void poll() override;
    void close() override;

    // The window's handlers (init installs them).
    void resize(const Size& size);
    void inputEvent(const InputEvent& event);

    void setForegroundPaneMaxFps(int maxFps) { m_foregroundFrameCounter.setMaxFps(maxFps); }
    void setBackgroundPaneMaxFps(int maxFps) { m_backgroundFrameCounter.setMaxFps(maxFps); }
    int getForegroundPaneMaxFps() const { return m_foregroundFrameCounter.getMaxFps(); }
    int getBackgroundPaneMaxFps() const { return m_backgroundFrameCounter.getMaxFps(); }
    int getForegroundPaneFps() const { return m_foregroundFrameCounter.getFps(); }
    int getBackgroundPaneFps() const { return m_backgroundFrameCounter.getFps(); }
    const FrameCounter& getForegroundFrameCounter() const { return m_foregroundFrameCounter; }
    const FrameCounter& getBackgroundFrameCounter() const { return m_backgroundFrameCounter; }
    bool isOnInputEvent() const { return m_onInputEvent; }
    // The foreground pane is redrawn on the next frame, even when a cached
    // pane's frame-rate limit is not yet due.
    void repaint() { m_mustRepaint = true; }

    // An empty name is "screenshot.png".
    void doScreenshot(std::string file);
    // Saves the picture of the first map view; the client layer, which owns
    // the views, installs the hook that does it (nothing happens without one).
    void doMapScreenshot(std::string fileName);
    void setMapScreenshotHook(std::function<void(const std::string&)> hook) { m_mapScreenshotHook = std::move(hook); }

private:
    // One visible turn: the panes that are due, then the counters and the
    // frame-time events.
    void renderTurn();
    // Cache mode: the user interface drawn into its texture when due, the
    // map drawn fresh, the cached pane composited over it.
    void drawCachedPanes(bool foregroundDue);

    bool m_onInputEvent = false;
    bool m_mustRepaint = false;
    FrameCounter m_backgroundFrameCounter;
    FrameCounter m_foregroundFrameCounter;
    // Exists whenever the painter can cache the back buffer (made by resize).
    TexturePtr m_foregroundFrameCache;
    std::function<void(const std::string&)> m_mapScreenshotHook;
};

extern GraphicalApplication g_app;
