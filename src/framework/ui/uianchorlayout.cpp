/*
 * Computes the rects of a parent's children from anchors that tie their edges to the parent or to
 * siblings. Adding or removing an anchor edits a group kept per widget and then calls update;
 * internalUpdate makes the pass. The pass clears each group's updated flag, then updateWidget
 * follows hooks to siblings not placed yet and placeWidget sets the rects, the hooked ones first.
 * The flag is what stops a widget from being placed twice in one pass, and each pass relies on
 * child positions noted at its start.
 */
#include "uianchorlayout.h"
#include "uiwidget.h"

#include <framework/core/logger.h>
#include <framework/stdext/format.h>

#include <typeinfo>
#include <unordered_set>

namespace {

bool isVerticalEdge(Fw::AnchorEdge edge)
{
    return edge == Fw::AnchorTop || edge == Fw::AnchorBottom || edge == Fw::AnchorVerticalCenter;
}

} // namespace

// ---- anchors ---------------------------------------------------------------------

UIWidgetPtr UIAnchor::getHookedWidget(const UIWidgetPtr& widget, const UIWidgetPtr& parentWidget)
{
    if (!parentWidget)
        return nullptr;
    // The three reserved words are tested first, so a child whose id is "parent", "next" or "prev"
    // cannot be hooked by that id.
    if (m_hookedWidgetId == "parent")
        return parentWidget;
    if (m_hookedWidgetId == "next")
        return parentWidget->getChildAfter(widget);
    if (m_hookedWidgetId == "prev")
        return parentWidget->getChildBefore(widget);
    return parentWidget->getChildById(m_hookedWidgetId);
}

int UIAnchor::getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& parentWidget)
{
    const bool isParent = hookedWidget == parentWidget;
    // Children line up with the inside of the parent's padding, but with the outer rect of a
    // sibling.
    const Rect rect = isParent ? parentWidget->getPaddingRect() : hookedWidget->getRect();
    int point = 0;
    switch (m_hookedEdge) {
    case Fw::AnchorTop:
        point = rect.top();
        break;
    case Fw::AnchorBottom:
        point = rect.bottom();
        break;
    case Fw::AnchorLeft:
        point = rect.left();
        break;
    case Fw::AnchorRight:
        point = rect.right();
        break;
    case Fw::AnchorVerticalCenter:
        // Halving the distance instead of the sum rounds the same way wherever the rect lies, also
        // at negative coordinates. Top 10 and bottom 29 give 10 + 19 / 2 = 19.
        point = rect.top() + (rect.bottom() - rect.top()) / 2;
        break;
    case Fw::AnchorHorizontalCenter:
        point = rect.left() + (rect.right() - rect.left()) / 2;
        break;
    default:
        return 0;
    }
    // A sibling's rect carries the parent's virtual offset already.
    if (isParent) {
        // With the parent's padding starting at y 100 and a virtual offset of 30, a top hook
        // yields 70.
        const Point& offset = parentWidget->getVirtualOffset();
        point -= isVerticalEdge(m_hookedEdge) ? offset.y : offset.x;
    }
    return point;
}

void UIAnchorGroup::addAnchor(const UIAnchorPtr& anchor)
{
    // Replacing in place keeps the anchor's rank. Rank matters, because placeWidget lets the first
    // anchor of an axis move the widget and later ones stretch it.
    for (UIAnchorPtr& other : m_anchors) {
        if (other->getAnchoredEdge() == anchor->getAnchoredEdge()) {
            other = anchor;
            return;
        }
    }
    m_anchors.push_back(anchor);
}

// ---- the layout ------------------------------------------------------------------

UIAnchorLayoutPtr UIAnchorLayout::create(const UIWidgetPtr& parentWidget)
{
    return UIAnchorLayoutPtr(new UIAnchorLayout(parentWidget));
}

UIAnchorGroupPtr UIAnchorLayout::getOrCreateGroup(const UIWidgetPtr& anchoredWidget)
{
    // A missing key creates an entry with a null group, which the next test fills in. Storing the
    // widget in the entry keeps it alive, so its address cannot be reused by another widget while
    // it serves as the key.
    Entry& entry = m_groups[anchoredWidget.get()];
    if (!entry.group) {
        entry.widget = anchoredWidget;
        entry.group = UIAnchorGroupPtr(new UIAnchorGroup);
    }
    return entry.group;
}

void UIAnchorLayout::addAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge,
                               const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge)
{
    // The parent places its children; it cannot be one of them.
    if (!anchoredWidget || anchoredWidget == getParentWidget())
        return;
    getOrCreateGroup(anchoredWidget)->addAnchor(UIAnchorPtr(new UIAnchor(anchoredEdge, hookedWidgetId, hookedEdge)));
    update();
}

void UIAnchorLayout::removeAnchors(const UIWidgetPtr& anchoredWidget)
{
    // Does nothing for a widget without a group, though update is called either way.
    m_groups.erase(anchoredWidget.get());
    update();
}

void UIAnchorLayout::centerIn(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId)
{
    // Anchors on other edges stay in the group and still apply.
    addAnchor(anchoredWidget, Fw::AnchorHorizontalCenter, hookedWidgetId, Fw::AnchorHorizontalCenter);
    addAnchor(anchoredWidget, Fw::AnchorVerticalCenter, hookedWidgetId, Fw::AnchorVerticalCenter);
}

void UIAnchorLayout::fill(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId)
{
    // In a group that was empty, the left anchor moves the widget and the right one then stretches
    // it; top and bottom do the same.
    addAnchor(anchoredWidget, Fw::AnchorLeft, hookedWidgetId, Fw::AnchorLeft);
    addAnchor(anchoredWidget, Fw::AnchorRight, hookedWidgetId, Fw::AnchorRight);
    addAnchor(anchoredWidget, Fw::AnchorTop, hookedWidgetId, Fw::AnchorTop);
    addAnchor(anchoredWidget, Fw::AnchorBottom, hookedWidgetId, Fw::AnchorBottom);
}

// The result points into the map and is valid only until that entry is erased, so look it up again
// after anything that may run handlers.
const UIAnchorLayout::Entry* UIAnchorLayout::findEntry(const UIWidgetPtr& widget) const
{
    auto it = m_groups.find(widget.get());
    return it == m_groups.end() ? nullptr : &it->second;
}

bool UIAnchorLayout::internalUpdate()
{
    if (m_groups.empty())
        return false;
    // Handlers run by the children's rect changes may add or break anchors:
    // the pass walks what the map held when it began.
    std::vector<Entry> entries;
    entries.reserve(m_groups.size());
    m_childPositions.clear();
    if (const UIWidgetPtr& parent = getParentWidget()) {
        const UIWidgetList& children = parent->children();
        m_childPositions.reserve(children.size());
        for (std::size_t i = 0; i < children.size(); ++i)
            m_childPositions.emplace(children[i].get(), i);
    }
    // All flags are cleared before the first placement; otherwise a hooked sibling could pass for
    // placed on the strength of the previous pass. The copied entries also hold references, so
    // widget and group survive removal from the map during the pass.
    for (auto& [key, entry] : m_groups) {
        entry.group->setUpdated(false);
        entries.push_back(entry);
    }
    bool changed = false;
    for (const Entry& entry : entries) {
        // Skips a widget whose anchors were removed or given a new group since the copy, and one
        // already placed because an earlier widget hooked to it.
        const Entry* current = findEntry(entry.widget);
        if (current && current->group == entry.group && !entry.group->isUpdated())
            changed |= updateWidget(entry.widget, entry.group);
    }
    return changed;
}

UIWidgetPtr UIAnchorLayout::hookedWidgetOf(const UIAnchorPtr& anchor, const UIWidgetPtr& widget,
                                           const UIWidgetPtr& parent) const
{
    const std::string& id = anchor->getHookedWidgetId();
    const bool sibling = id == "prev" || id == "next";
    // A derived anchor finds its widget its own way.
    const UIAnchor& plain = *anchor;
    // The noted positions answer only "prev" and "next"; ids and "parent" go through the anchor
    // itself.
    if (!sibling || typeid(plain) != typeid(UIAnchor) || !parent)
        return anchor->getHookedWidget(widget, parent);
    auto it = m_childPositions.find(widget.get());
    const UIWidgetList& children = parent->children();
    // Handlers of the pass may have changed the list since.
    if (it == m_childPositions.end() || it->second >= children.size() || children[it->second] != widget)
        return anchor->getHookedWidget(widget, parent);
    const std::size_t position = it->second;
    // The first child has no "prev" and the last no "next"; the null result makes the caller skip
    // that anchor.
    if (id == "prev")
        return position == 0 ? nullptr : children[position - 1];
    return position + 1 >= children.size() ? nullptr : children[position + 1];
}

// Walks the hooks depth first. If A hooks to B and B to C, the stack grows to A, B, C and the
// widgets are placed in the order C, B, A.
bool UIAnchorLayout::updateWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& group)
{
    const UIWidgetPtr parent = getParentWidget();
    if (!parent)
        return false;

    struct Frame
    {
        UIWidgetPtr widget;
        UIAnchorGroupPtr group;
        // Where to resume in the group's anchors once the sibling pushed on top has been placed.
        std::size_t nextAnchor;
    };
    std::vector<Frame> stack{{widget, group, 0}};
    // The widgets of the chain being resolved: meeting one again is a loop,
    // whether it closes at the widget the chain started from or further on.
    std::unordered_set<const UIWidget*> chain{widget.get()};
    bool changed = false;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const std::vector<UIAnchorPtr>& anchors = frame.group->getAnchors();
        Frame next;
        while (frame.nextAnchor < anchors.size() && !next.widget) {
            // The index advances before the hook is examined, so the frame goes on with the
            // following anchor when control returns to it.
            const UIAnchorPtr& anchor = anchors[frame.nextAnchor++];
            if (anchor->getHookedEdge() == Fw::AnchorNone)
                continue;
            const UIWidgetPtr hooked = hookedWidgetOf(anchor, frame.widget, parent);
            // The parent's rect is an input to this layout, so hooking to it leaves nothing to
            // place first.
            if (!hooked || hooked == parent)
                continue;
            const Entry* entry = findEntry(hooked);
            // A sibling without a group is not placed here; its present rect is used as it stands.
            if (!entry || entry->group->isUpdated())
                continue;
            // Only this hook's ordering is given up. If A and B hook to each other, B is placed
            // from A's present rect, then A from B's new one.
            if (chain.count(hooked.get())) {
                g_logger.error(stdext::format(
                    "child '%s' of parent widget '%s' is recursively anchored to itself, please fix this",
                    hooked->getId(), parent->getId()));
                continue;
            }
            next = {entry->widget, entry->group, 0};
        }
        if (next.widget) {
            chain.insert(next.widget.get());
            // Pushing may reallocate the stack and leave frame and anchors dangling, hence the
            // jump straight back to the loop head.
            stack.push_back(std::move(next));
            continue;
        }
        // Taken off the stack before placement, with its own references to widget and group.
        const Frame done = std::move(stack.back());
        stack.pop_back();
        const bool placed = placeWidget(done.widget, done.group, parent);
        // The last frame to leave is the widget the call was made for, and its result is the one
        // returned.
        if (stack.empty())
            changed = placed;
        chain.erase(done.widget.get());
    }
    return changed;
}

bool UIAnchorLayout::placeWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& group, const UIWidgetPtr& parent)
{
    const int ml = widget->getMarginLeft(), mt = widget->getMarginTop();
    const int mr = widget->getMarginRight(), mb = widget->getMarginBottom();
    // Starts from the current rect, so an axis without anchors keeps its position and size.
    Rect r = widget->getRect();
    bool horizontalMoved = false, verticalMoved = false;
    // On each axis the first anchor moves the widget keeping its size and a
    // second one stretches it; a centre line always moves.
    for (const UIAnchorPtr& anchor : group->getAnchors()) {
        if (anchor->getHookedEdge() == Fw::AnchorNone)
            continue;
        const UIWidgetPtr hooked = hookedWidgetOf(anchor, widget, parent);
        if (!hooked)
            continue;
        const int point = anchor->getHookedPoint(hooked, parent);
        switch (anchor->getAnchoredEdge()) {
        case Fw::AnchorHorizontalCenter:
            // The margins shift the centre by their difference: point 50 with margins 10 left and
            // 4 right gives 56.
            r.moveHorizontalCenter(point + ml - mr);
            horizontalMoved = true;
            break;
        case Fw::AnchorLeft:
            // With hooks at 0 and 99 and margins of 5, a left anchor followed by a right one first
            // moves the left edge to 5 and then sets the right edge to 94, leaving the left where
            // it is. A right anchor alone would move the widget and keep its width.
            if (!horizontalMoved)
                r.moveLeft(point + ml);
            else
                r.setLeft(point + ml);
            horizontalMoved = true;
            break;
        case Fw::AnchorRight:
            if (!horizontalMoved)
                r.moveRight(point - mr);
            else
                r.setRight(point - mr);
            horizontalMoved = true;
            break;
        case Fw::AnchorVerticalCenter:
            r.moveVerticalCenter(point + mt - mb);
            verticalMoved = true;
            break;
        case Fw::AnchorTop:
            if (!verticalMoved)
                r.moveTop(point + mt);
            else
                r.setTop(point + mt);
            verticalMoved = true;
            break;
        case Fw::AnchorBottom:
            if (!verticalMoved)
                r.moveBottom(point - mb);
            else
                r.setBottom(point - mb);
            verticalMoved = true;
            break;
        default:
            break;
        }
    }
    const bool changed = widget->setRect(r);
    // Set even when the rect did not change, so that other widgets hooked to this one do not place
    // it again in this pass.
    group->setUpdated(true);
    return changed;
}
