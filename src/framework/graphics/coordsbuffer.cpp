/*
 * Turns rectangles into vertices and matching texture coordinates, appended to two arrays that
 * grow in step. Textured shapes come either as strip quads of four vertices or as separate
 * triangles of six per rect, and only the latter can follow one another in one triangle list.
 */
#include "coordsbuffer.h"

#include <algorithm>

void CoordsBuffer::addRect(const Rect& dest, const Rect& src)
{
    // A Rect's right and bottom are its last pixels, so the outer edge lies one further: pixels 0
    // to 9 span 0 to 10.
    m_vertexArray.addQuad(dest.left(), dest.top(), dest.right() + 1, dest.bottom() + 1);
    m_textureCoordArray.addQuad(src.left(), src.top(), src.right() + 1, src.bottom() + 1);
}

void CoordsBuffer::addUpsideDownRect(const Rect& dest, const Rect& src)
{
    const float x1 = dest.left(), y1 = dest.top(), x2 = dest.right() + 1, y2 = dest.bottom() + 1;
    // The bottom edge comes first while the texture coordinates keep their order, which flips the
    // picture vertically.
    const float v[8] = {x1, y2, x2, y2, x1, y1, x2, y1};
    m_vertexArray.append(v, 8);
    m_textureCoordArray.addQuad(src.left(), src.top(), src.right() + 1, src.bottom() + 1);
}

void CoordsBuffer::addTransposedRect(const Rect& dest, const Rect& src)
{
    const float x1 = dest.left(), y1 = dest.top(), x2 = dest.right() + 1, y2 = dest.bottom() + 1;
    const float v[8] = {y2, x1, y2, x2, y1, x1, y1, x2};
    m_vertexArray.append(v, 8);
    m_textureCoordArray.addQuad(src.left(), src.top(), src.right() + 1, src.bottom() + 1);
}

void CoordsBuffer::addTriangle(const Point& a, const Point& b, const Point& c)
{
    const float v[6] = {float(a.x), float(a.y), float(b.x), float(b.y), float(c.x), float(c.y)};
    m_vertexArray.append(v, 6);
}

void CoordsBuffer::addBoundingRect(const Rect& dest, int w)
{
    const int x1 = dest.left(), y1 = dest.top(), x2 = dest.right(), y2 = dest.bottom();
    // Each strip stops short of one corner and leaves it to the next. With corners (0,0) and (9,9)
    // and w = 2, the top covers x 0 to 7 and the right side x 8 to 9.
    m_vertexArray.addRect(Rect(Point(x1, y1), Point(x2 - w, y1 + w - 1)));
    m_vertexArray.addRect(Rect(Point(x2 - w + 1, y1), Point(x2, y2 - w)));
    m_vertexArray.addRect(Rect(Point(x1 + w, y2 - w + 1), Point(x2, y2)));
    m_vertexArray.addRect(Rect(Point(x1, y1 + w), Point(x1 + w - 1, y2)));
}

void CoordsBuffer::addRepeatedRects(const Rect& dest, const Rect& src)
{
    if (!dest.isValid() || !src.isValid())
        return;

    const int destWidth = dest.width(), destHeight = dest.height();
    const int srcWidth = src.width(), srcHeight = src.height();
    for (int oy = 0; oy < destHeight; oy += srcHeight) {
        const int tileBottom = std::min(oy + srcHeight - 1, destHeight - 1);
        for (int ox = 0; ox < destWidth; ox += srcWidth) {
            // A destination 10 wide with a source 4 wide gives tiles ending at 3, 7 and 9, the
            // last only 2 wide.
            const int tileRight = std::min(ox + srcWidth - 1, destWidth - 1);
            const Rect tile(Point(dest.left() + ox, dest.top() + oy),
                            Point(dest.left() + tileRight, dest.top() + tileBottom));
            // The source is shortened by exactly what the tile lost at its
            // right and bottom edge.
            const Rect tileSrc(src.topLeft(), tile.size());
            addRectTriangles(tile, tileSrc);
        }
    }
}
