#pragma once

#include "declarations.h"

#include <framework/stdext/fwenums.h>
#include <framework/luaengine/luaobject.h>

#include <map>
#include <string>
#include <vector>

// What places a widget's children. Every widget with children owns one; the
// widget registers each child with it and asks it to update when the
// geometry changes. This base places nothing.
class UILayout : public LuaObject
{
public:
    explicit UILayout(UIWidgetPtr parentWidget);
    ~UILayout() override;

    virtual void addWidget(const UIWidgetPtr&) {}
    virtual void removeWidget(const UIWidgetPtr&) {}

    // One pass now, unless updates are disabled.
    void update();
    // One deferred pass at a later dispatcher poll, however many ask for it.
    void updateLater();
    void disableUpdates() { ++m_updateDisabled; }
    void enableUpdates() { m_updateDisabled = m_updateDisabled > 0 ? m_updateDisabled - 1 : 0; }

    void setParent(const UIWidgetPtr& parentWidget);
    // The widget that owns the layout; null once it was detached.
    UIWidgetPtr getParentWidget() const;

    bool isUpdateDisabled() const { return m_updateDisabled > 0; }
    bool isUpdating() const { return m_updating; }
    virtual bool isUIAnchorLayout() const { return false; }

protected:
    virtual void internalUpdate() {}

private:
    int m_updateDisabled = 0;
    bool m_updating = false;
    bool m_updateScheduled = false;
    // Not counted: the widget owns the layout and clears this when it lets go.
    UIWidget* m_parentWidget = nullptr;
};

// The default layout of every widget. Until anchoring lands it keeps each
// child's anchors (so the widget tree knows which children are anchored) and
// places nothing.
class UIAnchorLayout : public UILayout
{
public:
    struct Anchor
    {
        Fw::AnchorEdge anchoredEdge;
        std::string hookedWidgetId;
        Fw::AnchorEdge hookedEdge;
    };

    using UILayout::UILayout;

    void removeWidget(const UIWidgetPtr& widget) override { removeAnchors(widget); }

    // An edge anchored again replaces its earlier anchor; hooking to "none"
    // removes it.
    void addAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId,
                   Fw::AnchorEdge hookedEdge);
    void removeAnchors(const UIWidgetPtr& anchoredWidget);
    bool hasAnchors(const UIWidgetPtr& anchoredWidget) const;
    const std::vector<Anchor>* getAnchors(const UIWidgetPtr& anchoredWidget) const;

    bool isUIAnchorLayout() const override { return true; }

private:
    std::map<const UIWidget*, std::vector<Anchor>> m_anchors;
};
