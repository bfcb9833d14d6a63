/*
 * Holds the widget tree's root and routes window input into it, tracking which widgets are
 * pressed, dragged and hovered, and keeps the table of named styles. Input enters through
 * onInputEvent; mouse events go on to handlers that collect the widgets concerned and offer them
 * the event until one accepts. The pressed, dragged and hovered members are changed before the
 * widgets are told, so handlers already see the new state. init has to run first: without a root
 * widget, input, drawing and resizing do nothing. Destroyed widgets are taken out of these roles
 * and held until Lua garbage has been collected.
 */
#include "uimanager.h"
#include "uiwidget.h"

#include <framework/core/eventdispatcher.h>
#include <framework/graphics/painter.h>
#include <framework/luaengine/luainterface.h>
#include <framework/platform/inputevent.h>
#include <framework/platform/platformwindow.h>
#include <framework/qzml/qzmlexception.h>
#include <framework/qzml/qzmlnode.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

#include <algorithm>
#include <cmath>
#include <memory>

UIManager g_ui;

namespace {

// A local static is built on first use, so hooks can be set before the other globals of the
// program are constructed.
UIManager::ApplicationHooks& applicationHooks()
{
    static UIManager::ApplicationHooks hooks;
    return hooks;
}

// Measured in a straight line from the press position: a move by 3 and 3 is about 4.24 and starts
// a drag, one by 3 and 2 is about 3.6 and does not.
constexpr float DragStartDistance = 4.0f;

} // namespace

void UIManager::setApplicationHooks(ApplicationHooks hooks)
{
    applicationHooks() = std::move(hooks);
}

void UIManager::repaint()
{
    if (const auto& repaint = applicationHooks().repaint)
        repaint();
}

bool UIManager::isApplicationTerminated()
{
    // Without a hook the answer is false, as if the application were still running.
    const auto& isTerminated = applicationHooks().isTerminated;
    return isTerminated && isTerminated();
}

void UIManager::init()
{
    m_rootWidget = UIWidget::create();
    m_rootWidget->setId("root");
    m_mouseReceiver = m_rootWidget;
    m_keyboardReceiver = m_rootWidget;
}

void UIManager::terminate()
{
    // The tree is destroyed while the members still stand, and they are cleared afterwards, so
    // whatever handlers set during the destruction is dropped too.
    if (m_rootWidget)
        m_rootWidget->destroy();
    m_mouseReceiver = nullptr;
    m_keyboardReceiver = nullptr;
    m_rootWidget = nullptr;
    m_draggingWidget = nullptr;
    m_hoveredWidget = nullptr;
    m_pressedWidget = nullptr;
    m_destroyedWidgets.clear();
    m_checkEvent = nullptr;
    m_styles.clear();
}

void UIManager::render(Fw::DrawPane drawPane)
{
    if (!m_rootWidget || !g_painter)
        return;
    // Drawing may change the painter's state; the saved one is put back for whoever draws next.
    g_painter->saveState();
    m_rootWidget->draw(m_rootWidget->getRect(), drawPane);
    g_painter->restoreSavedState();
}

void UIManager::resize(const Size& size)
{
    if (!m_rootWidget)
        return;
    // Read before the resize, because the Lua callback gets both the old and the new size.
    const int oldWidth = m_rootWidget->getWidth();
    const int oldHeight = m_rootWidget->getHeight();
    m_rootWidget->resize(size.width(), size.height());
    if (g_lua.getLuaState())
        g_lua.callGlobalField("g_ui", "onWindowResize", oldWidth, oldHeight, size.width(), size.height());
}

// ---- input dispatch ------------------------------------------------------------------

void UIManager::onInputEvent(const InputEvent& event)
{
    if (!m_rootWidget)
        return;
    switch (event.type) {
    case Fw::KeyTextInputEvent:
        // The temporary copy keeps the receiver alive for the whole call, even if a handler
        // destroys the widget or names another receiver. The other key events do the same.
        UIWidgetPtr(m_keyboardReceiver)->propagateOnKeyText(event.keyText);
        break;
    case Fw::KeyDownInputEvent:
        UIWidgetPtr(m_keyboardReceiver)->propagateOnKeyDown(event.keyCode, event.keyboardModifiers);
        break;
    case Fw::KeyPressInputEvent:
        UIWidgetPtr(m_keyboardReceiver)
            ->propagateOnKeyPress(event.keyCode, event.keyboardModifiers, event.autoRepeatTicks);
        break;
    case Fw::KeyUpInputEvent:
        UIWidgetPtr(m_keyboardReceiver)->propagateOnKeyUp(event.keyCode, event.keyboardModifiers);
        break;
    case Fw::MousePressInputEvent:
        onMousePress(event);
        break;
    case Fw::MouseReleaseInputEvent:
        onMouseRelease(event);
        break;
    case Fw::MouseMoveInputEvent:
        onMouseMove(event);
        break;
    case Fw::MouseWheelInputEvent: {
        // The whole tree, not the mouse receiver: a grab does not capture the wheel.
        UIWidgetList widgetList;
        // The list is complete before the first handler runs, and it holds references, so a
        // handler may change the tree without disturbing the loop.
        UIWidgetPtr(m_rootWidget)->propagateOnMouseEvent(event.mousePos, widgetList);
        for (const UIWidgetPtr& widget : widgetList) {
            if (widget->onMouseWheel(event.mousePos, event.wheelDirection))
                break;
        }
        break;
    }
    default:
        break;
    }
}

void UIManager::onMousePress(const InputEvent& event)
{
    static const char* const buttonNames[] = {"Mouse3", "Mouse4", "Mouse5"};
    // The range check also guards the table index: the names must match the button values from
    // MouseMidButton to MouseXButton2, one for one.
    if (event.mouseButton >= Fw::MouseMidButton && event.mouseButton <= Fw::MouseXButton2)
        UIWidgetPtr(m_keyboardReceiver)
            ->propagateOnMouseButtonDown(buttonNames[event.mouseButton - Fw::MouseMidButton]);
    // A handler above may have ended the user interface or taken the receiver.
    if (!m_rootWidget)
        return;

    // A copy, so the pressed widget and the list below come from the same receiver even when a
    // handler changes the member.
    const UIWidgetPtr receiver = m_mouseReceiver;
    if (event.mouseButton == Fw::MouseLeftButton && !receiver->isHidden()) {
        UIWidgetPtr pressed = receiver->recursiveGetChildByPos(event.mousePos, false);
        if (pressed && pressed->isDisabled())
            pressed = nullptr;
        // Also called with null, when nothing or a disabled widget was hit, which ends a press
        // still open. It comes before the press handlers, which can thus ask for the pressed
        // widget.
        updatePressedWidget(pressed, event.mousePos);
    }

    UIWidgetList widgetList;
    receiver->propagateOnMouseEvent(event.mousePos, widgetList);
    for (const UIWidgetPtr& widget : widgetList) {
        // Focus goes to each widget before its handler, accepted or not; widgets after the
        // accepting one get neither focus nor press.
        widget->recursiveFocus(Fw::MouseFocusReason);
        if (widget->onMousePress(event.mousePos, event.mouseButton))
            break;
    }
}

void UIManager::onMouseRelease(const InputEvent& event)
{
    // An accepted end of a drag uses up the release: no release handler runs, and the press ends
    // without a click.
    bool accepted = false;
    if (m_draggingWidget && event.mouseButton == Fw::MouseLeftButton)
        accepted = updateDraggingWidget(nullptr, event.mousePos);

    if (!accepted && m_mouseReceiver) {
        UIWidgetList widgetList;
        UIWidgetPtr(m_mouseReceiver)->propagateOnMouseEvent(event.mousePos, widgetList);
        // The pressed widget hears the release first, even when the mouse left it.
        if (const UIWidgetPtr pressed = m_pressedWidget) {
            // Taken out before it is put in front, so that the pressed widget does not hear the
            // same release twice.
            widgetList.erase(std::remove(widgetList.begin(), widgetList.end(), pressed), widgetList.end());
            widgetList.push_front(pressed);
        }
        for (const UIWidgetPtr& widget : widgetList) {
            if (widget->onMouseRelease(event.mousePos, event.mouseButton))
                break;
        }
    }

    // Tested again here because a release handler may have ended the press. The press ends last,
    // so those handlers still find the pressed widget.
    if (m_pressedWidget && event.mouseButton == Fw::MouseLeftButton)
        updatePressedWidget(nullptr, event.mousePos, !accepted);
}

void UIManager::onMouseMove(const InputEvent& event)
{
    if (const UIWidgetPtr pressed = m_pressedWidget; pressed && pressed->isDraggable() && pressed != m_draggingWidget) {
        const Point delta = event.mousePos - pressed->getLastClickPosition();
        const float distance = std::sqrt(static_cast<float>(delta.x * delta.x + delta.y * delta.y));
        // The drag starts where the mouse was before this event, and onDragMove below then gets
        // the step itself. Pressed at 10 and moved to 15 in one event, the widget enters the drag
        // at 10 and moves by 5. If onDragEnter refuses, the next move beyond the distance asks
        // again.
        if (distance >= DragStartDistance)
            updateDraggingWidget(pressed, event.mousePos - event.mouseMoved);
    }

    updateHoveredWidgetNow();

    // The dragged widget is asked first, then the pressed one, then those under the mouse; the
    // first to accept ends the search. A widget both dragged and pressed gets both calls if it
    // declines the first.
    if (const UIWidgetPtr dragging = m_draggingWidget;
        dragging && dragging->onDragMove(event.mousePos, event.mouseMoved))
        return;
    if (const UIWidgetPtr pressed = m_pressedWidget; pressed && pressed->onPressMove(event.mousePos, event.mouseMoved))
        return;
    if (!m_mouseReceiver)
        return;

    UIWidgetList widgetList;
    UIWidgetPtr(m_mouseReceiver)->propagateOnMouseMove(event.mousePos, widgetList);
    for (const UIWidgetPtr& widget : widgetList) {
        if (widget->onMouseMove(event.mousePos, event.mouseMoved))
            break;
    }
}

void UIManager::clickAt(const Point& point)
{
    // The click takes the same path as real input, handlers and focus included. Press and release
    // share one point, but the window's mouse position is not moved, so hovering does not follow.
    InputEvent event;
    event.type = Fw::MousePressInputEvent;
    event.mouseButton = Fw::MouseLeftButton;
    event.mousePos = point;
    onInputEvent(event);
    event.type = Fw::MouseReleaseInputEvent;
    onInputEvent(event);
}

void UIManager::clickWidget(const UIWidgetPtr& widget)
{
    // The click is aimed at a point, not at the widget: whatever the tree finds at its top left
    // corner receives it.
    if (widget)
        clickAt(widget->getRect().topLeft());
}

// ---- special widgets -----------------------------------------------------------------

void UIManager::updatePressedWidget(const UIWidgetPtr& newPressedWidget, const Point& clickedPos, bool fireClicks)
{
    // The local reference keeps the old widget alive through its handlers after the member has let
    // it go.
    const UIWidgetPtr oldPressedWidget = m_pressedWidget;
    m_pressedWidget = newPressedWidget;

    // A click needs the release inside the widget's rect and the widget still enabled; dragging
    // the mouse off before letting go cancels it. It fires before the pressed state is taken away.
    if (fireClicks && oldPressedWidget && !oldPressedWidget->isDisabled() &&
        oldPressedWidget->getRect().contains(clickedPos))
        oldPressedWidget->onClick(clickedPos);

    if (newPressedWidget) {
        newPressedWidget->updateState(Fw::PressedState);
        newPressedWidget->onPressedChange(true);
    }
    if (oldPressedWidget) {
        oldPressedWidget->updateState(Fw::PressedState);
        oldPressedWidget->onPressedChange(false);
    }
}

bool UIManager::updateDraggingWidget(const UIWidgetPtr& draggingWidget, const Point& clickedPos)
{
    bool accepted = false;
    const UIWidgetPtr oldDraggingWidget = m_draggingWidget;
    // Cleared before any handler runs, so a handler that asks finds no drag in progress.
    m_draggingWidget = nullptr;

    if (oldDraggingWidget) {
        UIWidgetPtr droppedWidget;
        // A default Point means there is no place to drop, as when the dragged widget is
        // destroyed. Otherwise the first widget whose onDrop accepts takes it, and onDragLeave
        // gets null if none does.
        if (clickedPos != Point() && m_rootWidget) {
            for (const UIWidgetPtr& widget : m_rootWidget->recursiveGetChildrenByPos(clickedPos)) {
                if (widget->onDrop(oldDraggingWidget, clickedPos)) {
                    droppedWidget = widget;
                    break;
                }
            }
        }
        accepted = oldDraggingWidget->onDragLeave(droppedWidget, clickedPos);
        oldDraggingWidget->updateState(Fw::DraggingState);
    }

    // The member is set only once onDragEnter has agreed; a refusal leaves nothing dragged and no
    // state to undo.
    if (draggingWidget && draggingWidget->onDragEnter(clickedPos)) {
        m_draggingWidget = draggingWidget;
        draggingWidget->updateState(Fw::DraggingState);
        accepted = true;
    }
    return accepted;
}

void UIManager::updateHoveredWidget(bool now)
{
    if (now)
        updateHoveredWidgetNow();
    else
        scheduleHoverUpdate();
}

void UIManager::scheduleHoverUpdate()
{
    // Many widgets may appear or vanish at once; they share one queued event. The flag is cleared
    // when the hover is worked out, directly or by that event.
    if (m_hoverUpdateScheduled)
        return;
    m_hoverUpdateScheduled = true;
    g_dispatcher.addEvent([this] { updateHoveredWidgetNow(); });
}

void UIManager::updateHoveredWidgetNow()
{
    if (!m_rootWidget)
        return;
    m_hoverUpdateScheduled = false;
    // Searched from the root, so a mouse grab does not limit hovering. The position comes from the
    // window because callers need not have an input event at hand.
    const UIWidgetPtr hoveredWidget = m_rootWidget->recursiveGetChildByPos(g_window.getMousePosition(), false);
    if (hoveredWidget == m_hoveredWidget)
        return;
    const UIWidgetPtr oldHovered = m_hoveredWidget;
    // Set before the handlers run; then the old widget is told it lost the mouse before the new
    // one is told it has it.
    m_hoveredWidget = hoveredWidget;
    if (oldHovered) {
        oldHovered->updateState(Fw::HoverState);
        oldHovered->onHoverChange(false);
    }
    if (hoveredWidget) {
        hoveredWidget->updateState(Fw::HoverState);
        hoveredWidget->onHoverChange(true);
    }
}

// ---- widgets appearing, disappearing and going --------------------------------------

void UIManager::onWidgetAppear(const UIWidgetPtr& widget)
{
    // A widget away from the mouse cannot change what is hovered, so the search of the tree is
    // spared.
    if (widget->getRect().contains(g_window.getMousePosition()))
        scheduleHoverUpdate();
}

void UIManager::onWidgetDisappear(const UIWidgetPtr& widget)
{
    if (widget->getRect().contains(g_window.getMousePosition()))
        scheduleHoverUpdate();
}

void UIManager::onWidgetDestroy(const UIWidgetPtr& widget)
{
    if (widget == m_keyboardReceiver)
        resetKeyboardReceiver();
    if (widget == m_mouseReceiver)
        resetMouseReceiver();
    if (widget == m_hoveredWidget)
        scheduleHoverUpdate();
    // A destroyed widget was not clicked: its press ends without one.
    if (widget == m_pressedWidget)
        updatePressedWidget(nullptr, Point(), false);
    if (widget == m_draggingWidget)
        updateDraggingWidget(nullptr, Point());

    // The root is not held back. Its descendants may be while terminate destroys it, and terminate
    // empties the list afterwards.
    if (widget == m_rootWidget || !m_rootWidget)
        return;
    m_destroyedWidgets.push_back(widget);
    // A check still pending will cover this widget too; a new one is scheduled only after the last
    // has run.
    if (m_checkEvent && !m_checkEvent->isExecuted())
        return;
    m_checkEvent = g_dispatcher.scheduleEvent([this] { checkDestroyedWidgets(); }, 1000);
}

void UIManager::checkDestroyedWidgets()
{
    if (g_lua.getLuaState())
        g_lua.collectGarbage();
    // The list moves into shared ownership with the event below, which keeps the widgets alive
    // until its own collection has run. The clear gives the moved-from member a known empty state
    // for the widgets destroyed next.
    auto widgets = std::make_shared<UIWidgetList>(std::move(m_destroyedWidgets));
    m_destroyedWidgets.clear();
    g_dispatcher.scheduleEvent(
        [widgets] {
            if (g_lua.getLuaState())
                g_lua.collectGarbage();
        },
        1);
}

// ---- styles ---------------------------------------------------------------------------

void UIManager::importStyleFromQZML(const QZMLNodePtr& styleNode)
{
    // A declaration reads name, "<", base: "Panel < UIWidget" splits into two parts, trimmed
    // below. No base or a second "<" makes it invalid.
    std::vector<std::string> parts = stdext::split(styleNode->tag(), "<");
    if (parts.size() != 2)
        throw QZMLException(*styleNode, "not a valid style declaration");
    std::string name = parts[0], base = parts[1];
    stdext::trim(name);
    stdext::trim(base);

    bool unique = false;
    if (stdext::starts_with(name, "#")) {
        name.erase(0, 1);
        unique = true;
        // The mark and the bare name are written into the node itself, so the merge below carries
        // the mark into the stored style.
        styleNode->setTag(name);
        styleNode->writeAt("__unique", true);
    }
    // A unique style gives way only to another unique declaration.
    const QZMLNodePtr old = m_styles[name];
    // The skipped declaration returns before its base is looked up, so an undefined base goes
    // unreported here.
    if (old && old->valueAt("__unique", false) && !unique)
        return;

    // A base must be declared before the styles built on it, except for names starting with "UI",
    // which getStyle creates on demand.
    const QZMLNodePtr baseStyle = getStyle(base);
    if (!baseStyle)
        throw QZMLException(*styleNode, stdext::format("base style '%s', is not defined", base));
    // The clone leaves the base untouched and brings its keys along, "__class" included. Declaring
    // the base anew later does not change styles already built from it.
    const QZMLNodePtr style = baseStyle->clone();
    style->merge(styleNode);
    style->setTag(name);
    m_styles[name] = style;
}

QZMLNodePtr UIManager::getStyle(const std::string& styleName)
{
    if (auto it = m_styles.find(styleName); it != m_styles.end())
        return it->second;
    // Names starting with "UI" are where chains of bases end: such a style names itself as its
    // class and is stored, so later lookups return the same node. Any other unknown name gives
    // null.
    if (!stdext::starts_with(styleName, "UI"))
        return nullptr;
    const QZMLNodePtr style = QZMLNode::create(styleName);
    style->writeAt("__class", styleName);
    m_styles[styleName] = style;
    return style;
}

std::string UIManager::getStyleClass(const std::string& styleName)
{
    const QZMLNodePtr style = getStyle(styleName);
    // The class is inherited through the clones: for "Panel < UIWidget" the answer is "UIWidget".
    // An unknown style gives an empty string.
    return style ? style->valueAt("__class", std::string()) : std::string();
}
