#pragma once

#include "support/graphics/recordingpainter.h"

#include <framework/qzml/declarations.h>
#include <framework/ui/uimanager.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A user interface of its own per test: a fresh Lua state with the widget
// bindings, g_ui with a 800x600 root, the recording painter as g_painter and
// a clock the test steps. Scripts log what they hear into the Lua table
// `heard` through the global function `hear(text)`.
class UiTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The first node of the QZML text, parsed as the file "test.qzui".
    static QZMLNodePtr styleOf(const std::string& text);

    // Runs the code; a Lua error fails the test.
    void run(const std::string& code);
    template<typename T> T eval(const std::string& expression);
    // What scripts heard since the last call, joined by blanks.
    std::string heard();

    // The errors logged since the last call, one a line, after a poll (the
    // logger hands its lines on through the dispatcher).
    std::string loggedErrors();

    // Steps the test clock and runs what became due.
    void advance(int ms);
    void poll();

    void press(int x, int y, Fw::MouseButton button = Fw::MouseLeftButton);
    void release(int x, int y, Fw::MouseButton button = Fw::MouseLeftButton);
    void moveTo(int x, int y);
    void wheel(int x, int y, Fw::MouseWheelDirection direction);
    void keyPress(Fw::Key key, int autoRepeatTicks = 0);

    // g_painter from the fixture's construction to its end.
    RecordingPainter painter;
    Point mousePos;

private:
    std::vector<std::string> m_errors;
};

std::string rectText(const Rect& rect);
