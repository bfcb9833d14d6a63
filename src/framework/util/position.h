#pragma once

#include "direction.h"
#include "point.h"

#include <framework/stdext/types.h>

#include <cstddef>
#include <iosfwd>
#include <vector>

// A tile on the game map: column x, row y (map range 0 to 65535) and floor z.
// A plain value: it crosses to scripts as a table, never as a shared object.
class Position
{
public:
    constexpr Position() : x(65535), y(65535), z(255) {}
    constexpr Position(int x, int y, uint8 z) : x(x), y(y), z(z) {}

    // Only (65535, 65535, 255) is invalid; it is also the default.
    constexpr bool isValid() const { return !(x == 65535 && y == 65535 && z == 255); }

    // Offsets are added as they are, the floor modulo 256. The sums wrap
    // instead of overflowing when a script passes extreme numbers.
    constexpr Position translated(int dx, int dy, int dz = 0) const
    {
        return Position(int(uint32(x) + uint32(dx)), int(uint32(y) + uint32(dy)), uint8(uint32(z) + uint32(dz)));
    }
    // The map's coordinates are 16-bit: this form wraps x and y at 65536.
    constexpr Position translated(const Point& offset) const
    {
        return Position(uint16(uint32(x) + uint32(offset.x)), uint16(uint32(y) + uint32(offset.y)), z);
    }
    // The neighbour in a walking direction; any other value, the position itself.
    Position translatedToDirection(Dvk::Direction direction) const;
    // The start, then the position after each direction in turn, ending
    // before the first invalid position; an invalid start gives no positions.
    std::vector<Position> translatedToDirections(const std::vector<Dvk::Direction>& directions) const;

    // Same floor, |dx| <= xRange and |dy| <= yRange, the ranges taken as
    // unsigned 16-bit numbers.
    bool isInRange(const Position& pos, int xRange, int yRange) const;
    // Same floor, pos.x in [x - minXRange, x + maxXRange] and pos.y in
    // [y - minYRange, y + maxYRange], the ranges taken as unsigned 16-bit numbers.
    bool isInRange(const Position& pos, int minXRange, int maxXRange, int minYRange, int maxYRange) const;
    // Euclidean distance on the plane; floors are ignored.
    float distance(const Position& pos) const;
    // Degrees in (-180, 180], y not flipped: 90 points toward larger y.
    double getAngle(const Position& pos) const;

    // Component-wise, in the map's 16-bit x and y and 8-bit z.
    constexpr Position operator+(const Position& other) const
    {
        return Position(uint16(uint32(x) + uint32(other.x)), uint16(uint32(y) + uint32(other.y)), uint8(z + other.z));
    }
    constexpr bool operator==(const Position& other) const = default;

    int x;
    int y;
    uint8 z;
};

// "x y z" in decimal.
std::ostream& operator<<(std::ostream& out, const Position& pos);

// Radians in [0, 2 pi), counter-clockwise from east with north (smaller y)
// at pi / 2; -1 when x and y are equal. Floors are ignored.
double getAngleFromPos(const Position& fromPos, const Position& toPos);
// The direction whose 45-degree sector, centred on the axes, holds the
// angle; equal positions give east.
Dvk::Direction getDirectionFromPos(const Position& fromPos, const Position& toPos);
// One of 16 sectors of 22.5 degrees: 0 is centred on east, 4 on north, 8 on
// west, 12 on south. Equal positions give -2.
int getDirectionFromPos16(const Position& fromPos, const Position& toPos);

template<> struct std::hash<Position>
{
    std::size_t operator()(const Position& pos) const noexcept
    {
        uint64 h = uint64(uint32(pos.x)) * 0x9E3779B97F4A7C15ull;
        h = (h ^ uint32(pos.y)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ pos.z) * 0x94D049BB133111EBull;
        return std::size_t(h ^ (h >> 31));
    }
};
