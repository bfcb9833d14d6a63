#pragma once

#include <framework/stdext/fwenums.h>
#include <framework/util/size.h>

struct InputEvent;

// The user interface's manager. Until the widget tree lands there is no root
// widget to draw or to receive input; the manager keeps the window size it
// was given.
class UIManager
{
public:
    void init();
    void terminate();
    // Draws the root widget for that pane.
    void render(Fw::DrawPane drawPane);
    void resize(const Size& size);
    void onInputEvent(const InputEvent& event);

    const Size& getSize() const { return m_size; }

private:
    Size m_size;
};

extern UIManager g_ui;
