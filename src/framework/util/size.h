#pragma once

#include "point.h"

#include <cstdint>
#include <type_traits>

// A default size is (-1, -1), the invalid size, so "never set" stays
// distinguishable from a real zero extent.
template<typename T> class TSize
{
public:
    constexpr TSize() : m_width(-1), m_height(-1) {}
    constexpr TSize(T width, T height) : m_width(width), m_height(height) {}
    template<typename U>
    constexpr explicit TSize(const TSize<U>& other) : m_width(T(other.width())), m_height(T(other.height()))
    {
    }

    constexpr T width() const { return m_width; }
    constexpr T height() const { return m_height; }
    constexpr void setWidth(T width) { m_width = width; }
    constexpr void setHeight(T height) { m_height = height; }
    constexpr void resize(T width, T height)
    {
        m_width = width;
        m_height = height;
    }

    constexpr bool isNull() const { return m_width == 0 && m_height == 0; }
    constexpr bool isEmpty() const { return m_width < 1 || m_height < 1; }
    constexpr bool isValid() const { return m_width >= 0 && m_height >= 0; }
    constexpr T area() const { return m_width * m_height; }
    constexpr float ratio() const { return float(m_width) / float(m_height); }
    constexpr TPoint<T> toPoint() const { return TPoint<T>(m_width, m_height); }

    constexpr TSize expandedTo(const TSize& other) const
    {
        return TSize(m_width > other.m_width ? m_width : other.m_width,
                     m_height > other.m_height ? m_height : other.m_height);
    }
    constexpr TSize boundedTo(const TSize& other) const
    {
        return TSize(m_width < other.m_width ? m_width : other.m_width,
                     m_height < other.m_height ? m_height : other.m_height);
    }

    // Fits this size into s keeping its aspect ratio; a size without area
    // takes s as it is.
    constexpr void scale(const TSize& s)
    {
        if (m_width == 0 || m_height == 0) {
            *this = s;
            return;
        }
        // Integer products of two map-sized extents overflow int.
        using Wide = std::conditional_t<std::is_integral_v<T>, std::int64_t, T>;
        const Wide rw = Wide(m_width) * Wide(s.m_height) / Wide(m_height);
        if (rw <= Wide(s.m_width))
            *this = TSize(T(rw), s.m_height);
        else
            *this = TSize(s.m_width, T(Wide(m_height) * Wide(s.m_width) / Wide(m_width)));
    }

    constexpr TSize operator-() const { return TSize(-m_width, -m_height); }
    constexpr TSize operator+(const TSize& other) const
    {
        return TSize(m_width + other.m_width, m_height + other.m_height);
    }
    constexpr TSize operator-(const TSize& other) const
    {
        return TSize(m_width - other.m_width, m_height - other.m_height);
    }
    constexpr TSize operator*(const TSize& other) const
    {
        return TSize(m_width * other.m_width, m_height * other.m_height);
    }
    constexpr TSize operator/(const TSize& other) const
    {
        return TSize(m_width / other.m_width, m_height / other.m_height);
    }
    constexpr TSize operator*(T v) const { return TSize(m_width * v, m_height * v); }
    constexpr TSize operator/(T v) const { return TSize(m_width / v, m_height / v); }

    constexpr TSize& operator+=(const TSize& other) { return *this = *this + other; }
    constexpr TSize& operator-=(const TSize& other) { return *this = *this - other; }
    constexpr TSize& operator*=(T v) { return *this = *this * v; }
    constexpr TSize& operator/=(T v) { return *this = *this / v; }

    constexpr bool operator==(const TSize& other) const = default;

private:
    T m_width, m_height;
};

using Size = TSize<int>;
using SizeF = TSize<float>;

template<typename T> std::ostream& operator<<(std::ostream& out, const TSize<T>& size)
{
    return out << size.width() << " " << size.height();
}

template<typename T> std::istream& operator>>(std::istream& in, TSize<T>& size)
{
    T width = size.width(), height = size.height();
    in >> width >> height;
    size.resize(width, height);
    return in;
}
