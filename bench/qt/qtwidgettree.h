#pragma once

// The dispatch benchmark's peer: a QWidget tree of the same shape, offscreen,
// receiving the same pointer events through QApplication::sendEvent. Built
// only where CMake finds Qt; this header keeps Qt out of the benchmark.
#include "../uitreeshape.h"

#include <memory>
#include <utility>
#include <vector>

class QtWidgetTree
{
public:
    explicit QtWidgetTree(const std::vector<uitree::Node>& nodes);
    ~QtWidgetTree();

    // Each event goes to the deepest widget under the point and up its
    // parents while they ignore it, as the toolkit delivers mouse events.
    void moves(const std::vector<std::pair<int, int>>& points);
    void clicks(const std::vector<std::pair<int, int>>& points);
    long handlerCalls() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
