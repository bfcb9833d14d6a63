#pragma once

// One pair per native type: push_luavalue puts a value on the Lua stack and
// returns how many values it pushed; luavalue_cast reads the value at a stack
// index (without popping) and tells whether it had a fitting type. Included by
// luainterface.h; include that one.

#include <framework/stdext/demangle.h>
#include <framework/util/color.h>
#include <framework/util/position.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include <concepts>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

// ---- scalars ------------------------------------------------------------------
// They run for every argument and result of every bound call, so they are
// inline and read the stack directly. The casts also take an index just above
// the top, which reads as nil: the binder lets a missing argument of these
// types be read there instead of pushing a nil for it.

namespace luabinder {
// How each scalar goes onto the stack, without the check of the frame's size:
// push_luavalue adds that check, and the result of a bound call is checked
// with the whole frame once the call returned.
inline void pushScalar(lua_State* L, bool b)
{
    lua_pushboolean(L, b);
}
inline void pushScalar(lua_State* L, long long v)
{
    lua_pushinteger(L, static_cast<lua_Integer>(v));
}
inline void pushScalar(lua_State* L, double d)
{
    lua_pushnumber(L, d);
}
inline void pushScalar(lua_State* L, float f)
{
    lua_pushnumber(L, static_cast<double>(f));
}
inline void pushScalar(lua_State* L, const std::string& str)
{
    lua_pushlstring(L, str.data(), str.length());
}
} // namespace luabinder

template<typename T>
concept lua_integer = std::integral<T> && !std::same_as<T, bool>;

namespace luabinder {
template<lua_integer T>
requires(!std::same_as<T, long long>) void pushScalar(lua_State* L, T v)
{
    // 64-bit integers become Lua numbers like every other number.
    if constexpr (sizeof(T) >= 8)
        pushScalar(L, static_cast<double>(v));
    else
        pushScalar(L, static_cast<long long>(v));
}
template<typename E>
requires std::is_enum_v<E>
void pushScalar(lua_State* L, E e)
{
    pushScalar(L, static_cast<long long>(e));
}

template<typename T> int pushCheckedScalar(const T& value)
{
    pushScalar(g_lua.getLuaState(), value);
    g_lua.checkPush();
    return 1;
}
} // namespace luabinder

inline int push_luavalue(bool b)
{
    return luabinder::pushCheckedScalar(b);
}
// Lua truth: nil and false are false, everything else true.
inline bool luavalue_cast(int index, bool& b)
{
    b = lua_toboolean(g_lua.getLuaState(), index);
    return true;
}

// Integers: the Lua interface's conversion (numbers and numeric strings,
// truncated toward zero); nil reads 0; narrower types keep the low bits.
inline int push_luavalue(long long v)
{
    return luabinder::pushCheckedScalar(v);
}
// A zero result is a real value only when the Lua value was a number (or a
// numeric string) or nil.
inline bool luavalue_cast(int index, long long& v)
{
    lua_State* L = g_lua.getLuaState();
    v = lua_tointeger(L, index);
    return v != 0 || lua_isnumber(L, index) || lua_isnoneornil(L, index);
}
inline int push_luavalue(double d)
{
    return luabinder::pushCheckedScalar(d);
}
inline bool luavalue_cast(int index, double& d)
{
    lua_State* L = g_lua.getLuaState();
    d = lua_tonumber(L, index);
    return d != 0 || lua_isnumber(L, index) || lua_isnoneornil(L, index);
}

template<lua_integer T> int push_luavalue(T v)
{
    return luabinder::pushCheckedScalar(v);
}
template<lua_integer T>
requires(!std::same_as<T, long long>) bool luavalue_cast(int index, T& v)
{
    long long wide = 0;
    const bool ok = luavalue_cast(index, wide);
    v = static_cast<T>(wide);
    return ok;
}

template<typename E>
requires std::is_enum_v<E>
int push_luavalue(E e)
{
    return luabinder::pushCheckedScalar(e);
}
template<typename E>
requires std::is_enum_v<E>
bool luavalue_cast(int index, E& e)
{
    long long wide = 0;
    const bool ok = luavalue_cast(index, wide);
    e = static_cast<E>(static_cast<std::underlying_type_t<E>>(wide));
    return ok;
}

inline int push_luavalue(float f)
{
    return luabinder::pushCheckedScalar(f);
}
inline bool luavalue_cast(int index, float& f)
{
    double d = 0;
    const bool ok = luavalue_cast(index, d);
    f = static_cast<float>(d);
    return ok;
}

inline int push_luavalue(const std::string& str)
{
    return luabinder::pushCheckedScalar(str);
}
int push_luavalue(const char* cstr);
// Numbers convert to their text; values without a string form read as "".
inline bool luavalue_cast(int index, std::string& str)
{
    std::size_t len = 0;
    const char* c = lua_tolstring(g_lua.getLuaState(), index, &len);
    if (c)
        str.assign(c, len);
    else
        str.clear();
    return true;
}

namespace luabinder {
// The types whose casts read an index above the top as nil.
template<typename T>
concept stack_scalar = std::same_as<T, bool> || lua_integer<T> || std::is_enum_v<T> || std::same_as<T, float> ||
    std::same_as<T, double> || std::same_as<T, std::string>;
} // namespace luabinder

// ---- framework values --------------------------------------------------------------
// Tables with integer fields ("x", "y", "width", "height"; "r", "g", "b", "a"
// from 0 to 255). A table reads missing fields as 0; a string or number is
// read as the value's text form; nil gives the type's default.

int push_luavalue(const Color& color);
bool luavalue_cast(int index, Color& color);
int push_luavalue(const Rect& rect);
bool luavalue_cast(int index, Rect& rect);
int push_luavalue(const Point& point);
bool luavalue_cast(int index, Point& point);
int push_luavalue(const Size& size);
bool luavalue_cast(int index, Size& size);
int push_luavalue(const SizeF& size);
bool luavalue_cast(int index, SizeF& size);
// {x, y, z}; the invalid position is nil both ways.
int push_luavalue(const Position& pos);
bool luavalue_cast(int index, Position& pos);

// ---- native functions ----------------------------------------------------------

int push_luavalue(const LuaCppFunction& func);

// ---- objects ---------------------------------------------------------------------

int push_luavalue(const LuaObjectPtr& obj);

template<class T>
requires(std::derived_from<T, LuaObject> &&
         !std::same_as<T, LuaObject>) int push_luavalue(const stdext::shared_object_ptr<T>& obj)
{
    return push_luavalue(LuaObjectPtr(obj));
}
namespace luabinder {
// dynamic_cast of an object, remembering the answer for the last dynamic
// class seen: member calls come in runs on objects of one class, and the
// offset of a class within the objects of one dynamic class never changes.
template<class T> T* objectCast(LuaObject* obj)
{
    if constexpr (std::is_same_v<T, LuaObject>) {
        return obj;
    } else {
        static const std::type_info* lastType = nullptr;
        static std::ptrdiff_t lastOffset = 0;
        static bool lastIsT = false;
        const std::type_info* type = &typeid(*obj);
        if (type != lastType) [[unlikely]] {
            T* cast = dynamic_cast<T*>(obj);
            lastIsT = cast != nullptr;
            lastOffset = lastIsT ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(obj) : 0;
            lastType = type;
        }
        return lastIsT ? reinterpret_cast<T*>(reinterpret_cast<char*>(obj) + lastOffset) : nullptr;
    }
}
} // namespace luabinder

// A userdata gives the object it holds (null when it holds none); nil gives
// null. An object of another class gives null, and the cast still succeeds.
template<class T>
requires std::derived_from<T, LuaObject>
bool luavalue_cast(int index, stdext::shared_object_ptr<T>& ptr)
{
    if (LuaObject* obj = g_lua.objectAt(index)) [[likely]] {
        ptr = luabinder::objectCast<T>(obj);
        return true;
    }
    if (g_lua.isUserdata(index) || g_lua.isNil(index)) {
        ptr = nullptr;
        return true;
    }
    return false;
}

// ---- containers ------------------------------------------------------------------

namespace luabinder {
int pushSequence(int size, const std::function<void(int)>& pushElement);
// Calls castElement for every value of the table at the index, in traversal order.
bool forEachTableValue(int index, const std::function<void()>& castElement);
bool forEachTableEntry(int index, const std::function<void()>& castEntry);
} // namespace luabinder

template<typename Sequence> int push_luasequence(const Sequence& seq);

template<typename T> int push_luavalue(const std::vector<T>& v)
{
    return push_luasequence(v);
}
template<typename T> int push_luavalue(const std::list<T>& v)
{
    return push_luasequence(v);
}
template<typename T> int push_luavalue(const std::deque<T>& v)
{
    return push_luasequence(v);
}
template<typename T> int push_luavalue(const std::set<T>& v)
{
    return push_luasequence(v);
}

// Values that do not convert are skipped; a value that is not a table fails.
template<typename T> bool luavalue_cast(int index, std::vector<T>& vec);

template<typename Map> int push_luamap(const Map& map);
template<typename K, typename V> int push_luavalue(const std::map<K, V>& map)
{
    return push_luamap(map);
}
template<typename K, typename V> int push_luavalue(const std::unordered_map<K, V>& map)
{
    return push_luamap(map);
}
// Entries whose key or value does not convert are skipped.
template<typename K, typename V> bool luavalue_cast(int index, std::map<K, V>& map);

template<typename... T> int push_luavalue(const std::tuple<T...>& tuple);

// ---- callables -------------------------------------------------------------------

// A Lua function becomes a callable that holds it only weakly; nil becomes an
// empty callable.
template<typename R, typename... A> bool luavalue_cast(int index, std::function<R(A...)>& func);
// A native callable becomes a Lua function.
template<typename R, typename... A> int push_luavalue(const std::function<R(A...)>& func);

// ---- definitions ---------------------------------------------------------------
// They come after every declaration above, so that a container of containers
// finds the overload of its elements.

template<typename Sequence> int push_luasequence(const Sequence& seq)
{
    auto it = seq.begin();
    return luabinder::pushSequence(static_cast<int>(seq.size()), [&](int) { push_luavalue(*it++); });
}

template<typename T> bool luavalue_cast(int index, std::vector<T>& vec)
{
    vec.clear();
    return luabinder::forEachTableValue(index, [&vec] {
        T value;
        if (luavalue_cast(-1, value))
            vec.push_back(std::move(value));
    });
}

template<typename Map> int push_luamap(const Map& map)
{
    g_lua.newTable();
    for (const auto& [key, value] : map) {
        push_luavalue(key);
        push_luavalue(value);
        g_lua.rawSet();
    }
    return 1;
}

template<typename K, typename V> bool luavalue_cast(int index, std::map<K, V>& map)
{
    map.clear();
    // The key sits below the value; a string cast of a number key would
    // change the key in place and break the traversal, so it reads a copy.
    return luabinder::forEachTableEntry(index, [&map] {
        K key;
        V value;
        g_lua.pushValue(-2);
        const bool keyOk = luavalue_cast(-1, key);
        g_lua.pop();
        if (keyOk && luavalue_cast(-1, value))
            map[std::move(key)] = std::move(value);
    });
}

template<typename... T> int push_luavalue(const std::tuple<T...>& tuple)
{
    g_lua.createTable(static_cast<int>(sizeof...(T)), 0);
    int n = 0;
    std::apply([&n](const auto&... element) { ((push_luavalue(element), g_lua.rawSeti(++n)), ...); }, tuple);
    return 1;
}
