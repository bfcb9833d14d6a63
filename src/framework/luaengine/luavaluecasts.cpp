/*
 * Moves framework values, native functions, objects and tables between C++ and the shared g_lua
 * stack. A push leaves one value on top, while a cast reads its index and leaves the stack height
 * unchanged. Most framework casts go through castFrameworkValue, which chooses between table, text
 * and nil and gets the fields through small helpers; positions take tables alone. The luabinder
 * functions hold the table loops for the container templates, which supply a callback for the
 * elements.
 */
#include "luainterface.h"

#include <framework/stdext/cast.h>

#include <lua.hpp>

int push_luavalue(const char* cstr)
{
    g_lua.pushCString(cstr);
    return 1;
}

namespace {
// Turns a negative index into one that stays right while more values are pushed: with five values
// on the stack, -1 becomes 5. Meant for stack slots, not pseudo-indexes.
int absoluteIndex(int index)
{
    return index < 0 ? g_lua.stackSize() + index + 1 : index;
}

// A missing field arrives as nil and reads 0. So does a field of the wrong type, because the
// answer of the cast is not looked at.
long long intField(int table, const char* key)
{
    g_lua.getField(key, table);
    long long value = 0;
    luavalue_cast(-1, value);
    g_lua.pop();
    return value;
}

// Like intField, but keeps fractions.
double numberField(int table, const char* key)
{
    g_lua.getField(key, table);
    double value = 0;
    luavalue_cast(-1, value);
    g_lua.pop();
    return value;
}

// The table being filled must be on top. The value is pushed above it and used up by setField, so
// the table is on top again for the next field.
void setIntField(const char* key, long long value)
{
    g_lua.pushInteger(value);
    g_lua.setField(key);
}

void setNumberField(const char* key, double value)
{
    g_lua.pushNumber(value);
    g_lua.setField(key);
}

// A far corner computed in 64 bits and wrapped into int: table extents come
// from scripts and must not overflow.
int farCorner(long long origin, long long extent)
{
    // The corner is inclusive, hence the -1: origin 10 and extent 5 give 14, and extent 0 gives 9.
    // Origin 2147483647 with extent 2 reaches 2147483648, which wraps to -2147483648.
    return static_cast<int>(static_cast<uint32>(origin + extent - 1));
}

// The rule every framework value shares: a table is read field by field, a
// string or number as the value's text form, nil as the given default.
template<typename T, typename FromTable>
bool castFrameworkValue(int index, T& value, const FromTable& fromTable, const T& nilValue)
{
    // A value that is neither table, text, number nor nil fails and leaves the output untouched.
    if (g_lua.isTable(index)) {
        value = fromTable(absoluteIndex(index));
        return true;
    }
    // Numbers pass this test too and are parsed from their text form.
    if (g_lua.isString(index))
        return stdext::cast(g_lua.toString(index), value);
    if (g_lua.isNil(index)) {
        value = nilValue;
        return true;
    }
    return false;
}
} // namespace

int push_luavalue(const Color& color)
{
    g_lua.createTable(0, 4);
    setIntField("r", color.r());
    setIntField("g", color.g());
    setIntField("b", color.b());
    setIntField("a", color.a());
    return 1;
}

bool luavalue_cast(int index, Color& color)
{
    // A table without "a" gives an alpha of 0, since missing fields are not filled from the
    // default color.
    return castFrameworkValue(
        index, color,
        [](int table) {
            return Color(static_cast<int>(intField(table, "r")), static_cast<int>(intField(table, "g")),
                         static_cast<int>(intField(table, "b")), static_cast<int>(intField(table, "a")));
        },
        Color());
}

int push_luavalue(const Rect& rect)
{
    g_lua.createTable(0, 4);
    setIntField("x", rect.x());
    setIntField("y", rect.y());
    // Both edges belong to the rectangle, so left 10 and right 14 give width 5. The 64-bit step
    // keeps the difference of distant edges from overflowing.
    setIntField("width", static_cast<long long>(rect.right()) - rect.left() + 1);
    setIntField("height", static_cast<long long>(rect.bottom()) - rect.top() + 1);
    return 1;
}

bool luavalue_cast(int index, Rect& rect)
{
    return castFrameworkValue(
        index, rect,
        [](int table) {
            // Narrowed to int first, as the stored corner will be, then widened so that farCorner
            // adds in 64 bits.
            const long long x = static_cast<int>(intField(table, "x"));
            const long long y = static_cast<int>(intField(table, "y"));
            Rect rect;
            rect.setCoords(static_cast<int>(x), static_cast<int>(y),
                           farCorner(x, static_cast<int>(intField(table, "width"))),
                           farCorner(y, static_cast<int>(intField(table, "height"))));
            return rect;
        },
        Rect());
}

int push_luavalue(const Point& point)
{
    g_lua.createTable(0, 2);
    setIntField("x", point.x);
    setIntField("y", point.y);
    return 1;
}

bool luavalue_cast(int index, Point& point)
{
    return castFrameworkValue(
        index, point,
        [](int table) { return Point(static_cast<int>(intField(table, "x")), static_cast<int>(intField(table, "y"))); },
        Point());
}

int push_luavalue(const Size& size)
{
    g_lua.createTable(0, 2);
    setIntField("width", size.width());
    setIntField("height", size.height());
    return 1;
}

bool luavalue_cast(int index, Size& size)
{
    return castFrameworkValue(
        index, size,
        [](int table) {
            return Size(static_cast<int>(intField(table, "width")), static_cast<int>(intField(table, "height")));
        },
        Size());
}

int push_luavalue(const SizeF& size)
{
    g_lua.createTable(0, 2);
    // Goes through the number helpers, as an integer field would lose the fraction.
    setNumberField("width", size.width());
    setNumberField("height", size.height());
    return 1;
}

bool luavalue_cast(int index, SizeF& size)
{
    return castFrameworkValue(
        index, size,
        [](int table) {
            return SizeF(static_cast<float>(numberField(table, "width")),
                         static_cast<float>(numberField(table, "height")));
        },
        SizeF());
}

int push_luavalue(const Position& pos)
{
    if (!pos.isValid()) {
        g_lua.pushNil();
        return 1;
    }
    g_lua.createTable(0, 3);
    setIntField("x", pos.x);
    setIntField("y", pos.y);
    setIntField("z", pos.z);
    return 1;
}

bool luavalue_cast(int index, Position& pos)
{
    // Only a table is a position: the invalid one goes to Lua as nil, and a
    // nil handed back where a position is wanted is a script's mistake, not
    // a way to name the invalid position.
    if (!g_lua.isTable(index))
        return false;
    const int table = absoluteIndex(index);
    // The z value keeps its low eight bits, so 263 becomes 7. Missing fields read 0 and the cast
    // still succeeds; whether the position is valid is not checked here.
    pos = Position(static_cast<int>(intField(table, "x")), static_cast<int>(intField(table, "y")),
                   static_cast<uint8>(intField(table, "z")));
    return true;
}

int push_luavalue(const LuaCppFunction& func)
{
    g_lua.pushCppFunction(func);
    return 1;
}

int push_luavalue(const LuaObjectPtr& obj)
{
    // A null pointer becomes nil, which the object cast reads back as null.
    if (obj)
        g_lua.pushObject(obj);
    else
        g_lua.pushNil();
    return 1;
}

namespace luabinder {

// Lua arrays start at 1, so element i goes to key i + 1. The callback must push exactly one value,
// which rawSeti takes off again. It runs in rising order, which push_luasequence needs because it
// steps an iterator and ignores the number. An element pushed as nil leaves a gap at its key.
int pushSequence(int size, const std::function<void(int)>& pushElement)
{
    g_lua.createTable(size, 0);
    for (int i = 0; i < size; ++i) {
        pushElement(i);
        g_lua.rawSeti(i + 1);
    }
    return 1;
}

namespace {
// Visits the entries with the value at -1 and its key at -2. The callback must leave the stack
// height and the key unchanged, because the key is what finds the next entry. An empty table
// succeeds without a visit; a value that is not a table fails.
bool traverse(int index, const std::function<void()>& visit)
{
    if (!g_lua.isTable(index))
        return false;
    const int table = index < 0 ? g_lua.stackSize() + index + 1 : index;
    g_lua.pushNil();
    while (g_lua.next(table)) {
        visit();
        // Drops the value and keeps the key for next, which pops it after the last entry.
        g_lua.pop();
    }
    return true;
}
} // namespace

bool forEachTableValue(int index, const std::function<void()>& castElement)
{
    return traverse(index, castElement);
}
// The same walk as for values; the callback here also reads the key at -2.
bool forEachTableEntry(int index, const std::function<void()>& castEntry)
{
    return traverse(index, castEntry);
}

} // namespace luabinder
