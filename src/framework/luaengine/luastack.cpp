// The checked stack operations. Each checks its indices; the pushes that every
// bound call makes are inline in luainterface.h.

#include "luainterface.h"

#include <lua.hpp>

#include <cstdlib>

// ---- stack ---------------------------------------------------------------------------

bool LuaInterface::hasIndex(int index)
{
    // With three values on the stack, 3 and -3 pass while 0, 4 and -4 fail. Pseudo-indexes lie far
    // outside the stack's size, so they are listed by name; of the upvalues, just the first is
    // accepted.
    return (stackSize() >= (index < 0 ? -index : index) && index != 0) || index == LUA_REGISTRYINDEX ||
           index == LUA_GLOBALSINDEX || index == lua_upvalueindex(1);
}

lua_State* LuaInterface::at(int index)
{
    // Checks the index before handing out the state, which lets the wrappers below do both in one
    // expression.
    VALIDATE(hasIndex(index));
    return L;
}

void LuaInterface::insert(int index)
{
    lua_insert(at(index), index);
}

void LuaInterface::remove(int index)
{
    lua_remove(at(index), index);
}

void LuaInterface::pop(int n)
{
    // A count of zero or less does nothing.
    if (n > 0) {
        VALIDATE(hasIndex(-n));
        lua_pop(L, n);
    }
}

void LuaInterface::clearStack()
{
    if (L)
        lua_settop(L, 0);
}

bool LuaInterface::next(int index)
{
    // Expects a key on top and replaces it with the next key and its value. At the end of the
    // table it pops the key and returns false, leaving nothing to clean up.
    return lua_next(at(index), index);
}

void LuaInterface::newTable()
{
    lua_newtable(L);
    checkPush();
}

void LuaInterface::createTable(int narr, int nrec)
{
    // Both counts just reserve room; the table may grow past them.
    lua_createtable(L, narr, nrec);
    checkPush();
}

void* LuaInterface::newUserdata(int size)
{
    // Lua owns this memory and frees it once the userdata is collected.
    void* data = lua_newuserdata(L, size);
    checkPush();
    return data;
}

void LuaInterface::getField(const char* key, int index)
{
    VALIDATE(hasIndex(index));
    VALIDATE(isUserdata(index) || isTable(index));
    lua_getfield(L, index, key);
    checkPush();
}

void LuaInterface::setField(const char* key, int index)
{
    VALIDATE(hasIndex(index));
    VALIDATE(isUserdata(index) || isTable(index));
    // Pops the value. The index is resolved while the value is still on the stack, so a table
    // right beneath it is -2.
    lua_setfield(L, index, key);
}

void LuaInterface::getGlobal(const std::string& key)
{
    lua_getglobal(L, key.c_str());
    checkPush();
}

void LuaInterface::setGlobal(const std::string& key)
{
    VALIDATE(hasIndex(-1));
    lua_setglobal(L, key.c_str());
}

void LuaInterface::getGlobalField(const std::string& globalKey, const std::string& fieldKey)
{
    getGlobal(globalKey);
    // A nil global stays as the result; otherwise the field replaces it. Both ways the stack grows
    // by one.
    if (!isNil()) {
        VALIDATE(isTable() || isUserdata());
        getField(fieldKey);
        remove(-2);
    }
}

void LuaInterface::rawGet(int index)
{
    // Replaces the key on top with its value, without metamethods. The height stays the same, so
    // there is no push to check.
    lua_rawget(at(index), index);
}

void LuaInterface::rawGeti(int n, int index)
{
    lua_rawgeti(at(index), index, n);
    checkPush();
}

void LuaInterface::rawSet(int index)
{
    // Pops the value and the key beneath it; the index counts with both still there, so a table
    // below them is -3.
    lua_rawset(at(index), index);
}

void LuaInterface::rawSeti(int n, int index)
{
    lua_rawseti(at(index), index, n);
}

void LuaInterface::getMetatable(int index)
{
    VALIDATE(hasIndex(index));
    // A value without a metatable gives nil, so the stack always grows by one.
    if (!lua_getmetatable(L, index))
        lua_pushnil(L);
    checkPush();
}

void LuaInterface::setMetatable(int index)
{
    // Pops the new metatable from the top; a nil there removes the present one.
    lua_setmetatable(at(index), index);
}

void LuaInterface::getEnv(int index)
{
    lua_getfenv(at(index), index);
    checkPush();
}

void LuaInterface::setEnv(int index)
{
    // Pops the environment table from the top.
    lua_setfenv(at(index), index);
}

void LuaInterface::clearTable(int index)
{
    VALIDATE(hasIndex(index) && isTable(index));
    // The loop changes the stack height, which would shift a negative index: with five values, -2
    // becomes 4.
    const int table = index < 0 ? stackSize() + index + 1 : index;
    // Clearing the field a traversal stands on is allowed by Lua; the key
    // stays on the stack to find the next one.
    pushNil();
    // For each entry the value is popped, the key copied and a nil pushed; rawSet uses up the copy
    // and the nil. The last call to next pops the remaining key, so the stack ends as it began.
    while (next(table)) {
        pop();
        pushValue();
        pushNil();
        rawSet(table);
    }
}

void LuaInterface::pushCString(const char* v)
{
    // Lua copies the text up to its first zero byte; a null pointer pushes nil.
    lua_pushstring(L, v);
    checkPush();
}

void LuaInterface::pushLightUserdata(void* p)
{
    lua_pushlightuserdata(L, p);
    checkPush();
}

void LuaInterface::pushThread()
{
    lua_pushthread(L);
    checkPush();
}

void LuaInterface::pushValue(int index)
{
    lua_pushvalue(at(index), index);
    checkPush();
}

void LuaInterface::pushCFunction(int (*func)(lua_State*), int n)
{
    // Takes n values off the top as the closure's upvalues, so they must be pushed first.
    lua_pushcclosure(L, func, n);
    checkPush();
}

bool LuaInterface::isNil(int index)
{
    return lua_isnil(at(index), index);
}

bool LuaInterface::isBoolean(int index)
{
    return lua_isboolean(at(index), index);
}

bool LuaInterface::isNumber(int index)
{
    // Also true for a string that converts to a number, such as "10".
    return lua_isnumber(at(index), index);
}

bool LuaInterface::isString(int index)
{
    // Also true for numbers, since they convert to text.
    return lua_isstring(at(index), index);
}

bool LuaInterface::isTable(int index)
{
    return lua_istable(at(index), index);
}

bool LuaInterface::isFunction(int index)
{
    // True for C functions as well as Lua ones.
    return lua_isfunction(at(index), index);
}

bool LuaInterface::isCFunction(int index)
{
    return lua_iscfunction(at(index), index);
}

bool LuaInterface::isUserdata(int index)
{
    return lua_isuserdata(at(index), index);
}

bool LuaInterface::toBoolean(int index)
{
    // Nil and false are false; 0 and "" count as true.
    return lua_toboolean(at(index), index);
}

long long LuaInterface::toInteger(int index)
{
    // A value that does not convert gives 0, which looks the same as a real zero.
    return lua_tointeger(at(index), index);
}

double LuaInterface::toNumber(int index)
{
    return lua_tonumber(at(index), index);
}

std::string LuaInterface::toString(int index)
{
    VALIDATE(hasIndex(index));
    std::size_t len = 0;
    // Turns a number into a string in its stack slot, so it must not be used on the key of a
    // running traversal. The length keeps embedded zero bytes.
    const char* c = lua_tolstring(L, index, &len);
    return c ? std::string(c, len) : std::string();
}

void* LuaInterface::toUserdata(int index)
{
    return lua_touserdata(at(index), index);
}

bool LuaInterface::popBoolean()
{
    const bool b = toBoolean(-1);
    pop();
    return b;
}

long long LuaInterface::popInteger()
{
    const long long i = toInteger(-1);
    pop();
    return i;
}

double LuaInterface::popNumber()
{
    const double d = toNumber(-1);
    pop();
    return d;
}

std::string LuaInterface::popString()
{
    std::string str = toString(-1);
    pop();
    return str;
}

void* LuaInterface::popUserdata()
{
    // Popping may drop the last reference to a full userdata; its memory then lasts only until Lua
    // collects it.
    void* p = toUserdata(-1);
    pop();
    return p;
}

std::string LuaInterface::typeName(int index)
{
    VALIDATE(hasIndex(index));
    return lua_typename(L, lua_type(L, index));
}

void LuaInterface::error()
{
    // The value on top of the stack becomes the error.
    lua_error(L);
    // lua_error does not return; this keeps the compiler's view of it honest.
    std::abort();
}
