// Widget events: the base handlers that raise the script events, the
// double-click detection, the key auto-repeat filter and the propagation that
// the manager's dispatch uses to find the widgets that hear an input.
#include "uimanager.h"
#include "uiwidgetscript.h"

#include <framework/core/clock.h>
#include <framework/qzml/qzmlnode.h>

namespace {

// In milliseconds, as onMousePress compares it with g_clock.millis(). The comparison is strict:
// with left presses at 1000 and 1200 the second counts as a double click, while one at 1201 starts
// a new timing.
constexpr ticks_t DoubleClickInterval = 200;

// The children that the focus chain runs through: in practice the focused
// one. A copy, since a handler may change the list.
UIWidgetList focusChain(const UIWidgetList& children)
{
    UIWidgetList chain;
    for (const UIWidgetPtr& child : children) {
        // A focused child that is disabled or hidden by its own flag is left out, and its whole
        // subtree with it, so the parent then answers the input itself.
        if (child->isExplicitlyEnabled() && child->isExplicitlyVisible() && child->isFocused())
            chain.push_back(child);
    }
    return chain;
}

} // namespace

// ---- propagation -------------------------------------------------------------------

bool UIWidget::propagateOnKeyText(const std::string& keyText)
{
    // The deepest widget of the focus chain is asked first, and a parent hears the text only after
    // everything below it returned false. The other walks over focusChain keep the same order.
    for (const UIWidgetPtr& child : focusChain(m_children)) {
        if (child->propagateOnKeyText(keyText))
            return true;
    }
    return onKeyText(keyText);
}

bool UIWidget::propagateOnKeyDown(uint8 keyCode, int keyboardModifiers)
{
    for (const UIWidgetPtr& child : focusChain(m_children)) {
        if (child->propagateOnKeyDown(keyCode, keyboardModifiers))
            return true;
    }
    return onKeyDown(keyCode, keyboardModifiers);
}

bool UIWidget::propagateOnKeyPress(uint8 keyCode, int keyboardModifiers, int autoRepeatTicks)
{
    for (const UIWidgetPtr& child : focusChain(m_children)) {
        if (child->propagateOnKeyPress(keyCode, keyboardModifiers, autoRepeatTicks))
            return true;
    }
    // A press with 0 ticks passes unfiltered. Otherwise the ticks must reach either
    // m_autoRepeatDelay or the key's own entry, so an entry can only shorten the wait: with a
    // delay of 500, an entry of 100 lets 300 ticks through, while an entry of 800 does not hold
    // back 500.
    if (autoRepeatTicks != 0 && autoRepeatTicks < m_autoRepeatDelay) {
        auto it = m_keyAutoRepeatDelays.find(keyCode);
        // The false result does not end the walk: the parent goes on to test the same ticks
        // against its own delays.
        if (it == m_keyAutoRepeatDelays.end() || autoRepeatTicks < it->second)
            return false;
    }
    return onKeyPress(keyCode, keyboardModifiers, autoRepeatTicks);
}

bool UIWidget::propagateOnKeyUp(uint8 keyCode, int keyboardModifiers)
{
    for (const UIWidgetPtr& child : focusChain(m_children)) {
        if (child->propagateOnKeyUp(keyCode, keyboardModifiers))
            return true;
    }
    return onKeyUp(keyCode, keyboardModifiers);
}

// Follows the focus chain and not the pointer, since only a button name is given and no position.
bool UIWidget::propagateOnMouseButtonDown(const std::string& buttonName)
{
    for (const UIWidgetPtr& child : focusChain(m_children)) {
        if (child->propagateOnMouseButtonDown(buttonName))
            return true;
    }
    return onMouseButtonDown(buttonName);
}

// Raises no event itself but fills widgetList for the caller, children before their parents. The
// result tells the parent whether to stop searching the siblings that lie beneath this widget.
bool UIWidget::propagateOnMouseEvent(const Point& mousePos, UIWidgetList& widgetList)
{
    bool handled = false;
    if (containsPaddingPoint(mousePos)) {
        // Later children are drawn over earlier ones, so the search for the topmost hit runs
        // backwards. Take a parent P with children A and B, where B is a phantom and both lie
        // under the pointer: B adds itself but returns false, A adds itself and stops the loop,
        // and the list becomes B, A, P.
        for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
            const UIWidgetPtr& child = *it;
            if (child->isExplicitlyEnabled() && child->isExplicitlyVisible() && child->containsPoint(mousePos) &&
                child->propagateOnMouseEvent(mousePos, widgetList)) {
                handled = true;
                break;
            }
        }
    }
    // The widget adds itself even when the point misses its padding rect: the position test
    // against its full rect was made by the parent.
    widgetList.push_back(static_self_cast<UIWidget>());
    return handled || !isPhantom();
}

bool UIWidget::propagateOnMouseMove(const Point& mousePos, UIWidgetList& widgetList)
{
    if (m_lootable || !containsPaddingPoint(mousePos))
        return true;
    // Unlike the search for mouse events, this one ignores the children's results and visits each
    // child under the pointer, so overlapping siblings all enter the list, in child order.
    for (const UIWidgetPtr& child : m_children) {
        if (child->isExplicitlyVisible() && child->isExplicitlyEnabled() && child->containsPoint(mousePos))
            child->propagateOnMouseMove(mousePos, widgetList);
    }
    widgetList.push_back(static_self_cast<UIWidget>());
    return true;
}

void UIWidget::setKeyAutoRepeatDelay(uint8 keyCode, int delay)
{
    // Key code 0 gets no entry. A second call for the same key replaces its delay.
    if (keyCode != 0)
        m_keyAutoRepeatDelays[keyCode] = delay;
}

// ---- base events --------------------------------------------------------------------

void UIWidget::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    // Iterates over a copy, because rebinding a child can run layouts and change events while the
    // loop is under way. Anchored children are left to the anchor layout, and hidden ones catch up
    // in onVisibilityChange.
    for (const UIWidgetPtr& child : UIWidgetList(m_children)) {
        if (!child->isAnchored() && !child->isHidden())
            child->bindRectToParent();
    }
    // Wrapped text follows the width.
    if (m_textWrap && oldRect.width() != newRect.width())
        updateText();
    // Raised after the children were rebound and the text rewrapped, so a script handler reads the
    // settled state.
    raiseEvent("onGeometryChange", oldRect, newRect);
    UIManager::repaint();
}

void UIWidget::onLayoutUpdate()
{
    raiseEvent("onLayoutUpdate");
}

void UIWidget::onFocusChange(bool focused, Fw::FocusReason reason)
{
    raiseEvent("onFocusChange", focused, reason);
}

void UIWidget::onChildFocusChange(const UIWidgetPtr& focusedChild, const UIWidgetPtr& unfocusedChild,
                                  Fw::FocusReason reason)
{
    raiseEvent("onChildFocusChange", focusedChild, unfocusedChild, reason);
}

void UIWidget::onHoverChange(bool hovered)
{
    raiseEvent("onHoverChange", hovered);
}

void UIWidget::onPressedChange(bool pressed)
{
    raiseEvent("onPressedChange", pressed);
}

void UIWidget::onVisibilityChange(bool visible)
{
    // onGeometryChange skips hidden children, so the parent may have moved or shrunk since this
    // rect was last bound. Without this step a widget could reappear outside its parent.
    if (!isAnchored())
        bindRectToParent();
    raiseEvent("onVisibilityChange", visible);
}

bool UIWidget::onDragEnter(const Point& mousePos)
{
    return raiseBoolEvent("onDragEnter", mousePos);
}

bool UIWidget::onDragLeave(UIWidgetPtr droppedWidget, const Point& mousePos)
{
    return raiseBoolEvent("onDragLeave", droppedWidget, mousePos);
}

bool UIWidget::onDragMove(const Point& mousePos, const Point& mouseMoved)
{
    return raiseBoolEvent("onDragMove", mousePos, mouseMoved);
}

bool UIWidget::onPressMove(const Point& mousePos, const Point& mouseMoved)
{
    return raiseBoolEvent("onPressMove", mousePos, mouseMoved);
}

bool UIWidget::onDrop(UIWidgetPtr draggedWidget, const Point& mousePos)
{
    return raiseBoolEvent("onDrop", draggedWidget, mousePos);
}

bool UIWidget::onKeyText(const std::string& keyText)
{
    return raiseBoolEvent("onKeyText", keyText);
}

bool UIWidget::onKeyDown(uint8 keyCode, int keyboardModifiers)
{
    // A true result ends the walk in propagateOnKeyDown, so the ancestors do not hear the key.
    return raiseBoolEvent("onKeyDown", keyCode, keyboardModifiers);
}

bool UIWidget::onKeyPress(uint8 keyCode, int keyboardModifiers, int autoRepeatTicks)
{
    return raiseBoolEvent("onKeyPress", keyCode, keyboardModifiers, autoRepeatTicks);
}

bool UIWidget::onMouseButtonDown(const std::string& buttonName)
{
    return raiseBoolEvent("onMouseButtonDown", buttonName);
}

bool UIWidget::onKeyUp(uint8 keyCode, int keyboardModifiers)
{
    return raiseBoolEvent("onKeyUp", keyCode, keyboardModifiers);
}

// Times left presses only. A double click that is handled consumes the press, and onMousePress is
// then not raised for it.
bool UIWidget::onMousePress(const Point& mousePos, Fw::MouseButton button)
{
    if (button == Fw::MouseLeftButton) {
        const ticks_t now = g_clock.millis();
        if (!m_clickTimerRunning || now - m_clickTimerStart > DoubleClickInterval) {
            m_clickTimerStart = now;
            m_clickTimerRunning = true;
        } else {
            if (onDoubleClick(mousePos))
                return true;
            // An unhandled double click ends the timing, so the next left press counts as a first
            // one again. The current press still goes on as an ordinary one.
            m_clickTimerRunning = false;
        }
        m_lastClickPosition = mousePos;
    }
    return raiseBoolEvent("onMousePress", mousePos, button);
}

bool UIWidget::onMouseRelease(const Point& mousePos, Fw::MouseButton button)
{
    return raiseBoolEvent("onMouseRelease", mousePos, button);
}

bool UIWidget::onMouseMove(const Point& mousePos, const Point& mouseMoved)
{
    return raiseBoolEvent("onMouseMove", mousePos, mouseMoved);
}

bool UIWidget::onMouseWheel(const Point& mousePos, Fw::MouseWheelDirection direction)
{
    return raiseBoolEvent("onMouseWheel", mousePos, direction);
}

bool UIWidget::onClick(const Point& mousePos)
{
    return raiseBoolEvent("onClick", mousePos);
}

bool UIWidget::onDoubleClick(const Point& mousePos)
{
    return raiseBoolEvent("onDoubleClick", mousePos);
}
