// The widget tree: ownership, the ordered child list with its z-index rule,
// lookups, destruction and the state bits computed from the tree.
#include "uianchorlayout.h"
#include "uimanager.h"
#include "uiwidgetscript.h"

#include <framework/graphics/fontmanager.h>
#include <framework/core/logger.h>
#include <framework/qzml/qzmlnode.h>
#include <framework/stdext/assert.h>
#include <framework/stdext/format.h>

#include <algorithm>
#include <limits>

namespace {

// Raised before each use, so the first widget is "widget1"; it never goes down, so the number of a
// freed widget is not given out again.
int s_widgetCounter = 0;

// As the limit of getChildInsertIndex it is above every position, which leaves the z-index alone
// to decide.
constexpr std::size_t NoLimit = std::numeric_limits<std::size_t>::max();

} // namespace

UIWidget::UIWidget() : m_id(stdext::format("widget%d", ++s_widgetCounter)), m_font(g_fonts.getDefaultFont()) {}

UIWidget::~UIWidget()
{
    if (!m_destroyed)
        g_logger.warning(stdext::format("widget '%s' was not explicitly destroyed", m_id));
    if (UIManager::isApplicationTerminated())
        stdext::assert_failed("!g_app.isTerminated()", __FILE__, __LINE__);
}

UIWidgetPtr UIWidget::create()
{
    return UIWidgetPtr(new UIWidget);
}

// ---- tree building -----------------------------------------------------------

bool UIWidget::isSelfOrDescendant(const UIWidget* widget) const
{
    // Climbs from the given widget to its root looking for this one, so the cost is the depth of
    // the tree and not its size; a null widget gives false.
    for (const UIWidget* w = widget; w; w = w->m_parent.get()) {
        if (w == this)
            return true;
    }
    return false;
}

void UIWidget::addChild(const UIWidgetPtr& child)
{
    if (!child) {
        g_logger.traceWarning("attempt to add a null child into a UIWidget");
        return;
    }
    if (child->isDestroyed()) {
        g_logger.traceWarning("attemp to add a destroyed child into a UIWidget");
        return;
    }
    if (hasChild(child)) {
        g_logger.traceWarning("attempt to add a child again into a UIWidget");
        return;
    }
    // A widget under itself would make the tree a loop that every walk
    // follows for ever.
    if (child->isSelfOrDescendant(this)) {
        g_logger.traceWarning("attempt to add a widget into itself or into one of its own descendants");
        return;
    }

    const UIWidgetPtr oldLastChild = getLastChild();
    m_children.insert(m_children.begin() + getChildInsertIndex(child, NoLimit), child);
    // The child must be in m_children before this call. setParent asks hasChild and would
    // otherwise call addChild again; it also takes the child out of its previous parent.
    child->setParent(static_self_cast<UIWidget>());
    if (!m_layout)
        m_layout = UILayoutPtr(new UIAnchorLayout(static_self_cast<UIWidget>()));
    m_layout->addWidget(child);
    child->updateStates();

    const UIWidgetPtr newLastChild = getLastChild();
    if (oldLastChild && newLastChild != oldLastChild) {
        oldLastChild->updateState(Fw::MiddleState);
        oldLastChild->updateState(Fw::LastState);
    }
    g_ui.onWidgetAppear(child);
}

// Positive indexes count from 1, zero and negative ones from the end. With four children, 2 gives
// position 1, 0 gives 4 (append) and -1 gives 3 (before the last); 9 gives 8, clamped to 4, and -9
// gives -5, clamped to 0. The position is then only an upper limit, as siblings with a higher
// z-index stay above the child.
void UIWidget::insertChild(int index, const UIWidgetPtr& child)
{
    if (!child) {
        g_logger.traceWarning("attempt to insert a null child into a UIWidget");
        return;
    }
    if (hasChild(child)) {
        g_logger.traceWarning("attempt to insert a child again into a UIWidget");
        return;
    }
    if (child->isSelfOrDescendant(this)) {
        g_logger.traceWarning("attempt to insert a widget into itself or into one of its own descendants");
        return;
    }

    const long count = static_cast<long>(m_children.size());
    long position = index <= 0 ? count + index : index - 1;
    position = std::clamp(position, 0L, count);
    m_children.insert(m_children.begin() + getChildInsertIndex(child, static_cast<std::size_t>(position)), child);
    child->setParent(static_self_cast<UIWidget>());
    if (!m_layout)
        m_layout = UILayoutPtr(new UIAnchorLayout(static_self_cast<UIWidget>()));
    m_layout->addWidget(child);
    if (!child->isDestroyed())
        child->updateStates();
    updateChildrenIndexStates();
    g_ui.onWidgetAppear(child);
}

// The pointer comes by value because the caller's may be m_focusedChild or an element of
// m_children, both of which change on the way; the copy also keeps the child alive after it left
// the list.
void UIWidget::removeChild(UIWidgetPtr child)
{
    if (!child || !hasChild(child)) {
        g_logger.traceError("attempt to remove an unknown child from a UIWidget");
        return;
    }
    // The child's m_parent can be the last thing holding this widget, and it is dropped below.
    const UIWidgetPtr self = static_self_cast<UIWidget>();

    const bool hadFocus = child == m_focusedChild;
    if (hadFocus)
        focusChild(nullptr, Fw::ActiveFocusReason);
    if (isChildLocked(child))
        unlockChild(child);
    // A child that leaves while a lock holds it disabled takes its own flag.
    if (auto it = m_enabledBeforeLock.find(child.get()); it != m_enabledBeforeLock.end()) {
        // Written straight into the flag: the child is still under this parent, and
        // child->updateStates() below recomputes DisabledState once it has left.
        child->m_enabled = it->second;
        m_enabledBeforeLock.erase(it);
    }

    // Erased before setParent(nullptr), which would otherwise find the child still listed and call
    // removeChild again.
    if (auto it = std::find(m_children.begin(), m_children.end(), child); it != m_children.end())
        m_children.erase(it);
    child->setParent(nullptr);
    if (m_layout)
        m_layout->removeWidget(child);
    if (!child->isDestroyed())
        child->updateStates();
    updateChildrenIndexStates();

    // The focus moves on only when the removed child had it and no other child has received it
    // meanwhile.
    if (m_autoFocusPolicy != Fw::AutoFocusNone && hadFocus && !m_focusedChild)
        focusPreviousChild(Fw::ActiveFocusReason, true);
    g_ui.onWidgetDisappear(child);
}

// Either side may start a move: this function calls removeChild and addChild, and both call back
// here. The hasChild tests end the exchange, because each of them changes its list before calling
// back. A null parent just detaches the widget.
void UIWidget::setParent(const UIWidgetPtr& parent)
{
    if (parent == m_parent)
        return;
    if (parent && isSelfOrDescendant(parent.get())) {
        g_logger.traceWarning("attempt to set a widget's parent to itself or to one of its own descendants");
        return;
    }
    const UIWidgetPtr self = static_self_cast<UIWidget>();
    const UIWidgetPtr oldParent = m_parent;
    if (oldParent && oldParent->hasChild(self))
        oldParent->removeChild(self);
    m_parent = parent;
    if (parent && !parent->hasChild(self))
        parent->addChild(self);
}

void UIWidget::setLayout(const UILayoutPtr& layout)
{
    if (!layout)
        throw stdext::exception("attempt to set a nil layout to a widget");
    const UIWidgetPtr self = static_self_cast<UIWidget>();
    // Both layouts stay quiet while the children change over, so neither arranges a half-filled
    // set; each disableUpdates here has its enableUpdates below.
    if (m_layout)
        m_layout->disableUpdates();
    layout->disableUpdates();
    layout->setParent(self);
    for (const UIWidgetPtr& child : UIWidgetList(m_children)) {
        if (m_layout)
            m_layout->removeWidget(child);
        layout->addWidget(child);
    }
    if (m_layout) {
        m_layout->enableUpdates();
        m_layout->setParent(nullptr);
    }
    layout->enableUpdates();
    m_layout = layout;
}

// ---- z-order -------------------------------------------------------------------

std::size_t UIWidget::getChildInsertIndex(const UIWidgetPtr& child, std::size_t limit) const
{
    // Walks from the top-most sibling down and stops as soon as the child may lie above one and
    // the position is within the limit. For siblings with z-index 0, 0, 5 and a new 0 without
    // limit, position 3 fails against the 5 and position 2 is taken: above its equals, below the
    // higher one. With limit 1 it goes on to 1. An empty list gives 0.
    std::size_t position = m_children.size();
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        if (child->m_zIndex >= (*it)->m_zIndex && limit >= position)
            break;
        --position;
    }
    return position;
}

void UIWidget::setZIndex(int zIndex)
{
    if (zIndex == m_zIndex)
        return;
    m_zIndex = zIndex;
    if (!m_parent || m_parent.get() == this)
        return;
    const UIWidgetPtr self = static_self_cast<UIWidget>();
    UIWidgetList& siblings = m_parent->m_children;
    if (auto it = std::find(siblings.begin(), siblings.end(), self); it != siblings.end()) {
        // Taken out first, so that the widget is not compared with itself and the position fits
        // the shortened list.
        siblings.erase(it);
        siblings.insert(siblings.begin() + m_parent->getChildInsertIndex(self, NoLimit), self);
    }
    if (!m_destroyed)
        updateStates();
}

// Touches the list only. Parent, layout, focus and locks still count the child as present, so the
// caller must put it back at once.
bool UIWidget::takeChildOut(const UIWidgetPtr& child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) {
        g_logger.traceError("cannot find child");
        return false;
    }
    m_children.erase(it);
    return true;
}

void UIWidget::raiseChild(const UIWidgetPtr& child)
{
    // The argument may refer to the very list element that takeChildOut erases; the copy keeps the
    // widget alive and identifiable.
    const UIWidgetPtr keep = child;
    if (m_destroyed || !keep || !takeChildOut(keep))
        return;
    m_children.insert(m_children.begin() + getChildInsertIndex(keep, NoLimit), keep);
    updateChildrenIndexStates();
}

void UIWidget::lowerChild(const UIWidgetPtr& child)
{
    const UIWidgetPtr keep = child;
    if (m_destroyed || !keep || !takeChildOut(keep))
        return;
    // The front of the list is the bottom of the stack, and the child goes there whatever its
    // z-index.
    m_children.push_front(keep);
    updateChildrenIndexStates();
}

void UIWidget::moveChildToIndex(const UIWidgetPtr& child, int index)
{
    const UIWidgetPtr keep = child;
    if (m_destroyed || !keep)
        return;
    // Unlike insertChild, this takes only 1 up to the number of children and refuses the rest
    // instead of clamping.
    if (index < 1 || index > getChildCount()) {
        g_logger.traceError(stdext::format("moving %s to index %d on %s", keep->getId(), index, m_id));
        return;
    }
    if (!takeChildOut(keep))
        return;
    // The position counts in the list without the child: moving A in A B C D to index 3 gives
    // limit 2 in B C D, hence B C A D. Siblings with a higher z-index can hold it further down.
    m_children.insert(m_children.begin() + getChildInsertIndex(keep, static_cast<std::size_t>(index - 1)), keep);
    updateChildrenIndexStates();
    updateLayout();
}

void UIWidget::raise()
{
    if (m_destroyed || !m_parent)
        return;
    m_parent->raiseChild(static_self_cast<UIWidget>());
}

void UIWidget::lower()
{
    if (m_destroyed || !m_parent)
        return;
    m_parent->lowerChild(static_self_cast<UIWidget>());
}

// ---- lookups -------------------------------------------------------------------

bool UIWidget::hasChild(const UIWidgetPtr& child) const
{
    return child && std::find(m_children.begin(), m_children.end(), child) != m_children.end();
}

int UIWidget::getChildIndex(const UIWidgetPtr& child) const
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    // Converted to the 1-based index of getChildByIndex; -1 here means not found, whereas that
    // function takes -1 as the last child.
    return it == m_children.end() ? -1 : static_cast<int>(it - m_children.begin()) + 1;
}

UIWidgetPtr UIWidget::getRootParent()
{
    UIWidget* widget = this;
    while (widget->m_parent)
        widget = widget->m_parent.get();
    return UIWidgetPtr(widget);
}

UIWidgetPtr UIWidget::getChildAfter(const UIWidgetPtr& relativeChild) const
{
    auto it = std::find(m_children.begin(), m_children.end(), relativeChild);
    if (it == m_children.end() || ++it == m_children.end())
        return nullptr;
    return *it;
}

UIWidgetPtr UIWidget::getChildBefore(const UIWidgetPtr& relativeChild) const
{
    auto it = std::find(m_children.begin(), m_children.end(), relativeChild);
    if (it == m_children.end() || it == m_children.begin())
        return nullptr;
    return *(it - 1);
}

UIWidgetPtr UIWidget::getChildById(const std::string& childId) const
{
    for (const UIWidgetPtr& child : m_children) {
        if (child->getId() == childId)
            return child;
    }
    return nullptr;
}

UIWidgetPtr UIWidget::getChildByPos(const Point& childPos) const
{
    if (!containsPaddingPoint(childPos))
        return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        if ((*it)->isExplicitlyVisible() && (*it)->containsPoint(childPos))
            return *it;
    }
    return nullptr;
}

UIWidgetPtr UIWidget::getChildByIndex(int index) const
{
    const int count = getChildCount();
    // With three children, 1 gives 0 and -1 gives 2, while 0 gives 3 and -4 gives -1, both out of
    // range. On an empty list 1 and -1 fail as well, so getFirstChild and getLastChild return
    // null.
    const int position = index <= 0 ? count + index : index - 1;
    if (position < 0 || position >= count)
        return nullptr;
    return m_children[position];
}

UIWidgetPtr UIWidget::recursiveGetChildById(const std::string& id) const
{
    // Direct children are tried before any deeper level, so a near match wins over one deep in an
    // earlier child.
    if (UIWidgetPtr widget = getChildById(id))
        return widget;
    for (const UIWidgetPtr& child : m_children) {
        if (UIWidgetPtr widget = child->recursiveGetChildById(id))
            return widget;
    }
    return nullptr;
}

UIWidgetPtr UIWidget::recursiveGetChildByPos(const Point& childPos, bool wantsPhantom) const
{
    if (!containsPaddingPoint(childPos))
        return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->isExplicitlyVisible() || !child->containsPoint(childPos))
            continue;
        // The subtree is asked before the child itself, so the deepest match wins. A phantom child
        // can still yield a solid descendant; without one it is passed over and the siblings
        // beneath it get their turn.
        if (UIWidgetPtr subChild = child->recursiveGetChildByPos(childPos, wantsPhantom))
            return subChild;
        if (wantsPhantom || !child->isPhantom())
            return child;
    }
    return nullptr;
}

UIWidgetList UIWidget::recursiveGetChildren() const
{
    UIWidgetList children;
    for (const UIWidgetPtr& child : m_children) {
        // Descendants come before their parent: children A, holding B, and C give B, A, C.
        UIWidgetList subChildren = child->recursiveGetChildren();
        children.insert(children.end(), subChildren.begin(), subChildren.end());
        children.push_back(child);
    }
    return children;
}

UIWidgetList UIWidget::recursiveGetChildrenByPos(const Point& childPos) const
{
    UIWidgetList children;
    collectChildrenAt(childPos, false, children);
    return children;
}

UIWidgetList UIWidget::recursiveGetChildrenByMarginPos(const Point& childPos) const
{
    UIWidgetList children;
    collectChildrenAt(childPos, true, children);
    return children;
}

void UIWidget::collectChildrenAt(const Point& childPos, bool byMargin, UIWidgetList& children) const
{
    if (!containsPaddingPoint(childPos))
        return;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->isExplicitlyVisible() ||
            !(byMargin ? child->containsMarginPoint(childPos) : child->containsPoint(childPos)))
            continue;
        // The recursion tests the child's padding rectangle first, so a child whose padding
        // rectangle misses the point, as when only its margin was hit, is listed without its
        // children.
        child->collectChildrenAt(childPos, byMargin, children);
        children.push_back(child);
    }
}

UIWidgetPtr UIWidget::backwardsGetWidgetById(const std::string& id)
{
    // Starts with the widget's own children, then its parent's, and so on up, so the nearest match
    // wins; the root is nobody's child and cannot be found this way.
    for (UIWidget* widget = this; widget; widget = widget->m_parent.get()) {
        if (UIWidgetPtr found = widget->getChildById(id))
            return found;
    }
    return nullptr;
}

// ---- identity ------------------------------------------------------------------

void UIWidget::setId(const std::string& id)
{
    if (id == m_id)
        return;
    m_id = id;
    raiseEvent("onIdChange", id);
}

std::string UIWidget::getStyleName() const
{
    return m_style ? m_style->tag() : std::string();
}

// ---- destruction ---------------------------------------------------------------

void UIWidget::destroy()
{
    if (m_destroyed)
        g_logger.warning(stdext::format("attempt to destroy widget '%s' two times", m_id));
    const UIWidgetPtr self = static_self_cast<UIWidget>();
    // Set before removeChild, which skips the state updates of a destroyed child.
    m_destroyed = true;
    if (m_parent)
        m_parent->removeChild(self);
    internalDestroy();
}

void UIWidget::internalDestroy()
{
    const UIWidgetPtr self = static_self_cast<UIWidget>();
    m_destroyed = true;
    m_enabled = false;
    m_visible = false;
    m_focusedChild = nullptr;
    if (m_layout) {
        m_layout->setParent(nullptr);
        m_layout = nullptr;
    }
    // Parent and child hold each other, so the pair can be freed only once these links are
    // cleared.
    m_parent = nullptr;
    m_lockedChildren.clear();
    m_enabledBeforeLock.clear();

    // A handler may touch the list while the children go.
    const UIWidgetList children = std::move(m_children);
    m_children.clear();
    // The children go first, so their onDestroy runs before this widget's. internalDestroy
    // suffices, as the list they would be removed from is already empty.
    for (const UIWidgetPtr& child : children)
        child->internalDestroy();

    raiseEvent("onDestroy");
    // Comes after the handler, which may still read the widget's script fields.
    releaseLuaFieldsTable();
    g_ui.onWidgetDestroy(self);
}

void UIWidget::destroyChildren()
{
    const UILayoutPtr layout = m_layout;
    if (layout)
        layout->disableUpdates();
    m_focusedChild = nullptr;
    m_lockedChildren.clear();
    m_enabledBeforeLock.clear();
    // Taken from the front until none is left, so children added by a handler during the loop go
    // too. Popping before setParent(nullptr) keeps removeChild out of it, and with it a focus move
    // and a state update of all siblings per child.
    while (!m_children.empty()) {
        const UIWidgetPtr child = m_children.front();
        m_children.pop_front();
        child->setParent(nullptr);
        if (layout)
            layout->removeWidget(child);
        child->destroy();
    }
    if (layout)
        layout->enableUpdates();
}

// ---- input receivers -------------------------------------------------------------

void UIWidget::grabMouse()
{
    if (!m_destroyed)
        g_ui.setMouseReceiver(static_self_cast<UIWidget>());
}

void UIWidget::ungrabMouse()
{
    // Only the current holder may give the receiver back; otherwise a widget that lost it to a
    // later grab would cancel that grab.
    if (g_ui.getMouseReceiver().get() == this)
        g_ui.resetMouseReceiver();
}

void UIWidget::grabKeyboard()
{
    if (!m_destroyed)
        g_ui.setKeyboardReceiver(static_self_cast<UIWidget>());
}

void UIWidget::ungrabKeyboard()
{
    if (g_ui.getKeyboardReceiver().get() == this)
        g_ui.resetKeyboardReceiver();
}

// ---- states --------------------------------------------------------------------

void UIWidget::updateState(Fw::WidgetState state)
{
    if (m_destroyed)
        return;

    bool newStatus = false;
    switch (state) {
    case Fw::ActiveState: {
        newStatus = true;
        // Active means enabled and focused at every step up to the root; the root has no parent
        // and only needs to be enabled.
        for (const UIWidget* widget = this; widget; widget = widget->m_parent.get()) {
            const UIWidget* parent = widget->m_parent.get();
            if (!widget->m_enabled || (parent && parent->m_focusedChild.get() != widget)) {
                newStatus = false;
                break;
            }
        }
        break;
    }
    case Fw::FocusState:
        newStatus = m_parent && m_parent->m_focusedChild.get() == this;
        break;
    case Fw::HoverState:
        newStatus = g_ui.getHoveredWidget().get() == this;
        break;
    case Fw::PressedState:
        newStatus = g_ui.getPressedWidget().get() == this;
        break;
    case Fw::DraggingState:
        newStatus = g_ui.getDraggingWidget().get() == this;
        break;
    case Fw::DisabledState:
        // One disabled ancestor is enough, and the climb stops at the first; HiddenState works the
        // same way with m_visible.
        for (const UIWidget* widget = this; widget && !newStatus; widget = widget->m_parent.get())
            newStatus = !widget->m_enabled;
        break;
    case Fw::HiddenState:
        for (const UIWidget* widget = this; widget && !newStatus; widget = widget->m_parent.get())
            newStatus = !widget->m_visible;
        break;
    case Fw::FirstState:
        newStatus = m_parent && m_parent->getFirstChild().get() == this;
        break;
    case Fw::LastState:
        newStatus = m_parent && m_parent->getLastChild().get() == this;
        break;
    case Fw::MiddleState:
        newStatus = m_parent && m_parent->getFirstChild().get() != this && m_parent->getLastChild().get() != this;
        break;
    case Fw::AlternateState:
        // True for the indexes 1, 3, 5; a widget its parent does not list has index -1, and -1 % 2
        // is -1, which does not count.
        newStatus = m_parent && m_parent->getChildIndex(static_self_cast<UIWidget>()) % 2 == 1;
        break;
    // States that are not derived from the tree, such as CheckedState and OnState, keep their bit
    // when updateStates passes them.
    default:
        return;
    }

    const bool oldStatus = hasState(state);
    // These three depend on the ancestors, so a change is passed down. The children work it out
    // from flags and pointers, not from this widget's bit, and may therefore run before the bit is
    // stored.
    if (newStatus != oldStatus &&
        (state == Fw::ActiveState || state == Fw::DisabledState || state == Fw::HiddenState)) {
        for (const UIWidgetPtr& child : UIWidgetList(m_children))
            child->updateState(state);
    }

    const int oldStates = m_states;
    if (newStatus)
        m_states |= state;
    else
        m_states &= ~state;
    if (m_states == oldStates)
        return;

    const UIWidgetPtr self = static_self_cast<UIWidget>();
    updateStyle();
    if (!newStatus && hasState(Fw::HoverState)) {
        g_ui.updateHoveredWidget();
        // A hovered widget hidden and shown again before the hover moved on
        // still has to hear that it is visible, and be bound to its parent.
        if (state != Fw::HiddenState)
            return;
    }
    // The bit says hidden and the event says visible, hence the negation. Descendants get their
    // own call through the loop above, provided their bit changed too.
    if (state == Fw::HiddenState)
        onVisibilityChange(!newStatus);
}

void UIWidget::updateStates()
{
    if (m_destroyed)
        return;
    for (int state = 1; state <= Fw::LastWidgetState; state <<= 1)
        updateState(static_cast<Fw::WidgetState>(state));
}

void UIWidget::updateChildrenIndexStates()
{
    if (m_destroyed)
        return;
    // Walks a copy, since a state change re-applies styles and may lead to handlers that alter the
    // list.
    for (const UIWidgetPtr& child : UIWidgetList(m_children)) {
        child->updateState(Fw::FirstState);
        child->updateState(Fw::MiddleState);
        child->updateState(Fw::LastState);
        child->updateState(Fw::AlternateState);
    }
}
