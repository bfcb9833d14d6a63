#pragma once

// The layout and style benchmarks' peers: Qt's widgets offscreen, with the
// same trees as ours. Built only where CMake finds Qt; this header keeps Qt
// out of the benchmark.
#include <framework/util/point.h>

#include <memory>
#include <vector>

// A QVBoxLayout of fixed-height children, resized until the posted layout
// work ran.
class QtColumn
{
public:
    explicit QtColumn(int children);
    ~QtColumn();
    void resize(int width, int height);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A QGridLayout of side x side fixed-size children.
class QtGrid
{
public:
    explicit QtGrid(int side);
    ~QtGrid();
    void resize(int width, int height);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Cells restyled by a style sheet's ":hover" rule: each move that changes
// the cell under the pointer sends the cells their leave and enter events
// and repaints them, which is where the sheet's rules are resolved.
class QtHoverCells
{
public:
    QtHoverCells(int columns, int rows, int cellWidth, int cellHeight);
    ~QtHoverCells();
    void moves(const std::vector<Point>& points);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
