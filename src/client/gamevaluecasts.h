#pragma once

#include "gamevalues.h"

#include <framework/luaengine/luainterface.h>

// The tables scripts receive for the game's value records; every bound game
// function that returns one of them converts through these.
int push_luavalue(const Light& light);
int push_luavalue(const MarketData& data);
