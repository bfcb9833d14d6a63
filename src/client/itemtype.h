#pragma once

#include "declarations.h"

#include <framework/luaengine/luaobject.h>
#include <framework/stdext/dynamic_storage.h>

#include <string>

// What the server's item-type files say of one item: its server and client
// ids, name and whether it can be written on. The null type stands for every
// id without one.
class ItemType : public LuaObject
{
public:
    enum Attr : uint8 {
        ServerId = 16,
        ClientId = 17,
        Name = 18,
        Description = 19,
        Writable = 29,
    };

    bool isNull() const { return m_null; }
    void setNull(bool null) { m_null = null; }

    uint16 getServerId() const { return m_attribs.get<uint16>(ServerId); }
    void setServerId(uint16 id) { m_attribs.set(ServerId, id); }
    bool hasClientId() const { return m_attribs.has(ClientId); }
    uint16 getClientId() const { return m_attribs.get<uint16>(ClientId); }
    void setClientId(uint16 id) { m_attribs.set(ClientId, id); }
    std::string getName() const { return m_attribs.get<std::string>(Name); }
    void setName(const std::string& name) { m_attribs.set(Name, name); }
    bool isWritable() const { return m_attribs.get<bool>(Writable); }
    void setWritable(bool writable) { m_attribs.set(Writable, writable); }

private:
    bool m_null = true;
    stdext::dynamic_storage<uint8> m_attribs;
};
