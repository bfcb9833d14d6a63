#pragma once

#include "uilayout.h"

#include <framework/stdext/fwenums.h>

#include <string>
#include <unordered_map>
#include <vector>

// One edge (or centre line) of a widget tied to an edge of another widget,
// named relative to the anchored widget: "parent", "prev", "next" or a
// sibling's id. Immutable: changing an anchor means adding a new one for the
// same edge.
class UIAnchor : public stdext::shared_object
{
public:
    UIAnchor(Fw::AnchorEdge anchoredEdge, std::string hookedWidgetId, Fw::AnchorEdge hookedEdge)
        : m_anchoredEdge(anchoredEdge), m_hookedEdge(hookedEdge), m_hookedWidgetId(std::move(hookedWidgetId))
    {
    }

    Fw::AnchorEdge getAnchoredEdge() const { return m_anchoredEdge; }
    Fw::AnchorEdge getHookedEdge() const { return m_hookedEdge; }
    const std::string& getHookedWidgetId() const { return m_hookedWidgetId; }

    // The widget whose geometry the anchor follows; null skips the anchor.
    virtual UIWidgetPtr getHookedWidget(const UIWidgetPtr& widget, const UIWidgetPtr& parentWidget);
    // One coordinate in the parent's child coordinates: y for a vertical
    // hooked edge, x for a horizontal one.
    virtual int getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& parentWidget);

protected:
    Fw::AnchorEdge m_anchoredEdge;
    Fw::AnchorEdge m_hookedEdge;
    std::string m_hookedWidgetId;
};

// The anchors of one widget, at most one per anchored edge, in the order
// they were first given.
class UIAnchorGroup : public stdext::shared_object
{
public:
    // Replaces the anchor of the same edge in place, else appends.
    void addAnchor(const UIAnchorPtr& anchor);
    const std::vector<UIAnchorPtr>& getAnchors() const { return m_anchors; }
    bool isUpdated() const { return m_updated; }
    void setUpdated(bool updated) { m_updated = updated; }

private:
    std::vector<UIAnchorPtr> m_anchors;
    bool m_updated = true;
};

// The default layout of every widget: each anchored child placed by its
// anchors, hooked siblings before the children that follow them, every child
// once per pass.
class UIAnchorLayout : public UILayout
{
public:
    using UILayout::UILayout;
    static UIAnchorLayoutPtr create(const UIWidgetPtr& parentWidget);

    void addWidget(const UIWidgetPtr&) override { update(); }
    void removeWidget(const UIWidgetPtr& widget) override { removeAnchors(widget); }

    void addAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId,
                   Fw::AnchorEdge hookedEdge);
    void removeAnchors(const UIWidgetPtr& anchoredWidget);
    // While it has a group, placeholders for every edge included.
    bool hasAnchors(const UIWidgetPtr& anchoredWidget) const { return m_groups.count(anchoredWidget.get()) != 0; }
    void centerIn(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId);
    void fill(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId);

    bool isUIAnchorLayout() const override { return true; }

protected:
    bool internalUpdate() override;
    // Places the widget, and first every sibling it hooks to that this pass
    // did not place yet. A chain of anchors may be as long as there are
    // siblings, so the walk keeps its own stack instead of recursing.
    virtual bool updateWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& group);
    // The widget's group, a new one entered when it has none.
    UIAnchorGroupPtr getOrCreateGroup(const UIWidgetPtr& anchoredWidget);

private:
    struct Entry
    {
        UIWidgetPtr widget;
        UIAnchorGroupPtr group;
    };
    // Sets the rect from the anchors, whose hooked widgets are placed.
    bool placeWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& group, const UIWidgetPtr& parent);
    const Entry* findEntry(const UIWidgetPtr& widget) const;
    // The anchor's hooked widget; "prev" and "next" of a plain anchor come
    // from the positions noted at the start of the pass while the child
    // list still holds the widget there, instead of a search of the list.
    UIWidgetPtr hookedWidgetOf(const UIAnchorPtr& anchor, const UIWidgetPtr& widget, const UIWidgetPtr& parent) const;

    // Keyed by identity; the entry holds the widget until its group goes.
    std::unordered_map<const UIWidget*, Entry> m_groups;
    // Each child's index in the parent's list when the pass began.
    std::unordered_map<const UIWidget*, std::size_t> m_childPositions;
};
