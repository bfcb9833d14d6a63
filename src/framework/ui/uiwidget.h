#pragma once

#include <framework/luaengine/luaobject.h>

class UIWidget;
typedef stdext::shared_object_ptr<UIWidget> UIWidgetPtr;

// A widget of the user interface. Until the widget tree lands a widget only
// knows whether it was destroyed.
class UIWidget : public LuaObject
{
public:
    virtual void destroy() { m_destroyed = true; }
    bool isDestroyed() const { return m_destroyed; }

private:
    bool m_destroyed = false;
};
