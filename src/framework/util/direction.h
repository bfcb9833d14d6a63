#pragma once

// Walking directions. North is toward smaller y, east toward larger x. The
// values cross to scripts and to the game protocol as plain numbers; the
// fixed underlying type keeps any number a server or script sends a defined
// Direction value, which the operations then treat as invalid.
namespace Dvk {

enum Direction : int { North = 0, East, South, West, NorthEast, SouthEast, SouthWest, NorthWest, InvalidDirection };

} // namespace Dvk
