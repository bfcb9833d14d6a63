#pragma once

#include "declarations.h"

#include <framework/core/filestream.h>
#include <framework/luaengine/luaobject.h>
#include <framework/stdext/types.h>

#include <functional>
#include <string>

// The category of an entry of the server's item list. The items XML file sets
// the named ones; every other value comes from the QZB file as it stands.
enum ItemCategory : uint8 {
    ItemCategoryInvalid = 0,
    ItemCategoryWeapon = 3,
    ItemCategoryAmmunition = 4,
    ItemCategoryArmor = 5,
    ItemCategoryCharges = 6,
    ItemCategoryTeleport = 7,
    ItemCategoryMagicField = 8,
    ItemCategoryKey = 10,
    ItemCategoryDoor = 13
};

// The attribute kinds of an item node of a QZB file that the client keeps.
enum ItemTypeAttr : uint8 {
    ItemTypeAttrServerId = 16,
    ItemTypeAttrClientId = 17,
    ItemTypeAttrName = 18,
    ItemTypeAttrDesc = 19,
    ItemTypeAttrWritable = 29
};

// One entry of the server's item list: its server id, the client id that
// draws it, a category, a name and a description. A type is null until it is
// read from a QZB item node; the null item type and the fillers of the gaps
// between server ids stay null.
class ItemType : public LuaObject
{
public:
    // Maps a server id as read to the id it is stored under; called for every
    // server id attribute, in file order.
    typedef std::function<uint16(uint16)> ServerIdMapper;

    // Reads one item node: its category, its flags (unused) and its attributes
    // until the node ends or a kind 0 or 0xFF. Throws the node reader's
    // stdext::exception for data past the node's end.
    void unserialize(const BinaryTreePtr& node, const ServerIdMapper& mapServerId);

    bool isNull() const { return m_null; }
    // For types made by scripts and tests rather than read from a file.
    void setNull(bool null) { m_null = null; }

    // The fields below hold 0, false or the empty text until they are set:
    // the file's attribute being absent and holding 0 mean the same here, so
    // each is a plain member (tens of thousands of types load at once).
    uint16 getServerId() const { return m_serverId; }
    void setServerId(uint16 id) { m_serverId = id; }
    uint16 getClientId() const { return m_clientId; }
    bool hasClientId() const { return m_clientId != 0; }
    void setClientId(uint16 id) { m_clientId = id; }
    ItemCategory getCategory() const { return m_category; }
    void setCategory(ItemCategory category) { m_category = category; }
    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    // From the items XML file only.
    const std::string& getDescription() const { return m_description; }
    void setDescription(const std::string& description) { m_description = description; }
    bool isWritable() const { return m_writable; }
    void setWritable(bool writable) { m_writable = writable; }

private:
    ItemCategory m_category = ItemCategoryInvalid;
    bool m_null = true;
    bool m_writable = false;
    uint16 m_serverId = 0;
    uint16 m_clientId = 0;
    std::string m_name;
    std::string m_description;
};
