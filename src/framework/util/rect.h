/*
 * Models an axis-aligned rectangle by its two corners, with the geometry for placing, fitting and
 * combining such rects and for passing them through text. Nothing but the corners is stored, so
 * extents and centres are worked out from them at each call. The set functions write edges
 * directly and may change the extent, while the move functions shift both edges of an axis by the
 * same amount. Containment, overlap and combination read the corners through spans, which puts
 * reversed edges in order; bind, alignIn and the plain getters take the corners as stored.
 */
#pragma once

#include "point.h"
#include "size.h"

#include <cstdint>
#include <limits>
#include <type_traits>

// Corners are inclusive: width = x2 - x1 + 1. A null rect (x2 = x1 - 1,
// y2 = y1 - 1) is the "unset" value and what a default rect holds.
// Operations that normalise read a rect whose x2 lies below x1 - 1 as the
// span from x2 to x1 (likewise for y), so a rect built with negative
// extents still covers the tiles between its corners.
template<typename T> class TRect
{
public:
    constexpr TRect() : m_x1(0), m_y1(0), m_x2(-1), m_y2(-1) {}
    // TRect(10, 20, 5, 3) has its far corner at (14, 22). A width of 0 puts x2 at x - 1, which is
    // how an empty extent is stored.
    constexpr TRect(T x, T y, T width, T height) : m_x1(x), m_y1(y), m_x2(x + width - 1), m_y2(y + height - 1) {}
    // Both points belong to the rect, so passing the same point twice gives a 1 by 1 rect.
    constexpr TRect(const TPoint<T>& topLeft, const TPoint<T>& bottomRight)
        : m_x1(topLeft.x), m_y1(topLeft.y), m_x2(bottomRight.x), m_y2(bottomRight.y)
    {
    }
    constexpr TRect(const TPoint<T>& topLeft, const TSize<T>& size)
        : m_x1(topLeft.x), m_y1(topLeft.y), m_x2(topLeft.x + size.width() - 1), m_y2(topLeft.y + size.height() - 1)
    {
    }
    constexpr TRect(const TPoint<T>& topLeft, T width, T height)
        : m_x1(topLeft.x), m_y1(topLeft.y), m_x2(topLeft.x + width - 1), m_y2(topLeft.y + height - 1)
    {
    }
    // Converts the edges, not the extents, so the size can change: a left of 0.9 and a right of
    // 3.1 become 0 and 3, which is a width of 4.
    template<typename U>
    constexpr explicit TRect(const TRect<U>& other)
        : m_x1(T(other.left())), m_y1(T(other.top())), m_x2(T(other.right())), m_y2(T(other.bottom()))
    {
    }

    // Both extents must be exactly zero. A rect of width 0 and height 5 is empty but not null, so
    // the null checks in bind, intersects and combined let it through.
    constexpr bool isNull() const { return m_x2 == m_x1 - 1 && m_y2 == m_y1 - 1; }
    constexpr bool isEmpty() const { return m_x1 > m_x2 || m_y1 > m_y2; }
    constexpr bool isValid() const { return m_x1 <= m_x2 && m_y1 <= m_y2; }

    constexpr T left() const { return m_x1; }
    constexpr T top() const { return m_y1; }
    constexpr T right() const { return m_x2; }
    constexpr T bottom() const { return m_y2; }
    constexpr T x() const { return m_x1; }
    constexpr T y() const { return m_y1; }
    // Can be zero or negative, since the corners are used without reordering.
    constexpr T width() const { return m_x2 - m_x1 + 1; }
    constexpr T height() const { return m_y2 - m_y1 + 1; }
    // Integer rects truncate: edges 0 and 9 have their centre at 4, the left one of the two middle
    // columns.
    constexpr T horizontalCenter() const { return (m_x1 + m_x2) / 2; }
    constexpr T verticalCenter() const { return (m_y1 + m_y2) / 2; }
    constexpr TPoint<T> topLeft() const { return TPoint<T>(m_x1, m_y1); }
    constexpr TPoint<T> bottomRight() const { return TPoint<T>(m_x2, m_y2); }
    constexpr TPoint<T> topRight() const { return TPoint<T>(m_x2, m_y1); }
    constexpr TPoint<T> bottomLeft() const { return TPoint<T>(m_x1, m_y2); }
    constexpr TPoint<T> center() const { return TPoint<T>(horizontalCenter(), verticalCenter()); }
    constexpr TSize<T> size() const { return TSize<T>(width(), height()); }

    // Moves this edge alone, so the width changes; moveLeft is the form that keeps it.
    constexpr void setLeft(T pos) { m_x1 = pos; }
    constexpr void setTop(T pos) { m_y1 = pos; }
    constexpr void setRight(T pos) { m_x2 = pos; }
    constexpr void setBottom(T pos) { m_y2 = pos; }
    // The same as setLeft: the right edge stays, so this resizes the rect rather than moving it.
    constexpr void setX(T x) { m_x1 = x; }
    constexpr void setY(T y) { m_y1 = y; }
    constexpr void setTopLeft(const TPoint<T>& p)
    {
        m_x1 = p.x;
        m_y1 = p.y;
    }
    constexpr void setBottomRight(const TPoint<T>& p)
    {
        m_x2 = p.x;
        m_y2 = p.y;
    }
    constexpr void setTopRight(const TPoint<T>& p)
    {
        m_x2 = p.x;
        m_y1 = p.y;
    }
    constexpr void setBottomLeft(const TPoint<T>& p)
    {
        m_x1 = p.x;
        m_y2 = p.y;
    }
    // The left edge is the anchor and the right one follows from it, so set the left edge first
    // when changing both.
    constexpr void setWidth(T width) { m_x2 = m_x1 + width - 1; }
    constexpr void setHeight(T height) { m_y2 = m_y1 + height - 1; }
    constexpr void setSize(const TSize<T>& size)
    {
        setWidth(size.width());
        setHeight(size.height());
    }
    // The last two arguments are extents here but inclusive edges in setCoords: setRect(2, 3, 4,
    // 5) ends at (5, 7), setCoords(2, 3, 4, 5) at (4, 5).
    constexpr void setRect(T x, T y, T width, T height) { *this = TRect(x, y, width, height); }
    constexpr void setCoords(T left, T top, T right, T bottom)
    {
        m_x1 = left;
        m_y1 = top;
        m_x2 = right;
        m_y2 = bottom;
    }

    constexpr void translate(T x, T y)
    {
        m_x1 += x;
        m_y1 += y;
        m_x2 += x;
        m_y2 += y;
    }
    constexpr void translate(const TPoint<T>& p) { translate(p.x, p.y); }
    constexpr TRect translated(T x, T y) const
    {
        TRect r = *this;
        r.translate(x, y);
        return r;
    }
    constexpr TRect translated(const TPoint<T>& p) const { return translated(p.x, p.y); }

    // Grows each side outward by its amount; negative amounts shrink.
    constexpr void expand(T top, T right, T bottom, T left)
    {
        m_x1 -= left;
        m_y1 -= top;
        m_x2 += right;
        m_y2 += bottom;
    }
    constexpr void expand(T add) { expand(add, add, add, add); }
    constexpr TRect expanded(T top, T right, T bottom, T left) const
    {
        TRect r = *this;
        r.expand(top, right, bottom, left);
        return r;
    }
    constexpr TRect expanded(T add) const { return expanded(add, add, add, add); }

    // The move* operations keep the size.
    constexpr void moveTo(T x, T y)
    {
        // The far edges are shifted first because the shift is measured from the old near edges;
        // assigning m_x1 before this would make it zero and change the size.
        m_x2 += x - m_x1;
        m_y2 += y - m_y1;
        m_x1 = x;
        m_y1 = y;
    }
    constexpr void moveTo(const TPoint<T>& p) { moveTo(p.x, p.y); }
    constexpr void moveLeft(T pos)
    {
        m_x2 += pos - m_x1;
        m_x1 = pos;
    }
    constexpr void moveTop(T pos)
    {
        m_y2 += pos - m_y1;
        m_y1 = pos;
    }
    constexpr void moveRight(T pos)
    {
        // The opposite edge moves first here too, while m_x2 still holds the old position.
        m_x1 += pos - m_x2;
        m_x2 = pos;
    }
    constexpr void moveBottom(T pos)
    {
        m_y1 += pos - m_y2;
        m_y2 = pos;
    }
    constexpr void moveTopLeft(const TPoint<T>& p) { moveTo(p); }
    constexpr void moveBottomRight(const TPoint<T>& p)
    {
        // The two calls touch different axes, so their order does not matter.
        moveRight(p.x);
        moveBottom(p.y);
    }
    constexpr void moveTopRight(const TPoint<T>& p)
    {
        moveRight(p.x);
        moveTop(p.y);
    }
    constexpr void moveBottomLeft(const TPoint<T>& p)
    {
        moveLeft(p.x);
        moveBottom(p.y);
    }
    constexpr void moveHorizontalCenter(T x)
    {
        // One less than the width, the distance between the edges. With width 10 and x = 20, w is
        // 9 and the edges become 16 and 25, whose horizontalCenter is 20 again.
        const T w = m_x2 - m_x1;
        m_x1 = x - w / 2;
        m_x2 = m_x1 + w;
    }
    constexpr void moveVerticalCenter(T y)
    {
        const T h = m_y2 - m_y1;
        m_y1 = y - h / 2;
        m_y2 = m_y1 + h;
    }
    constexpr void moveCenter(const TPoint<T>& p)
    {
        moveHorizontalCenter(p.x);
        moveVerticalCenter(p.y);
    }

    // Edges count as inside. A zero extent contains nothing, because spans leaves its right edge
    // below its left one.
    constexpr bool contains(const TPoint<T>& p) const
    {
        T l, r, t, b;
        spans(l, r, t, b);
        return p.x >= l && p.x <= r && p.y >= t && p.y <= b;
    }
    // Two opposite corners are enough for axis-aligned rects, whichever way round the corners of r
    // are stored.
    constexpr bool contains(const TRect& r) const { return contains(r.topLeft()) && contains(r.bottomRight()); }

    constexpr bool intersects(const TRect& r) const
    {
        // A null rect overlaps nothing, although intersection with a null rect returns the other
        // operand.
        if (isNull() || r.isNull())
            return false;
        T l1, r1, t1, b1, l2, r2, t2, b2;
        spans(l1, r1, t1, b1);
        r.spans(l2, r2, t2, b2);
        // Edges are inclusive, so sharing a single column is enough: 0 to 4 meets 4 to 8, but not
        // 5 to 9.
        return l1 <= r2 && l2 <= r1 && t1 <= b2 && t2 <= b1;
    }

    // Disjoint rects give a rect that is not valid; callers test isValid.
    constexpr TRect intersection(const TRect& r) const { return combined(r, true); }
    // The smallest rect covering both; a null operand adds nothing.
    constexpr TRect united(const TRect& r) const { return combined(r, false); }

    // Moves this rect, keeping its size, inside r. The right and bottom
    // edges are fitted first, so a rect larger than r ends aligned with
    // r's top-left corner.
    constexpr void bind(const TRect& r)
    {
        if (isNull() || r.isNull())
            return;
        // With r spanning 0 to 9, a rect at 5 to 14 moves to 0 to 9 and is done. One at 0 to 19
        // first moves to -10 to 9, and the left-edge test below then brings it back to 0 to 19.
        if (r.m_x2 < m_x2)
            moveRight(r.m_x2);
        if (r.m_y2 < m_y2)
            moveBottom(r.m_y2);
        if (m_x1 < r.m_x1)
            moveLeft(r.m_x1);
        if (m_y1 < r.m_y1)
            moveTop(r.m_y1);
    }

    // Places this rect, keeping its size, inside the container by an
    // alignment value (bits: left 1, right 2, top 4, bottom 8, horizontal
    // centre 16, vertical centre 32); combinations outside the nine
    // placements leave it where it is.
    constexpr void alignIn(const TRect& container, int align)
    {
        enum { Left = 1, Right = 2, Top = 4, Bottom = 8, HCenter = 16, VCenter = 32 };
        // The container's centre less half of this rect's edge distance gives the new left edge: a
        // container of 0 to 99 and a width of 10 give 49 - 4 = 45. Both values are taken before
        // any move changes the corners.
        const T cx = (container.m_x1 + container.m_x2) / 2 - (m_x2 - m_x1) / 2;
        const T cy = (container.m_y1 + container.m_y2) / 2 - (m_y2 - m_y1) / 2;
        // The value must match a pair exactly. A single bit such as Left alone, or a pair with a
        // further bit added, falls to the default.
        switch (align) {
        case Top | Left:
            moveTopLeft(container.topLeft());
            break;
        case Top | Right:
            moveTopRight(container.topRight());
            break;
        case Bottom | Left:
            moveBottomLeft(container.bottomLeft());
            break;
        case Bottom | Right:
            moveBottomRight(container.bottomRight());
            break;
        case Top | HCenter:
            moveTo(cx, container.m_y1);
            break;
        case Bottom | HCenter:
            // moveTo would set the top edge; here the bottom one is fixed, so each axis is moved
            // by itself.
            moveLeft(cx);
            moveBottom(container.m_y2);
            break;
        case Left | VCenter:
            moveTo(container.m_x1, cy);
            break;
        case Right | VCenter:
            moveRight(container.m_x2);
            moveTop(cy);
            break;
        case HCenter | VCenter:
            moveTo(cx, cy);
            break;
        default:
            break;
        }
    }

    constexpr TRect operator&(const TRect& r) const { return intersection(r); }
    constexpr TRect operator|(const TRect& r) const { return united(r); }
    constexpr TRect& operator&=(const TRect& r) { return *this = intersection(r); }
    constexpr TRect& operator|=(const TRect& r) { return *this = united(r); }

    constexpr bool operator==(const TRect& other) const = default;

private:
    // The normalised edges of both rects, the inner ones or the outer ones.
    constexpr TRect combined(const TRect& r, bool inner) const
    {
        // A null operand returns the other rect as it is stored, for intersection as well as for
        // union, and without reordering its edges. This lets a default rect be the starting value
        // when rects are gathered with |=.
        if (isNull())
            return r;
        if (r.isNull())
            return *this;
        T l1, r1, t1, b1, l2, r2, t2, b2;
        spans(l1, r1, t1, b1);
        r.spans(l2, r2, t2, b2);
        // Comparing the test with inner switches between maximum and minimum. For 0 to 9 and 5 to
        // 14, inner takes the larger low edge and the smaller high edge, 5 to 9; outer takes 0 to
        // 14. Disjoint spans such as 0 to 4 and 10 to 14 give an inner 10 to 4, which isValid
        // rejects.
        const auto low = [inner](T a, T b) { return (a > b) == inner ? a : b; };
        const auto high = [inner](T a, T b) { return (a < b) == inner ? a : b; };
        TRect result;
        result.setCoords(low(l1, l2), low(t1, t2), high(r1, r2), high(b1, b2));
        return result;
    }

    // Hands back the edges in ascending order through its arguments and leaves the rect alone.
    // TRect(5, 0, -3, 1) stores x2 = 1 and comes out as 1 to 5.
    constexpr void spans(T& l, T& r, T& t, T& b) const
    {
        l = m_x1;
        r = m_x2;
        // The - 1 keeps a zero extent out of the swap; swapped, an empty rect would turn into one
        // that covers two columns.
        if (m_x2 < m_x1 - 1) {
            l = m_x2;
            r = m_x1;
        }
        t = m_y1;
        b = m_y2;
        if (m_y2 < m_y1 - 1) {
            t = m_y2;
            b = m_y1;
        }
    }

    T m_x1, m_y1, m_x2, m_y2;
};

using Rect = TRect<int>;
using RectF = TRect<float>;

namespace detail {
// Text carries extents while the rect holds corners; the conversion goes
// through 64 bits so that no text can make it overflow.
template<typename T> using rect_text_wide = std::conditional_t<std::is_integral_v<T>, std::int64_t, T>;
} // namespace detail

// Writes "x y width height", the order operator>> reads. The subtraction is done in the wide type
// because the extent of a rect between extreme ints does not fit an int.
template<typename T> std::ostream& operator<<(std::ostream& out, const TRect<T>& rect)
{
    using Wide = detail::rect_text_wide<T>;
    return out << rect.left() << " " << rect.top() << " " << Wide(rect.right()) - Wide(rect.left()) + 1 << " "
               << Wide(rect.bottom()) - Wide(rect.top()) + 1;
}

// Extents whose far corner would not fit the coordinate type fail the read.
template<typename T> std::istream& operator>>(std::istream& in, TRect<T>& rect)
{
    using Wide = detail::rect_text_wide<T>;
    // The locals start from the rect's present values because extraction from a stream that has
    // already failed leaves its targets untouched.
    T x = rect.left(), y = rect.top();
    T width = T(Wide(rect.right()) - Wide(x) + 1), height = T(Wide(rect.bottom()) - Wide(y) + 1);
    in >> x >> y >> width >> height;
    const Wide x2 = Wide(width) + Wide(x) - 1;
    const Wide y2 = Wide(height) + Wide(y) - 1;
    // Integer types only: for a floating type, numeric_limits::min is the smallest positive value,
    // not the lowest one, so this test would turn away negative corners.
    if constexpr (std::is_integral_v<T>) {
        constexpr Wide lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
        // At x = 2147483647 a width of 1 still fits an int, while 2 puts the far corner one past
        // the limit. The rect has not been written yet, so it keeps its old corners on this path.
        if (x2 < lo || x2 > hi || y2 < lo || y2 > hi) {
            in.setstate(std::ios::failbit);
            return in;
        }
    }
    rect.setCoords(x, y, T(x2), T(y2));
    return in;
}
