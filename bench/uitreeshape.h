#pragma once

// The widget tree the dispatch benchmark sends its events through, the same
// for every toolkit it is compared with: 10,000 widgets, six levels below a
// 1280x1024 root, siblings overlapping their neighbours by half, every tenth
// widget with a handler.
#include <vector>

namespace uitree {

struct Node
{
    int parent; // index into the node list, -1 for a child of the root
    int x, y, width, height;
    bool handler;
};

constexpr int RootWidth = 1280;
constexpr int RootHeight = 1024;
constexpr int Widgets = 10000;

inline std::vector<Node> shape()
{
    std::vector<Node> nodes;
    constexpr int Fanout = 5;
    constexpr int Depth = 6;
    // Breadth first: each level fills its parents in order.
    std::vector<int> level{-1};
    for (int depth = 0; depth < Depth && static_cast<int>(nodes.size()) < Widgets; ++depth) {
        std::vector<int> next;
        for (int parent : level) {
            const int px = parent < 0 ? 0 : nodes[parent].x, py = parent < 0 ? 0 : nodes[parent].y;
            const int pw = parent < 0 ? RootWidth : nodes[parent].width;
            const int ph = parent < 0 ? RootHeight : nodes[parent].height;
            for (int i = 0; i < Fanout && static_cast<int>(nodes.size()) < Widgets; ++i) {
                // Each child is 2/(Fanout+1) of the parent wide, stepped by half that.
                const int w = std::max(2, pw * 2 / (Fanout + 1)), h = std::max(2, ph * 2 / 3);
                const int x = px + i * w / 2, y = py + (i % 2) * (ph - h);
                nodes.push_back({parent, x, y, w, h, nodes.size() % 10 == 0});
                next.push_back(static_cast<int>(nodes.size()) - 1);
            }
        }
        level = std::move(next);
    }
    return nodes;
}

// Pointer positions spread over the root by a fixed sequence.
inline std::vector<std::pair<int, int>> points(int count, unsigned seed)
{
    std::vector<std::pair<int, int>> out;
    unsigned state = seed;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        const int x = static_cast<int>((state >> 8) % RootWidth);
        state = state * 1103515245u + 12345u;
        const int y = static_cast<int>((state >> 8) % RootHeight);
        out.emplace_back(x, y);
    }
    return out;
}

} // namespace uitree
