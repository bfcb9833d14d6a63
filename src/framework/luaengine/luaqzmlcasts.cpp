#include "luaqzmlcasts.h"
#include "luainterface.h"

#include <framework/core/logger.h>
#include <framework/qzml/qzmlnode.h>
#include <framework/stdext/cast.h>

#include <lua.hpp>

#include <string>

// These conversions keep a table, a key and a value on the stack for every
// level of nesting, past the few values native code keeps otherwise, so they
// talk to the Lua state directly and ask it for room at each level. A level
// that gets none is reported instead of overflowing the stack.

namespace {

constexpr int SlotsPerLevel = 3;

struct Conversion
{
    lua_State* L;
    bool tooDeep = false;
};

void pushText(lua_State* L, const std::string& text)
{
    lua_pushlstring(L, text.data(), text.size());
}

// The Lua form of a value text: a truth value, an integer, a number, or the text itself.
void pushValueForm(lua_State* L, const std::string& text)
{
    if (text == "true" || text == "false") {
        lua_pushboolean(L, text == "true");
        return;
    }
    // A lone minus reads as 0 by the number rules; as a value it is text.
    if (text != "-") {
        int integer = 0;
        double number = 0;
        if (stdext::cast(text, integer)) {
            lua_pushinteger(L, integer);
            return;
        }
        if (stdext::cast(text, number)) {
            lua_pushnumber(L, number);
            return;
        }
    }
    pushText(L, text);
}

bool pushChildForm(Conversion& conversion, const QZMLNode& child);

// Pushes the table of the node's children. At the top level every unnamed
// child takes an index, nil or not; below it, children that come out nil take
// none. Returns whether any child was stored.
bool pushChildrenTable(Conversion& conversion, const QZMLNode& node, bool topLevel)
{
    lua_State* L = conversion.L;
    lua_newtable(L);
    int index = 1;
    bool stored = false;
    for (const QZMLNodePtr& child : node.allChildren()) {
        // A unique list item (a "- key: value" line) has no name to go under.
        if (child->isUnique() && !child->tag().empty()) {
            pushText(L, child->tag());
            stored |= pushChildForm(conversion, *child);
            lua_rawset(L, -3);
        } else if (pushChildForm(conversion, *child)) {
            lua_rawseti(L, -2, index++);
            stored = true;
        } else {
            lua_pop(L, 1);
            if (topLevel)
                ++index;
        }
    }
    return stored;
}

// Pushes the child's form; false when that is nil.
bool pushChildForm(Conversion& conversion, const QZMLNode& child)
{
    lua_State* L = conversion.L;
    if (!child.isNull()) {
        if (!child.rawValue().empty()) {
            pushValueForm(L, child.rawValue());
            return true;
        }
        if (child.hasChildren()) {
            // Where the room ends the children are left out, and an empty
            // table (not nil, which would empty every level above) shows
            // that something was there.
            if (!lua_checkstack(L, SlotsPerLevel)) {
                conversion.tooDeep = true;
                lua_newtable(L);
                return true;
            }
            if (pushChildrenTable(conversion, child, false))
                return true;
            lua_pop(L, 1);
        }
    }
    lua_pushnil(L);
    return false;
}

// The node made of the table at the (absolute) index.
bool castTable(Conversion& conversion, int table, int depth, QZMLNodePtr& node)
{
    lua_State* L = conversion.L;
    node = QZMLNode::create("", true);
    if (!lua_istable(L, table))
        return false;
    if (depth > QZMLNode::MaxDepth || !lua_checkstack(L, SlotsPerLevel)) {
        conversion.tooDeep = true;
        return false;
    }

    lua_pushnil(L);
    while (lua_next(L, table)) {
        // The key stays as it is for the traversal: its text is read from a copy.
        std::string name;
        bool named = false;
        const int keyType = lua_type(L, -2);
        if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
            lua_pushvalue(L, -2);
            std::size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            name.assign(text, length);
            lua_pop(L, 1);
            named = true;
        }

        if (lua_istable(L, -1)) {
            QZMLNodePtr child;
            if (!castTable(conversion, lua_gettop(L), depth + 1, child)) {
                lua_pop(L, 2);
                return false;
            }
            if (named)
                child->setTag(name);
            else
                child->setUnique(false);
            node->addChild(child);
        } else {
            std::string text;
            if (lua_isboolean(L, -1)) {
                text = stdext::unsafe_cast<std::string>(static_cast<bool>(lua_toboolean(L, -1)));
            } else {
                lua_pushvalue(L, -1);
                std::size_t length = 0;
                if (const char* value = lua_tolstring(L, -1, &length))
                    text.assign(value, length);
                lua_pop(L, 1);
            }
            if (named)
                node->writeAt(name, text);
            else
                node->writeIn(text);
        }
        lua_pop(L, 1);
    }
    return true;
}

} // namespace

int push_luavalue(const QZMLNodePtr& node)
{
    Conversion conversion{g_lua.getLuaState()};
    lua_State* L = conversion.L;
    if (!node || node->isNull() || !lua_checkstack(L, SlotsPerLevel)) {
        lua_pushnil(L);
        return 1;
    }
    pushChildrenTable(conversion, *node, true);
    if (conversion.tooDeep)
        g_logger.error("QZML node of '" + node->source() +
                       "' is nested too deep for lua; its deepest nodes were left out");
    return 1;
}

bool luavalue_cast(int index, QZMLNodePtr& node)
{
    Conversion conversion{g_lua.getLuaState()};
    lua_State* L = conversion.L;
    const int table = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
    if (castTable(conversion, table, 0, node))
        return true;
    if (conversion.tooDeep) {
        g_logger.error("lua table nested deeper than " + std::to_string(int(QZMLNode::MaxDepth)) +
                       " levels, or holding itself, cannot become a QZML node");
        // What was read so far is no part of the answer.
        node = QZMLNode::create("", true);
    }
    return false;
}
