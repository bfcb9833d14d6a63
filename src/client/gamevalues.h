#pragma once

#include <framework/stdext/types.h>

#include <string>

// Value records of the world model that scripts see as tables.

struct Light
{
    uint8 intensity = 0;
    // An 8-bit palette index; 215 is white.
    uint8 color = 215;
};

// How the market lists an item type.
struct MarketData
{
    std::string name;
    int category = 0;
    uint16 requiredLevel = 0;
    uint16 restrictVocation = 0;
    uint16 showAs = 0;
    uint16 tradeAs = 0;
};

// How far around the central position the server keeps the client informed.
struct AwareRange
{
    int top = 0;
    int right = 0;
    int bottom = 0;
    int left = 0;
};

// The player's unjustified kills and what remains of each limit.
struct UnjustifiedPoints
{
    uint8 killsDay = 0;
    uint8 killsDayRemaining = 0;
    uint8 killsWeek = 0;
    uint8 killsWeekRemaining = 0;
    uint8 killsMonth = 0;
    uint8 killsMonthRemaining = 0;
    uint8 skullTime = 0;

    bool operator==(const UnjustifiedPoints&) const = default;
};
