/*
 * Publishes the global minimap's cleaning, image and cache-file methods to Lua, plus a path search
 * on g_map that hands two values back to the script.
 */
#include "minimapbindings.h"
#include "map.h"
#include "minimap.h"

#include <framework/luaengine/luabindings.h>

void registerMinimapBindings()
{
    LuaSingleton("g_minimap", &g_minimap)
        .function("clean", &Minimap::clean)
        .function("loadImage", &Minimap::loadImage)
        .function("saveImage", &Minimap::saveImage)
        .function("loadQzmm", &Minimap::loadQzmm)
        .function("saveQzmm", &Minimap::saveQzmm);

    // Two results: the directions from the start, and the result code.
    LuaSingleton("g_map", &g_map).raw("findPath", [](LuaInterface* lua) -> int {
        const Position start = lua->castValue<Position>(1);
        const Position goal = lua->castValue<Position>(2);
        const int maxComplexity = lua->castValue<int>(3);
        const int flags = lua->castValue<int>(4);
        // The four arguments are copied out first, since clearing drops them; the two results then
        // stand alone on the stack.
        lua->clearStack();
        const auto [directions, result] = g_map.findPath(start, goal, maxComplexity, flags);
        std::vector<int> numbers(directions.begin(), directions.end());
        push_luavalue(numbers);
        push_luavalue(int(result));
        // Must equal the number of values pushed above.
        return 2;
    });
}
