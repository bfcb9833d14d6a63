// Focus within a parent and its traversal, the lock stack of modal children,
// and the explicit enabled, visible, on and checked flags.
#include "uimanager.h"
#include "uiwidgetscript.h"

#include <framework/core/logger.h>

#include <algorithm>

namespace {

// Tests the child's own enabled flag, but visibility through isVisible() and not through the
// explicit flag that focusChain reads. Both traversals below use it to skip children that cannot
// take the focus.
bool isFocusCandidate(const UIWidgetPtr& child)
{
    return child->isFocusable() && child->isExplicitlyEnabled() && child->isVisible();
}

} // namespace

// ---- focus ---------------------------------------------------------------------------

void UIWidget::focusChild(const UIWidgetPtr& child, Fw::FocusReason reason)
{
    // A null child is valid and clears the focus. Asking for the child that already has it does
    // nothing, so no event is repeated.
    if (m_destroyed || child == m_focusedChild)
        return;
    if (child && !hasChild(child)) {
        g_logger.error("attempt to focus an unknown child in a UIWidget");
        return;
    }
    // The handlers below run script code that may drop other references to this widget, so it
    // holds one on itself until the last call.
    const UIWidgetPtr self = static_self_cast<UIWidget>();
    const UIWidgetPtr oldFocused = m_focusedChild;
    // Stored before the state updates and handlers, so that they already find the new child when
    // they ask the parent for its focused one.
    m_focusedChild = child;

    // The gaining child is told first, then the losing one, and the parent last, when both have
    // their new states.
    if (child) {
        child->setLastFocusReason(reason);
        child->updateState(Fw::FocusState);
        child->updateState(Fw::ActiveState);
        child->onFocusChange(true, reason);
    }
    if (oldFocused) {
        oldFocused->setLastFocusReason(reason);
        oldFocused->updateState(Fw::FocusState);
        oldFocused->updateState(Fw::ActiveState);
        oldFocused->onFocusChange(false, reason);
    }
    onChildFocusChange(child, oldFocused, reason);
}

void UIWidget::focusNextChild(Fw::FocusReason reason, bool rotate)
{
    if (m_destroyed)
        return;
    // A separate list, so the handlers that focusChild runs may alter m_children. With children A,
    // B, C, D and the focus on C, the order is D, A, B when rotating and just D otherwise.
    UIWidgetList candidates;
    auto focused = std::find(m_children.begin(), m_children.end(), m_focusedChild);
    // With nothing focused the search covers all the children from the first on, whatever rotate
    // says.
    if (focused == m_children.end()) {
        candidates = m_children;
    } else {
        candidates.insert(candidates.end(), focused + 1, m_children.end());
        if (rotate)
            candidates.insert(candidates.end(), m_children.begin(), focused);
    }
    // The first suitable child ends the search. If none is suitable, the focus stays where it is.
    for (const UIWidgetPtr& child : candidates) {
        if (isFocusCandidate(child)) {
            if (child != m_focusedChild)
                focusChild(child, reason);
            return;
        }
    }
}

void UIWidget::focusPreviousChild(Fw::FocusReason reason, bool rotate)
{
    if (m_destroyed)
        return;
    UIWidgetList candidates;
    auto focused = std::find(m_children.begin(), m_children.end(), m_focusedChild);
    if (focused == m_children.end()) {
        candidates.assign(m_children.rbegin(), m_children.rend());
    } else {
        // A reverse iterator refers to the element before its base, so this range begins just
        // before the focused child and runs back to the first.
        candidates.assign(std::make_reverse_iterator(focused), m_children.rend());
        // The base of focused + 1 makes the focused child the excluded end. With children A, B, C,
        // D and the focus on C, the first range gives B, A and this one adds D.
        if (rotate)
            candidates.insert(candidates.end(), m_children.rbegin(), std::make_reverse_iterator(focused + 1));
    }
    for (const UIWidgetPtr& child : candidates) {
        if (isFocusCandidate(child)) {
            if (child != m_focusedChild)
                focusChild(child, reason);
            return;
        }
    }
}

void UIWidget::focus()
{
    if (m_destroyed || !m_focusable || !m_parent)
        return;
    m_parent->focusChild(static_self_cast<UIWidget>(), Fw::ActiveFocusReason);
}

// Focuses this widget in its parent, then the parent in its own, up to the root. Key input travels
// down through focused children, so one unfocused ancestor would cut this widget off from it.
void UIWidget::recursiveFocus(Fw::FocusReason reason)
{
    if (m_destroyed || !m_parent)
        return;
    // Held locally because a focus handler may detach this widget, and the climb still needs the
    // parent afterwards.
    const UIWidgetPtr parent = m_parent;
    if (m_focusable)
        parent->focusChild(static_self_cast<UIWidget>(), reason);
    // The climb goes on past a widget that is not focusable; that level just keeps the focus it
    // had.
    parent->recursiveFocus(reason);
}

void UIWidget::setFocusable(bool focusable)
{
    if (focusable == m_focusable)
        return;
    // Must precede focus(), which returns at once while the flag is false.
    m_focusable = focusable;
    if (!m_parent)
        return;
    if (focusable) {
        if (!m_parent->getFocusedChild() && m_parent->getAutoFocusPolicy() != Fw::AutoFocusNone)
            focus();
    } else if (isFocused()) {
        m_parent->focusPreviousChild(Fw::ActiveFocusReason, true);
    }
}

// ---- locks ----------------------------------------------------------------------------

void UIWidget::setEnabledByLock(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    updateState(Fw::DisabledState);
    updateState(Fw::ActiveState);
}

void UIWidget::updateLockedEnabling(const UIWidgetPtr& enabledChild)
{
    for (const UIWidgetPtr& child : UIWidgetList(m_children)) {
        if (enabledChild) {
            // try_emplace keeps the first saved value, so nested locks do not save a flag that a
            // lock has set. Say B was disabled: locking A saves false for B, locking B then
            // enables it without touching the entry, and once both locks are gone B is disabled
            // again.
            m_enabledBeforeLock.try_emplace(child.get(), child->m_enabled);
            child->setEnabledByLock(child == enabledChild);
        } else {
            // The last lock went: every child gets back its own flag, so a
            // child that a script disabled stays disabled.
            auto it = m_enabledBeforeLock.find(child.get());
            // A child without an entry, such as one added after the last change of locks, keeps
            // its current flag.
            child->setEnabledByLock(it == m_enabledBeforeLock.end() ? child->m_enabled : it->second);
        }
    }
    if (!enabledChild)
        m_enabledBeforeLock.clear();
}

void UIWidget::lockChild(const UIWidgetPtr& child)
{
    if (m_destroyed || !child)
        return;
    if (!hasChild(child)) {
        g_logger.traceError("cannot find child");
        return;
    }
    // Locking a child again moves it to the front instead of entering it twice: with A locked
    // before B, locking A turns the order B, A into A, B. If it held the only lock, the flags are
    // restored here and saved anew below.
    if (isChildLocked(child))
        unlockChild(child);
    updateLockedEnabling(child);
    m_lockedChildren.push_front(child);
    if (child->isFocusable())
        focusChild(child, Fw::ActiveFocusReason);
}

void UIWidget::unlockChild(const UIWidgetPtr& child)
{
    if (m_destroyed || !child)
        return;
    if (!hasChild(child)) {
        g_logger.traceError("cannot find child");
        return;
    }
    auto it = std::find(m_lockedChildren.begin(), m_lockedChildren.end(), child);
    if (it == m_lockedChildren.end())
        return;
    // Any entry may be removed, not just the front one. Whichever lock is then at the front
    // decides who is enabled, and with none left the saved flags return.
    m_lockedChildren.erase(it);
    const UIWidgetPtr nextLocked = m_lockedChildren.empty() ? nullptr : m_lockedChildren.front();
    updateLockedEnabling(nextLocked);
    if (nextLocked && nextLocked->isFocusable())
        focusChild(nextLocked, Fw::ActiveFocusReason);
}

void UIWidget::lock()
{
    if (!m_destroyed && m_parent)
        m_parent->lockChild(static_self_cast<UIWidget>());
}

void UIWidget::unlock()
{
    if (!m_destroyed && m_parent)
        m_parent->unlockChild(static_self_cast<UIWidget>());
}

bool UIWidget::isChildLocked(const UIWidgetPtr& child) const
{
    return std::find(m_lockedChildren.begin(), m_lockedChildren.end(), child) != m_lockedChildren.end();
}

// ---- availability flags -----------------------------------------------------------------

void UIWidget::setEnabled(bool enabled)
{
    // A script's choice during a lock is the flag the widget returns to,
    // even when the lock holds the widget disabled already.
    if (m_parent) {
        if (auto it = m_parent->m_enabledBeforeLock.find(this); it != m_parent->m_enabledBeforeLock.end())
            it->second = enabled;
    }
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    updateState(Fw::DisabledState);
    updateState(Fw::ActiveState);
}

void UIWidget::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    // Keeps the widget alive through the focus handlers and layouts, since g_ui is told about it
    // last.
    const UIWidgetPtr self = static_self_cast<UIWidget>();
    m_visible = visible;
    // The focus leaves before the layout and state updates, so these already see the parent's new
    // focused child.
    if (!visible && m_parent && isFocused())
        m_parent->focusPreviousChild(Fw::ActiveFocusReason, true);
    updateParentLayout();
    updateState(Fw::ActiveState);
    updateState(Fw::HiddenState);
    if (visible)
        g_ui.onWidgetAppear(self);
    else
        g_ui.onWidgetDisappear(self);
}

void UIWidget::setOn(bool on)
{
    const int oldStates = m_states;
    m_states = on ? (m_states | Fw::OnState) : (m_states & ~Fw::OnState);
    // Restyles only when the bit really changed. Unlike setChecked, it raises no script event.
    if (m_states != oldStates)
        updateStyle();
}

void UIWidget::setChecked(bool checked)
{
    const int oldStates = m_states;
    m_states = checked ? (m_states | Fw::CheckedState) : (m_states & ~Fw::CheckedState);
    if (m_states != oldStates) {
        updateStyle();
        // Comes after updateStyle, so the handler finds the new style applied. Setting the same
        // value again raises nothing.
        raiseEvent("onCheckChange", checked);
    }
}

void UIWidget::setFixedSize(bool fixed)
{
    // The parent's layout runs on each call, even when the value is the same.
    m_fixedSize = fixed;
    if (!m_destroyed)
        updateParentLayout();
}
