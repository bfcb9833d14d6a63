#pragma once

#include "declarations.h"

#include <framework/luaengine/luaobject.h>
#include <framework/qzml/declarations.h>

// What places the children of one widget, its parent widget. Every widget
// with children owns one; the widget tells it when a child comes or goes and
// when its geometry changes, and the layout sets each child's rect.
//
// Passes are coalesced: a pass asked for during a pass becomes one deferred
// pass, and updateLater posts at most one dispatcher event until it ran. Code
// that changes many things at once brackets them with disableUpdates and
// enableUpdates and then asks for one update.
class UILayout : public LuaObject
{
public:
    explicit UILayout(UIWidgetPtr parentWidget);
    ~UILayout() override;

    // The layout's own keys of a style node.
    virtual void applyStyle(const QZMLNodePtr&) {}
    virtual void addWidget(const UIWidgetPtr&) {}
    virtual void removeWidget(const UIWidgetPtr&) {}

    virtual bool isUIAnchorLayout() const { return false; }
    virtual bool isUIBoxLayout() const { return false; }
    virtual bool isUIHorizontalLayout() const { return false; }
    virtual bool isUIVerticalLayout() const { return false; }
    virtual bool isUIGridLayout() const { return false; }

    // One pass now, unless updates are disabled or there is no parent.
    void update();
    // One pass at a later dispatcher poll, however many ask for it meanwhile.
    void updateLater();
    void disableUpdates() { ++m_updateDisabled; }
    // Does not catch up on refused passes: the caller asks for one.
    void enableUpdates() { m_updateDisabled = m_updateDisabled > 0 ? m_updateDisabled - 1 : 0; }

    // Null detaches the layout: every later request, a queued one included,
    // does nothing.
    void setParent(const UIWidgetPtr& parentWidget) { m_parentWidget = parentWidget; }
    const UIWidgetPtr& getParentWidget() const { return m_parentWidget; }

    bool isUpdateDisabled() const { return m_updateDisabled > 0; }
    bool isUpdating() const { return m_updating; }

protected:
    // Sets the children's rects; true when one of them changed.
    virtual bool internalUpdate() { return false; }
    // After a pass: the parent resized to its children's extent, one event
    // per pass that finds a difference.
    void resizeParentLater(int size, bool width);

private:
    int m_updateDisabled = 0;
    bool m_updating = false;
    bool m_updateScheduled = false;
    // The widget holds its layout and the layout its widget; the widget
    // breaks the pair when it lets the layout go (destroy, setLayout).
    UIWidgetPtr m_parentWidget;
};
