// Feeds arbitrary bytes to the conversions between QZML nodes and Lua tables
// that script bindings use. With the first byte even, the rest is QZML text
// whose tree becomes a table; with it odd, the rest builds a Lua table of
// nested tables, scalars of every kind and tables that hold themselves, deep
// past the node depth bound. No crash or stack overflow; a table refused is
// reported; and after one round, node to table to node keeps the tree.

#include "fuzzcheck.h"
#include "fuzzresources.h"

#include <framework/luaengine/luainterface.h>
#include <framework/luaengine/luaqzmlcasts.h>
#include <framework/qzml/qzml.h>

#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Tables may be nested past QZMLNode::MaxDepth, but not without end.
constexpr int MaxNesting = 1200;

// The tree with every node's children in sorted order: a table has no order.
std::string canonical(const QZMLNode& node)
{
    std::vector<std::string> children;
    for (const QZMLNodePtr& child : node.allChildren())
        children.push_back(canonical(*child));
    std::sort(children.begin(), children.end());
    std::string text = node.tag() + "=" + (node.isNull() ? "~" : node.rawValue()) + "{";
    for (const std::string& child : children)
        text += child + ",";
    return text + "}";
}

QZMLNodePtr castTop(lua_State* L)
{
    QZMLNodePtr node;
    const bool ok = luavalue_cast(-1, node);
    lua_pop(L, 1);
    return ok ? node : nullptr;
}

// Builds a table on the stack from the bytes, one operation a byte.
void buildTable(lua_State* L, const uint8_t* data, size_t size)
{
    const int root = lua_gettop(L) + 1;
    lua_newtable(L);
    int key = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t op = data[i];
        const int top = lua_gettop(L);
        // The key: an integer, a float or a text.
        switch (op >> 6) {
        case 0:
            lua_pushinteger(L, ++key);
            break;
        case 1:
            lua_pushnumber(L, key++ + 0.5);
            break;
        default:
            lua_pushstring(L, ("k" + std::to_string(op & 7)).c_str());
            break;
        }
        switch (op & 7) {
        case 0:
            lua_pushinteger(L, op * 1000003 - 7);
            break;
        case 1:
            lua_pushnumber(L, op / 3.0);
            break;
        case 2:
            lua_pushboolean(L, op & 8);
            break;
        case 3:
            lua_pushlstring(L, reinterpret_cast<const char*>(data + i), std::min<size_t>(size - i, 5));
            break;
        case 4:
            // A nested table, entered: what follows goes into it.
            if (top - root + 1 < MaxNesting && lua_checkstack(L, 8)) {
                lua_newtable(L);
                lua_pushvalue(L, -2);
                lua_pushvalue(L, -2);
                lua_rawset(L, -5);
                lua_remove(L, -2);
                continue;
            }
            lua_pushnil(L);
            break;
        case 5:
            // Back out of the innermost table.
            lua_pop(L, 1);
            if (top > root)
                lua_pop(L, 1);
            continue;
        case 6:
            lua_pushvalue(L, op & 8 ? root : top); // a table that holds itself
            break;
        default:
            lua_pushnil(L);
            break;
        }
        lua_rawset(L, top);
    }
    lua_settop(L, root);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzresources::startLua();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    lua_State* L = g_lua.getLuaState();
    const int base = lua_gettop(L);

    QZMLNodePtr first;
    if (data[0] % 2 == 0) {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        try {
            first = QZMLDocument::parse(in, "fuzz.kdx");
        } catch (const QZMLException&) {
            return 0;
        }
        push_luavalue(first);
        first = castTop(L);
    } else {
        buildTable(L, data + 1, size - 1);
        first = castTop(L);
    }
    check(lua_gettop(L) == base, "the conversions leave the stack as they found it");

    if (first) {
        push_luavalue(first);
        const QZMLNodePtr second = castTop(L);
        check(second != nullptr, "a node's table converts back");
        push_luavalue(second);
        const QZMLNodePtr third = castTop(L);
        check(third != nullptr && canonical(*second) == canonical(*third), "a converted tree keeps its shape");
    }
    check(lua_gettop(L) == base, "the conversions leave the stack as they found it");
    lua_gc(L, LUA_GCCOLLECT, 0);
    fuzzresources::endInput();
    return 0;
}
