#pragma once

// The script side of widget events, for the widget sources only: it pulls in
// the Lua runtime, which the widget header keeps out.

#include "uiwidget.h"

#include <framework/luaengine/luainterface.h>
#include <framework/luaengine/luaqzmlcasts.h>
#include <framework/qzml/qzmlnode.h>

// The chunk name of a style node's script value ("@name", "&name", "!key"):
// its file and line and the key, so a Lua error points at the style.
inline std::string styleChunkName(const QZMLNodePtr& node)
{
    return "@" + node->source() + ": [" + node->tag() + "]";
}

template<typename... T> void UIWidget::raiseEvent(const char* event, const T&... args)
{
    if (hasLuaFieldsTable())
        callLuaField(event, args...);
}

template<typename... T> bool UIWidget::raiseBoolEvent(const char* event, const T&... args)
{
    return hasLuaFieldsTable() && callLuaField<bool>(event, args...);
}
