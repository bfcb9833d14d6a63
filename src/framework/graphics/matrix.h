#pragma once

#include <array>
#include <cmath>

// A 3x3 matrix of floats kept row by row. Points are row vectors (x, y, 1)
// multiplied from the left, so a translation lives in the third row. OpenGL
// gets the nine floats unchanged: reading them column by column it sees the
// transpose and multiplies column vectors, which maps points the same way.
class Matrix3
{
public:
    constexpr Matrix3() : m_values{1, 0, 0, 0, 1, 0, 0, 0, 1} {}
    constexpr Matrix3(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8)
        : m_values{m0, m1, m2, m3, m4, m5, m6, m7, m8}
    {
    }

    static constexpr Matrix3 identity() { return Matrix3(); }
    static constexpr Matrix3 scaling(float x, float y) { return Matrix3(x, 0, 0, 0, y, 0, 0, 0, 1); }
    static constexpr Matrix3 translation(float x, float y) { return Matrix3(1, 0, 0, 0, 1, 0, x, y, 1); }
    static Matrix3 rotation(float angle)
    {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        return Matrix3(c, s, 0, -s, c, 0, 0, 0, 1);
    }

    constexpr float operator[](int i) const { return m_values[i]; }
    constexpr float& operator[](int i) { return m_values[i]; }
    constexpr float operator()(int row, int column) const { return m_values[row * 3 + column]; }
    constexpr const float* data() const { return m_values.data(); }

    constexpr bool isIdentity() const { return *this == Matrix3(); }

    // The ordinary row-by-column product of the stored rows.
    constexpr Matrix3 operator*(const Matrix3& o) const
    {
        Matrix3 r(0, 0, 0, 0, 0, 0, 0, 0, 0);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m_values[i * 3 + j] = (*this)(i, 0) * o(0, j) + (*this)(i, 1) * o(1, j) + (*this)(i, 2) * o(2, j);
        return r;
    }
    constexpr Matrix3& operator*=(const Matrix3& o) { return *this = *this * o; }

    // Maps the point (x, y, 1); the third component is returned in w.
    constexpr void map(float x, float y, float& outX, float& outY, float* outW = nullptr) const
    {
        outX = x * m_values[0] + y * m_values[3] + m_values[6];
        outY = x * m_values[1] + y * m_values[4] + m_values[7];
        if (outW)
            *outW = x * m_values[2] + y * m_values[5] + m_values[8];
    }

    // Exact comparison of all nine floats: caches of OpenGL state must see
    // every change, however small.
    constexpr bool operator==(const Matrix3& o) const { return m_values == o.m_values; }

private:
    std::array<float, 9> m_values;
};
