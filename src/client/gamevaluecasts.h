#pragma once

#include "gamevalues.h"
#include "outfit.h"

#include <framework/luaengine/luainterface.h>
#include <framework/util/position.h>

#include <map>

// The tables scripts receive for the game's value records; every bound game
// function that returns one of them converts through these.
int push_luavalue(const Light& light);
int push_luavalue(const AwareRange& range);
int push_luavalue(const MarketData& data);
// An outfit as the table {type, auxType, category, head, body, legs, feet}
// with "addons" when the session has feature 44 and "mount" with feature 12.
// Read back, the clothes colours follow their indices and category 4 counts
// as 1; anything but a table is refused.
int push_luavalue(const Outfit& outfit);
// The kill counts as {killsDay, killsDayRemaining, killsWeek,
// killsWeekRemaining, killsMonth, killsMonthRemaining, skullTime}.
int push_luavalue(const UnjustifiedPoints& points);
bool luavalue_cast(int index, Outfit& outfit);

// Maps keyed by position in their own order, as tables keyed by position tables.
template<typename V, typename Compare> int push_luavalue(const std::map<Position, V, Compare>& map)
{
    return push_luamap(map);
}
