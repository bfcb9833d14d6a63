#pragma once

#include <framework/util/databuffer.h>
#include <framework/util/rect.h>

// A flat list of float pairs (x, y), the vertex or texture coordinates of one
// draw call. Its storage only grows, so a list refilled every frame stops
// allocating once it has reached its largest size.
class VertexArray
{
public:
    void addVertex(float x, float y)
    {
        const float pair[2] = {x, y};
        m_buffer.append(pair, 2);
    }
    // Two triangles covering exactly width x height pixels: the right and
    // bottom edges lie one past the inclusive corner.
    void addRect(const Rect& rect)
    {
        const float x1 = rect.left(), y1 = rect.top();
        const float x2 = rect.right() + 1, y2 = rect.bottom() + 1;
        const float v[12] = {x1, y1, x2, y1, x1, y2, x1, y2, x2, y1, x2, y2};
        m_buffer.append(v, 12);
    }
    void addRect(const RectF& rect)
    {
        const float x1 = rect.left(), y1 = rect.top();
        const float x2 = rect.right() + 1, y2 = rect.bottom() + 1;
        const float v[12] = {x1, y1, x2, y1, x1, y2, x1, y2, x2, y1, x2, y2};
        m_buffer.append(v, 12);
    }
    // The four corners of a quad in strip order.
    void addQuad(float x1, float y1, float x2, float y2)
    {
        const float v[8] = {x1, y1, x2, y1, x1, y2, x2, y2};
        m_buffer.append(v, 8);
    }
    void append(const float* values, std::size_t count) { m_buffer.append(values, count); }

    void clear() { m_buffer.clear(); }
    float* vertices() { return m_buffer.data(); }
    const float* vertices() const { return m_buffer.data(); }
    // Floats held, not pairs.
    std::size_t size() const { return m_buffer.size(); }
    std::size_t capacity() const { return m_buffer.capacity(); }
    int vertexCount() const { return static_cast<int>(m_buffer.size() / 2); }

private:
    DataBuffer<float> m_buffer{64};
};
