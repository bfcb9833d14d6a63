/*
 * Implements the map position's stepping, range tests, distances and angles. Two angle conventions
 * live here: getAngle keeps the map's downward y, while getAngleFromPos flips it so that north is
 * up. Both direction lookups build on the second one through angleDegrees and sort its result into
 * 8 or 16 sectors. The value -1 that getAngleFromPos gives for equal positions passes through that
 * chain unfiltered, and the lookups' results for equal positions follow from it.
 */
#include "position.h"

#include <cmath>
#include <ostream>

namespace {

// The angle arithmetic runs in double so that no pair of ints can overflow.
double dxOf(const Position& from, const Position& to)
{
    return double(to.x) - double(from.x);
}
double dyOf(const Position& from, const Position& to)
{
    return double(to.y) - double(from.y);
}

} // namespace

Position Position::translatedToDirection(Dvk::Direction direction) const
{
    switch (direction) {
    case Dvk::North:
        return translated(0, -1);
    case Dvk::East:
        return translated(1, 0);
    case Dvk::South:
        return translated(0, 1);
    case Dvk::West:
        return translated(-1, 0);
    case Dvk::NorthEast:
        return translated(1, -1);
    case Dvk::SouthEast:
        return translated(1, 1);
    case Dvk::SouthWest:
        return translated(-1, 1);
    case Dvk::NorthWest:
        return translated(-1, -1);
    default:
        return *this;
    }
}

std::vector<Position> Position::translatedToDirections(const std::vector<Dvk::Direction>& directions) const
{
    std::vector<Position> positions;
    // Tested before the start is stored, so an invalid start gives an empty list rather than a
    // list of one.
    if (!isValid())
        return positions;
    // One more than the directions, for the start itself.
    positions.reserve(directions.size() + 1);
    positions.push_back(*this);
    Position current = *this;
    for (Dvk::Direction direction : directions) {
        // An unknown direction leaves current unchanged, so the same position is then listed twice
        // in a row.
        current = current.translatedToDirection(direction);
        if (!current.isValid())
            break;
        positions.push_back(current);
    }
    return positions;
}

bool Position::isInRange(const Position& pos, int xRange, int yRange) const
{
    // Widening to 64 bits keeps the difference of two extreme ints from overflowing. The uint16
    // cast turns a range of -1 into 65535.
    return pos.z == z && std::abs(int64(x) - int64(pos.x)) <= int64(uint16(xRange)) &&
           std::abs(int64(y) - int64(pos.y)) <= int64(uint16(yRange));
}

bool Position::isInRange(const Position& pos, int minXRange, int maxXRange, int minYRange, int maxYRange) const
{
    return pos.z == z && int64(pos.x) >= int64(x) - uint16(minXRange) && int64(pos.x) <= int64(x) + uint16(maxXRange) &&
           int64(pos.y) >= int64(y) - uint16(minYRange) && int64(pos.y) <= int64(y) + uint16(maxYRange);
}

float Position::distance(const Position& pos) const
{
    const double dx = dxOf(pos, *this), dy = dyOf(pos, *this);
    return float(std::sqrt(dx * dx + dy * dy));
}

double Position::getAngle(const Position& pos) const
{
    return std::atan2(dyOf(*this, pos), dxOf(*this, pos)) * 180.0 / std::acos(-1.0);
}

std::ostream& operator<<(std::ostream& out, const Position& pos)
{
    return out << pos.x << " " << pos.y << " " << int(pos.z);
}

double getAngleFromPos(const Position& fromPos, const Position& toPos)
{
    // Map y grows southward; the angle counts north as up.
    const double dx = dxOf(fromPos, toPos), dy = -dyOf(fromPos, toPos);
    // A real angle is never negative, so -1 stays distinct from 0, which means due east.
    if (dx == 0 && dy == 0)
        return -1;
    float angle = float(std::atan2(dy, dx));
    // atan2 gives negative angles for the southern half; a full turn is added. Due south goes from
    // about -1.571 to 4.712.
    if (angle < 0)
        angle += 6.2831855f;
    return angle;
}

namespace {
float angleDegrees(const Position& fromPos, const Position& toPos)
{
    // The -1 for equal positions comes out as about -57.3 degrees.
    return float(getAngleFromPos(fromPos, toPos) * 180.0 / std::acos(-1.0));
}
} // namespace

Dvk::Direction getDirectionFromPos(const Position& fromPos, const Position& toPos)
{
    const float d = angleDegrees(fromPos, toPos);
    // East is the one sector that straddles 0, hence the two-sided test. Its second half also
    // catches the -57.3 of equal positions. Each later test relies on the earlier ones having
    // ruled out smaller angles.
    if (d >= 337.5f || d < 22.5f)
        return Dvk::East;
    if (d < 67.5f)
        return Dvk::NorthEast;
    if (d < 112.5f)
        return Dvk::North;
    if (d < 157.5f)
        return Dvk::NorthWest;
    if (d < 202.5f)
        return Dvk::West;
    if (d < 247.5f)
        return Dvk::SouthWest;
    if (d < 292.5f)
        return Dvk::South;
    if (d < 337.5f)
        return Dvk::SouthEast;
    return Dvk::InvalidDirection;
}

int getDirectionFromPos16(const Position& fromPos, const Position& toPos)
{
    // Adding half a sector centres sector 0 on east: 90 degrees gives 101.25 / 22.5 = 4.5, so 4.
    // From 348.75 degrees up the quotient reaches 16, which is east again. Equal positions give
    // about -2.05, truncated to -2.
    const int sector = int((angleDegrees(fromPos, toPos) + 11.25f) / 22.5f);
    return sector == 16 ? 0 : sector;
}
