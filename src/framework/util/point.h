/*
 * A two-component value type, used for both positions and offsets, whose arithmetic returns new
 * points and whose stream operators write and read the components as "x y".
 */
#pragma once

#include <cmath>
#include <istream>
#include <ostream>

template<typename T> class TPoint
{
public:
    constexpr TPoint() : x(0), y(0) {}
    constexpr TPoint(T x, T y) : x(x), y(y) {}
    /* Explicit because the cast can lose data: PointF(2.7, -2.7) becomes Point(2, -2). */
    template<typename U> constexpr explicit TPoint(const TPoint<U>& other) : x(T(other.x)), y(T(other.y)) {}

    constexpr bool isNull() const { return x == 0 && y == 0; }
    /* The components become float before they are squared, so large int coordinates cannot
       overflow the products. */
    float length() const { return std::sqrt(float(x) * float(x) + float(y) * float(y)); }
    /* The sum of the absolute components: (-3, 4) gives 7. */
    constexpr T manhattanLength() const { return (x < 0 ? -x : x) + (y < 0 ? -y : y); }
    float distanceFrom(const TPoint& other) const { return (*this - other).length(); }

    constexpr TPoint operator-() const { return TPoint(-x, -y); }
    constexpr TPoint operator+(const TPoint& other) const { return TPoint(x + other.x, y + other.y); }
    constexpr TPoint operator-(const TPoint& other) const { return TPoint(x - other.x, y - other.y); }
    /* Component by component, not a dot product: (2, 3) * (4, 5) is (8, 15). */
    constexpr TPoint operator*(const TPoint& other) const { return TPoint(x * other.x, y * other.y); }
    constexpr TPoint operator/(const TPoint& other) const { return TPoint(x / other.x, y / other.y); }
    constexpr TPoint operator+(T v) const { return TPoint(x + v, y + v); }
    constexpr TPoint operator-(T v) const { return TPoint(x - v, y - v); }
    /* The factor is converted to T first, so a Point times 1.5 is multiplied by 1. */
    constexpr TPoint operator*(T v) const { return TPoint(x * v, y * v); }
    /* Integer points truncate toward zero, (-7, 7) / 2 being (-3, 3), and need a non-zero divisor. */
    constexpr TPoint operator/(T v) const { return TPoint(x / v, y / v); }

    constexpr TPoint& operator+=(const TPoint& other) { return *this = *this + other; }
    constexpr TPoint& operator-=(const TPoint& other) { return *this = *this - other; }
    constexpr TPoint& operator*=(const TPoint& other) { return *this = *this * other; }
    constexpr TPoint& operator/=(const TPoint& other) { return *this = *this / other; }
    constexpr TPoint& operator+=(T v) { return *this = *this + v; }
    constexpr TPoint& operator-=(T v) { return *this = *this - v; }
    constexpr TPoint& operator*=(T v) { return *this = *this * v; }
    constexpr TPoint& operator/=(T v) { return *this = *this / v; }

    constexpr bool operator==(const TPoint& other) const = default;

    T x, y;
};

using Point = TPoint<int>;
using PointF = TPoint<float>;

template<typename T> std::ostream& operator<<(std::ostream& out, const TPoint<T>& point)
{
    return out << point.x << " " << point.y;
}

/* Components are stored as they are read, so a failure on y leaves the new x in place. */
template<typename T> std::istream& operator>>(std::istream& in, TPoint<T>& point)
{
    return in >> point.x >> point.y;
}
