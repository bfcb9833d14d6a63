#pragma once

#include "declarations.h"

#include <framework/luaengine/luainterface.h>
#include <framework/luaengine/luaobject.h>

// A container window the server opened: its items live at the slot
// positions (0xFFFF, 0x40 | id, slot).
class Container : public LuaObject
{
public:
    explicit Container(int id = 0) : m_id(id) {}

    int getId() const { return m_id; }
    // The window went away (the server closed it, or the session ended).
    void onClose() { callLuaField("onClose"); }

private:
    int m_id;
};
