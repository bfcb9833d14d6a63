/*
 * Converts the game's value records between C++ and Lua tables. Each push function creates a
 * table, fills it by pushing a value and naming it with setField, and returns 1 because the
 * finished table is the single value left on the stack. Outfit also has the reverse direction, and
 * both directions consult the features of g_game, so they agree on the optional keys only while
 * those features stay the same.
 */
#include "gamevaluecasts.h"
#include "game.h"

int push_luavalue(const Light& light)
{
    // The second argument is a size hint for the named fields, here two; keep it in step when a
    // field is added.
    g_lua.createTable(0, 2);
    g_lua.pushInteger(light.color);
    g_lua.setField("color");
    g_lua.pushInteger(light.intensity);
    g_lua.setField("intensity");
    return 1;
}

int push_luavalue(const AwareRange& range)
{
    g_lua.createTable(0, 4);
    g_lua.pushInteger(range.top);
    g_lua.setField("top");
    g_lua.pushInteger(range.right);
    g_lua.setField("right");
    g_lua.pushInteger(range.bottom);
    g_lua.setField("bottom");
    g_lua.pushInteger(range.left);
    g_lua.setField("left");
    return 1;
}

int push_luavalue(const MarketData& data)
{
    g_lua.createTable(0, 6);
    g_lua.pushInteger(data.category);
    g_lua.setField("category");
    g_lua.pushString(data.name);
    g_lua.setField("name");
    g_lua.pushInteger(data.requiredLevel);
    g_lua.setField("requiredLevel");
    g_lua.pushInteger(data.restrictVocation);
    g_lua.setField("restrictVocation");
    g_lua.pushInteger(data.showAs);
    g_lua.setField("showAs");
    g_lua.pushInteger(data.tradeAs);
    g_lua.setField("tradeAs");
    return 1;
}

// The hint of 9 counts both optional keys; with neither feature on, the table holds 7 and a script
// reads nil for "addons" and "mount".
int push_luavalue(const Outfit& outfit)
{
    g_lua.createTable(0, 9);
    const auto field = [](const char* key, int value) {
        g_lua.pushInteger(value);
        g_lua.setField(key);
    };
    field("type", outfit.getId());
    field("auxType", outfit.getAuxId());
    if (g_game.getFeature(Dvk::GamePlayerAddons))
        field("addons", outfit.getAddons());
    field("head", outfit.getHead());
    field("body", outfit.getBody());
    field("legs", outfit.getLegs());
    field("feet", outfit.getFeet());
    if (g_game.getFeature(Dvk::GamePlayerMounts))
        field("mount", outfit.getMount());
    field("category", outfit.getCategory());
    return 1;
}

int push_luavalue(const UnjustifiedPoints& points)
{
    g_lua.createTable(0, 7);
    // The values are uint8, so scripts see 0 to 255.
    const std::pair<const char*, uint8> fields[] = {
        {"killsDay", points.killsDay},     {"killsDayRemaining", points.killsDayRemaining},
        {"killsWeek", points.killsWeek},   {"killsWeekRemaining", points.killsWeekRemaining},
        {"killsMonth", points.killsMonth}, {"killsMonthRemaining", points.killsMonthRemaining},
        {"skullTime", points.skullTime}};
    for (const auto& [key, value] : fields) {
        g_lua.pushInteger(value);
        g_lua.setField(key);
    }
    return 1;
}

bool luavalue_cast(int index, Outfit& outfit)
{
    // Refused before any setter runs, so the caller's outfit stays as it was.
    if (!g_lua.isTable(index))
        return false;
    // Makes a negative index absolute, so that it still names the table while fields are pushed
    // above it: with 5 values on the stack, -1 becomes 5 and -2 becomes 4.
    const int table = index < 0 ? g_lua.stackSize() + index + 1 : index;
    const auto field = [table](const char* key) {
        g_lua.getField(key, table);
        // The cast's result is not checked; 0 is what remains if it stores nothing.
        long long value = 0;
        luavalue_cast(-1, value);
        g_lua.pop();
        return static_cast<int>(value);
    };
    outfit.setId(field("type"));
    outfit.setAuxId(field("auxType"));
    if (g_game.getFeature(Dvk::GamePlayerAddons))
        outfit.setAddons(field("addons"));
    outfit.setHead(field("head"));
    outfit.setBody(field("body"));
    outfit.setLegs(field("legs"));
    outfit.setFeet(field("feet"));
    if (g_game.getFeature(Dvk::GamePlayerMounts))
        outfit.setMount(field("mount"));
    const int category = field("category");
    outfit.setCategory(static_cast<ThingCategory>(category == 4 ? 1 : category));
    return true;
}
