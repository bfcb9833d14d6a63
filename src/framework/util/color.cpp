#include "color.h"

#include <framework/stdext/string.h>

#include <istream>
#include <locale>
#include <ostream>
#include <string>

namespace {

struct NamedColor
{
    std::string_view name;
    const Color* color;
};

const NamedColor namedColors[] = {
    {"alpha", &Color::alpha},           {"black", &Color::black},
    {"white", &Color::white},           {"red", &Color::red},
    {"darkRed", &Color::darkRed},       {"green", &Color::green},
    {"darkGreen", &Color::darkGreen},   {"blue", &Color::blue},
    {"darkBlue", &Color::darkBlue},     {"pink", &Color::pink},
    {"darkPink", &Color::darkPink},     {"yellow", &Color::yellow},
    {"darkYellow", &Color::darkYellow}, {"teal", &Color::teal},
    {"darkTeal", &Color::darkTeal},     {"gray", &Color::gray},
    {"darkGray", &Color::darkGray},     {"lightGray", &Color::lightGray},
    {"orange", &Color::orange},         {"ogl1sepia", &Color::ogl1sepia},
};

float hexChannel(const std::string& word, std::size_t pos)
{
    return float(stdext::hex_to_dec(word.substr(pos, 2)) & 0xFF) / 255.0f;
}

void rewind(std::istream& in, std::istream::pos_type start)
{
    in.clear(in.rdstate() & std::ios::badbit);
    in.seekg(start);
}

} // namespace

Color Color::from8bit(int index)
{
    if (index < 1 || index > 215)
        return Color(0, 0, 0, 0xFF);
    return Color(index / 36 % 6 * 51, index / 6 % 6 * 51, index % 6 * 51, 0xFF);
}

uint8 Color::to8bit() const
{
    return uint8(r() / 51 * 36 + g() / 51 * 6 + b() / 51);
}

const Color* Color::byName(std::string_view name)
{
    for (const NamedColor& entry : namedColors) {
        if (entry.name == name)
            return entry.color;
    }
    return nullptr;
}

std::ostream& operator<<(std::ostream& out, const Color& color)
{
    static const char digits[] = "0123456789abcdef";
    const uint8 channels[] = {color.r(), color.g(), color.b(), color.a()};
    char text[10];
    text[0] = '#';
    for (int i = 0; i < 4; ++i) {
        text[1 + 2 * i] = digits[channels[i] >> 4];
        text[2 + 2 * i] = digits[channels[i] & 0xF];
    }
    text[9] = '\0';
    out << text;
    out.setf(std::ios::dec, std::ios::basefield);
    out.fill(' ');
    return out;
}

std::istream& operator>>(std::istream& in, Color& color)
{
    in >> std::ws;
    const std::istream::pos_type start = in.tellg();
    char c = 0;
    if (!in.get(c))
        return in;

    std::string word;
    if (c == '#') {
        // The digits must follow the hash sign directly.
        const std::istream::int_type next = in.peek();
        if (next != std::istream::traits_type::eof() &&
            !std::isspace(std::istream::traits_type::to_char_type(next), in.getloc()))
            in >> word;
        if (word.size() == 6 || word.size() == 8) {
            color = Color(hexChannel(word, 0), hexChannel(word, 2), hexChannel(word, 4),
                          word.size() == 8 ? hexChannel(word, 6) : 1.0f);
        } else {
            rewind(in, start);
        }
        return in;
    }

    in.unget();
    in >> word;
    if (const Color* named = Color::byName(word))
        color = *named;
    else
        rewind(in, start);
    return in;
}
