#pragma once

#include <framework/util/position.h>

#include <memory>
#include <vector>

namespace Dvk {

enum PathFindResult : int {
    PathResultFound = 0,
    PathResultSamePosition = 1,
    PathResultOtherFloor = 2,
    PathResultTooComplex = 3,
    PathResultNoPath = 4,
};

// Which positions the general path finder may enter besides free ones.
enum PathFindFlags : int {
    PathAllowUnseen = 1,
    PathAllowCreatures = 2,
    PathAllowNotPathable = 4,
    PathAllowNotWalkable = 8,
};

} // namespace Dvk

// What the auto-walk search returns; its caller keeps it.
struct PathFindResult
{
    Dvk::PathFindResult status = Dvk::PathResultNoPath;
    std::vector<Dvk::Direction> path;
    // Nodes taken from the queue.
    int complexity = 0;
    Position start;
    Position destination;
};
typedef std::shared_ptr<PathFindResult> PathFindResultPtr;

// A position the auto-walk search knows.
struct Node
{
    // The price of entering the position.
    float cost = 0;
    // The search key accumulated along the way here.
    float totalCost = 0;
    Position pos;
    Node* prev = nullptr;
    int steps = 0;
    // 0 on a seen position, else the unseen positions in a row ending here.
    int unseenRun = 0;
};
// The map's own tiles prepared for one search, which works on them in place.
typedef std::shared_ptr<std::vector<Node>> NodeList;
