// Script loading: files through the script reader, chunks, and the globals
// that replace the runtime's own dofile, dofiles, loadfile and the package
// searcher for required names.

#include "luainterface.h"
#include "luascriptfiles.h"

#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

#include <lua.hpp>

// ---- script loading --------------------------------------------------------------

void LuaInterface::loadScript(const std::string& fileName)
{
    std::string filePath = fileName;
    // A relative name starts at the folder of the running script, so the result depends on who
    // calls.
    if (!stdext::starts_with(fileName, "/"))
        filePath = getCurrentSourcePath() + "/" + filePath;
    filePath = stdext::guess_file_path(filePath, "ksx");

    const std::string buffer = scriptFiles().readScript(filePath);
    // The "@" marks the chunk name as a file name. getCurrentSourcePath takes folders from such
    // names alone, so relative names inside the script depend on it. The compiled chunk stays on
    // the stack, not yet run.
    loadBuffer(buffer, "@" + filePath);
}

void LuaInterface::loadFiles(std::string directory, bool recursive, const std::string& contains)
{
    // The listing is complete before the first script runs, so files that a script adds or deletes
    // do not disturb the loop.
    for (const std::string& fileName : scriptFiles().listDirectoryFiles(directory)) {
        const std::string fullPath = directory + "/" + fileName;
        // The filter text is passed down but not matched against folder names.
        if (recursive && scriptFiles().directoryExists(fullPath)) {
            loadFiles(fullPath, true, contains);
            continue;
        }
        if (!stdext::is_file_type(fileName, "ksx"))
            continue;
        if (!contains.empty() && fileName.find(contains) == std::string::npos)
            continue;
        loadScript(fullPath);
        // Runs the chunk and keeps no results, so the stack does not grow from file to file.
        call(0, 0);
    }
}

void LuaInterface::loadBuffer(const std::string& buffer, const std::string& source)
{
    // Precompiled chunks are refused: the runtime does not verify bytecode, so
    // a damaged or forged one could corrupt memory instead of failing.
    if (!buffer.empty() && buffer[0] == LUA_SIGNATURE[0])
        throw LuaException(stdext::format("%s: precompiled chunks are not accepted", source), 0);

    const int ret = luaL_loadbuffer(L, buffer.data(), buffer.size(), source.c_str());
    // On failure Lua leaves its message where the chunk would be; popString takes it off, so the
    // stack is as before.
    if (ret != 0)
        throw LuaException(popString(), 0);
}

void LuaInterface::loadFunction(const std::string& buffer, const std::string& source)
{
    // Nil stands in for the function, so the caller still finds one value on the stack.
    if (buffer.empty()) {
        pushNil();
        return;
    }
    std::string buf;
    // Text such as "print(self)" becomes the body of a function with a self parameter. The line
    // break before "end" keeps a trailing line comment in the body from swallowing it.
    if (stdext::starts_with(buffer, "function"))
        buf = stdext::format("__func = %s", buffer);
    else
        buf = stdext::format("__func = function(self)\n%s\nend", buffer);

    loadBuffer(buf, source);
    safeCall(0, -1);

    // The function is fetched before the global is cleared. setGlobal uses up the nil, which
    // leaves the function on top.
    getGlobal("__func");
    pushNil();
    setGlobal("__func");
}

void LuaInterface::evaluateExpression(const std::string& expression, const std::string& source)
{
    if (expression.empty()) {
        pushNil();
        return;
    }
    // The parentheses reduce a call with several results to its first one.
    loadBuffer(stdext::format("__exp = (%s)", expression), source);
    safeCall(0, -1);

    getGlobal("__exp");
    pushNil();
    setGlobal("__exp");
}

std::string LuaInterface::getCurrentSourcePath()
{
    std::string path;
    if (!L)
        return path;

    lua_Debug ar;
    // Level 0 is the function running now, often a C function such as lua_dofile; the walk goes
    // outward until it meets a Lua function.
    for (int level = 0;; ++level) {
        // Past the outermost level a nil is pushed, so there is a value to test and pop in either
        // case.
        if (lua_getstack(L, level, &ar))
            lua_getinfo(L, "f", &ar);
        else
            lua_pushnil(L);

        if (isLuaFunction()) {
            // The ">" makes lua_getinfo pop the function, so this branch needs no pop of its own.
            lua_getinfo(L, ">Sn", &ar);
            const std::string source = ar.source ? ar.source : "";
            // "@/mods/a/b.ksx" gives "/mods/a". A chunk with another kind of name gives an empty
            // path, and the search does not go on to its callers.
            if (stdext::starts_with(source, "@")) {
                const std::size_t lastSlash = source.rfind('/');
                if (lastSlash != std::string::npos)
                    path = source.substr(1, lastSlash - 1);
                const std::size_t colon = path.rfind(':');
                if (colon != std::string::npos)
                    path.resize(colon);
            }
            break;
        }
        const bool end = isNil();
        pop();
        if (end)
            break;
    }
    return path;
}

// ---- the script-loading globals ------------------------------------------------------

int LuaInterface::luaScriptLoader(lua_State* L)
{
    LuaCallScope scope(L, false);
    // Fixes the argument count at one: extra arguments are dropped, and a missing one becomes nil,
    // which popString reads as "".
    lua_settop(L, 1);
    const std::string fileName = g_lua.popString();
    try {
        g_lua.loadScript(fileName);
        return 1;
    } catch (const stdext::exception& e) {
        // Lua's require takes a string from a searcher as the reason nothing was found and adds it
        // to its own message, so the failure is returned, not raised.
        g_lua.pushString(std::string("\n\t") + e.what());
        return 1;
    }
}

int LuaInterface::lua_dofile(lua_State* L)
{
    LuaCallScope scope(L, false);
    lua_settop(L, 1);
    const std::string file = g_lua.popString();
    std::string error;
    bool loaded = false;
    try {
        g_lua.loadScript(file);
        loaded = true;
    } catch (const stdext::exception& e) {
        error = e.what();
    }
    // error() leaves through lua_error, so it is called after the catch block has ended.
    if (!loaded) {
        g_lua.clearStack();
        g_lua.pushString(error);
        g_lua.error();
    }
    g_lua.call(0, LUA_MULTRET);
    // The name was popped and the call used up the chunk, so what remains on the stack is exactly
    // the script's results.
    return g_lua.stackSize();
}

int LuaInterface::lua_dofiles(lua_State* L)
{
    LuaCallScope scope(L, false);
    lua_settop(L, 3);
    // Arguments come off in reverse order. Left out, the filter reads as "" and recursive as
    // false.
    const std::string contains = g_lua.popString();
    const bool recursive = g_lua.popBoolean();
    const std::string directory = g_lua.popString();
    std::string error;
    try {
        g_lua.loadFiles(directory, recursive, contains);
        return 0;
    } catch (const stdext::exception& e) {
        error = e.what();
    }
    g_lua.clearStack();
    g_lua.pushString(error);
    g_lua.error();
}

int LuaInterface::lua_loadfile(lua_State* L)
{
    LuaCallScope scope(L, false);
    lua_settop(L, 1);
    const std::string fileName = g_lua.popString();
    std::string error;
    try {
        g_lua.loadScript(fileName);
        return 1;
    } catch (const stdext::exception& e) {
        error = e.what();
    }
    g_lua.clearStack();
    g_lua.pushNil();
    g_lua.pushString(error);
    g_lua.error();
}
