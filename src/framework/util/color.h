#pragma once

#include <framework/stdext/types.h>

#include <iosfwd>
#include <string_view>

// RGBA with float channels from 0 to 1. Equality looks at the 8-bit values
// only, because that is all the display and the texts can tell apart.
class Color
{
public:
    constexpr Color() : m_r(1.0f), m_g(1.0f), m_b(1.0f), m_a(1.0f) {}
    constexpr Color(float r, float g, float b, float a = 1.0f) : m_r(r), m_g(g), m_b(b), m_a(a) {}
    // 8-bit channel values; only their low 8 bits count.
    constexpr Color(int r, int g, int b, int a = 0xFF)
        : m_r(float(r & 0xFF) / 255.0f), m_g(float(g & 0xFF) / 255.0f), m_b(float(b & 0xFF) / 255.0f),
          m_a(float(a & 0xFF) / 255.0f)
    {
    }
    constexpr Color(const Color& color, float alpha) : m_r(color.m_r), m_g(color.m_g), m_b(color.m_b), m_a(alpha) {}

    // The 8-bit value of a channel: times 255, truncated toward zero,
    // modulo 256. Out-of-range and NaN floats are defined too, since script
    // and file values reach here unchecked.
    static constexpr uint8 to8(float v)
    {
        const float scaled = v * 255.0f;
        // Every float beyond the int range is a multiple of 256, and so
        // is 0 modulo 256; NaN fails both tests.
        if (scaled > -2147483648.0f && scaled < 2147483648.0f)
            return uint8(int32(scaled));
        return 0;
    }

    constexpr uint8 r() const { return to8(m_r); }
    constexpr uint8 g() const { return to8(m_g); }
    constexpr uint8 b() const { return to8(m_b); }
    constexpr uint8 a() const { return to8(m_a); }
    constexpr float rF() const { return m_r; }
    constexpr float gF() const { return m_g; }
    constexpr float bF() const { return m_b; }
    constexpr float aF() const { return m_a; }
    // Red in the lowest byte, alpha in the highest: the byte order of an
    // RGBA pixel in little-endian memory.
    constexpr uint32 rgba() const { return uint32(r()) | uint32(g()) << 8 | uint32(b()) << 16 | uint32(a()) << 24; }

    constexpr void setRed(int r) { m_r = float(r & 0xFF) / 255.0f; }
    constexpr void setGreen(int g) { m_g = float(g & 0xFF) / 255.0f; }
    constexpr void setBlue(int b) { m_b = float(b & 0xFF) / 255.0f; }
    constexpr void setAlpha(int a) { m_a = float(a & 0xFF) / 255.0f; }
    constexpr void setRed(float r) { m_r = r; }
    constexpr void setGreen(float g) { m_g = g; }
    constexpr void setBlue(float b) { m_b = b; }
    constexpr void setAlpha(float a) { m_a = a; }

    // The 6 x 6 x 6 colour cube: indices 1 to 215 are cube colours, every
    // other index is opaque black.
    static Color from8bit(int index);
    uint8 to8bit() const;

    constexpr bool operator==(const Color& other) const
    {
        return r() == other.r() && g() == other.g() && b() == other.b() && a() == other.a();
    }
    constexpr bool operator!=(const Color& other) const { return !(*this == other); }

    // The named colour of a name, exact and case-sensitive; nullptr when
    // there is none.
    static const Color* byName(std::string_view name);

    static const Color alpha;
    static const Color black;
    static const Color white;
    static const Color red;
    static const Color darkRed;
    static const Color green;
    static const Color darkGreen;
    static const Color blue;
    static const Color darkBlue;
    static const Color pink;
    static const Color darkPink;
    static const Color yellow;
    static const Color darkYellow;
    static const Color teal;
    static const Color darkTeal;
    static const Color gray;
    static const Color darkGray;
    static const Color lightGray;
    static const Color orange;
    static const Color ogl1sepia;

private:
    float m_r, m_g, m_b, m_a;
};

// Constant-initialised, so other globals may use them during start-up.
inline constexpr Color Color::alpha{0x00, 0x00, 0x00, 0x00};
inline constexpr Color Color::black{0x00, 0x00, 0x00, 0xFF};
inline constexpr Color Color::white{0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr Color Color::red{0xFF, 0x00, 0x00, 0xFF};
inline constexpr Color Color::darkRed{0x80, 0x00, 0x00, 0xFF};
inline constexpr Color Color::green{0x00, 0xFF, 0x00, 0xFF};
inline constexpr Color Color::darkGreen{0x00, 0x80, 0x00, 0xFF};
inline constexpr Color Color::blue{0x00, 0x00, 0xFF, 0xFF};
inline constexpr Color Color::darkBlue{0x00, 0x00, 0x80, 0xFF};
inline constexpr Color Color::pink{0xFF, 0x00, 0xFF, 0xFF};
inline constexpr Color Color::darkPink{0x80, 0x00, 0x80, 0xFF};
inline constexpr Color Color::yellow{0xFF, 0xFF, 0x00, 0xFF};
inline constexpr Color Color::darkYellow{0x80, 0x80, 0x00, 0xFF};
inline constexpr Color Color::teal{0x00, 0xFF, 0xFF, 0xFF};
inline constexpr Color Color::darkTeal{0x00, 0x80, 0x80, 0xFF};
inline constexpr Color Color::gray{0xA0, 0xA0, 0xA0, 0xFF};
inline constexpr Color Color::darkGray{0x80, 0x80, 0x80, 0xFF};
inline constexpr Color Color::lightGray{0xC0, 0xC0, 0xC0, 0xFF};
inline constexpr Color Color::orange{0xFF, 0x8C, 0x00, 0xFF};
inline constexpr Color Color::ogl1sepia{59.0f / 255.0f, 30.0f / 255.0f, 19.0f / 255.0f, 0.8f};

// "#rrggbbaa" in lower-case hex.
std::ostream& operator<<(std::ostream& out, const Color& color);

// "#rrggbb", "#rrggbbaa" or a colour name. Text that is none of these moves
// the stream back to where the colour began and leaves the colour as it was.
std::istream& operator>>(std::istream& in, Color& color);
