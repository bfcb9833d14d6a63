#pragma once

#include "vertexarray.h"

#include <framework/util/point.h>
#include <framework/util/rect.h>

// The coordinates of one draw call: vertices and, optionally, texture
// coordinates in texels of the source picture. A buffer holds either no
// texture coordinates or exactly one pair per vertex; every operation that
// adds texture coordinates adds them in step with the vertices.
class CoordsBuffer
{
public:
    void clear()
    {
        m_vertexArray.clear();
        m_textureCoordArray.clear();
    }

    void addVertex(float x, float y) { m_vertexArray.addVertex(x, y); }
    void addTextureCoord(float x, float y) { m_textureCoordArray.addVertex(x, y); }

    // Two triangles (six vertices), no texture coordinates.
    void addRect(const Rect& dest) { m_vertexArray.addRect(dest); }
    // One quad for a triangle strip, with the source's corners as texture
    // coordinates.
    void addRect(const Rect& dest, const Rect& src);
    void addUpsideDownRect(const Rect& dest, const Rect& src);
    // Two triangles (six vertices) with the source's corners as texture
    // coordinates: a textured rect that many others can join in one draw.
    void addRectTriangles(const Rect& dest, const Rect& src)
    {
        m_vertexArray.addRect(dest);
        m_textureCoordArray.addRect(src);
    }
    // The destination with x and y exchanged.
    void addTransposedRect(const Rect& dest, const Rect& src);
    void addTriangle(const Point& a, const Point& b, const Point& c);
    // A frame of width `innerLineWidth` inside the rect, four rects that do not
    // overlap.
    void addBoundingRect(const Rect& dest, int innerLineWidth);
    // The source tiled over the destination at its natural size; the last
    // column and row show the top-left part of the source, never a squeezed
    // copy. Triangles, six vertices per tile.
    void addRepeatedRects(const Rect& dest, const Rect& src);

    float* getVertexArray() { return m_vertexArray.vertices(); }
    const float* getVertexArray() const { return m_vertexArray.vertices(); }
    float* getTextureCoordArray() { return m_textureCoordArray.vertices(); }
    const float* getTextureCoordArray() const { return m_textureCoordArray.vertices(); }
    int getVertexCount() const { return m_vertexArray.vertexCount(); }
    int getTextureCoordCount() const { return m_textureCoordArray.vertexCount(); }
    const VertexArray& getVertices() const { return m_vertexArray; }
    const VertexArray& getTextureCoords() const { return m_textureCoordArray; }

private:
    VertexArray m_vertexArray;
    VertexArray m_textureCoordArray;
};
