#pragma once

#include "declarations.h"
#include "uiwidget.h"

#include <framework/stdext/fwenums.h>
#include <framework/core/scheduledevent.h>
#include <framework/util/point.h>
#include <framework/util/size.h>

#include <framework/qzml/declarations.h>

#include <functional>
#include <string>
#include <unordered_map>

struct InputEvent;

// The user interface's manager (g_ui): the root of the widget tree, drawn
// once per pane and resized with the window, and the dispatch of every input
// event to it. Key events go down the focus chain of the keyboard receiver;
// presses, releases and moves go to the widgets under the mouse inside the
// mouse receiver; wheel turns to the widgets under the mouse in the whole
// tree. It keeps the hovered, pressed and dragging widgets, turns a press
// and release into a click and a drag into a drop, and keeps destroyed
// widgets alive until the script collector had its chance to drop them.
class UIManager
{
public:
    // What the user interface needs of the application above it, installed
    // by the application at start-up.
    struct ApplicationHooks
    {
        std::function<void()> repaint;
        std::function<bool()> isTerminated;
    };
    static void setApplicationHooks(ApplicationHooks hooks);
    // Asks the main loop to redraw the foreground pane on its next frame.
    static void repaint();
    static bool isApplicationTerminated();

    void init();
    void terminate();
    // Draws the root widget for that pane between a save and a restore of the
    // painter's state.
    void render(Fw::DrawPane drawPane);
    void resize(const Size& size);
    void onInputEvent(const InputEvent& event);

    // A left press and release at the point, through the whole dispatch.
    void clickAt(const Point& point);
    void clickWidget(const UIWidgetPtr& widget);

    void updatePressedWidget(const UIWidgetPtr& newPressedWidget, const Point& clickedPos = Point(),
                             bool fireClicks = true);
    bool updateDraggingWidget(const UIWidgetPtr& draggingWidget, const Point& clickedPos = Point());
    void updateHoveredWidget(bool now = false);
    void updateHoveredWidgetNow();

    // Called by widgets as they appear, disappear and are destroyed.
    void onWidgetAppear(const UIWidgetPtr& widget);
    void onWidgetDisappear(const UIWidgetPtr& widget);
    void onWidgetDestroy(const UIWidgetPtr& widget);
    void checkDestroyedWidgets();

    void setMouseReceiver(const UIWidgetPtr& widget) { m_mouseReceiver = widget; }
    void setKeyboardReceiver(const UIWidgetPtr& widget) { m_keyboardReceiver = widget; }
    void resetMouseReceiver() { m_mouseReceiver = m_rootWidget; }
    void resetKeyboardReceiver() { m_keyboardReceiver = m_rootWidget; }
    void setDebugBoxesDrawing(bool enabled) { m_drawDebugBoxes = enabled; }

    const UIWidgetPtr& getRootWidget() const { return m_rootWidget; }
    const UIWidgetPtr& getMouseReceiver() const { return m_mouseReceiver; }
    const UIWidgetPtr& getKeyboardReceiver() const { return m_keyboardReceiver; }
    const UIWidgetPtr& getDraggingWidget() const { return m_draggingWidget; }
    const UIWidgetPtr& getHoveredWidget() const { return m_hoveredWidget; }
    const UIWidgetPtr& getPressedWidget() const { return m_pressedWidget; }
    bool isMouseGrabbed() const { return m_mouseReceiver != m_rootWidget; }
    bool isKeyboardGrabbed() const { return m_keyboardReceiver != m_rootWidget; }
    bool isDrawingDebugBoxes() const { return m_drawDebugBoxes; }
    // One "Name < Base" declaration: the base's keys with the declaration's
    // over them, registered under the name. Throws on a bad declaration.
    void importStyleFromQZML(const QZMLNodePtr& styleNode);
    // The registered style; for an unknown name beginning with "UI" the
    // implicit style of that widget class; else null.
    QZMLNodePtr getStyle(const std::string& styleName);
    std::string getStyleClass(const std::string& styleName);

    // Destroyed widgets waiting for the next check.
    std::size_t getDestroyedWidgetCount() const { return m_destroyedWidgets.size(); }

private:
    void onMousePress(const InputEvent& event);
    void onMouseRelease(const InputEvent& event);
    void onMouseMove(const InputEvent& event);
    void scheduleHoverUpdate();

    UIWidgetPtr m_rootWidget;
    UIWidgetPtr m_mouseReceiver;
    UIWidgetPtr m_keyboardReceiver;
    UIWidgetPtr m_draggingWidget;
    UIWidgetPtr m_hoveredWidget;
    UIWidgetPtr m_pressedWidget;
    bool m_hoverUpdateScheduled = false;
    bool m_drawDebugBoxes = false;
    UIWidgetList m_destroyedWidgets;
    // A null entry is a declaration that failed.
    std::unordered_map<std::string, QZMLNodePtr> m_styles;
    ScheduledEventPtr m_checkEvent;
};

extern UIManager g_ui;
