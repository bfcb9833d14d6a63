#include "crypt.h"

#include <framework/stdext/logsink.h>

#include <array>

Crypt g_crypt;

namespace {
constexpr char s_base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int NotBase64 = -1;

constexpr std::array<int, 256> base64Values()
{
    std::array<int, 256> values{};
    for (int& v : values)
        v = NotBase64;
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(s_base64Alphabet[i])] = i;
    return values;
}
constexpr std::array<int, 256> s_base64Values = base64Values();
} // namespace

std::string Crypt::base64Encode(const std::string& decoded)
{
    std::string encoded;
    encoded.reserve((decoded.size() + 2) / 3 * 4);
    const std::size_t size = decoded.size();
    std::size_t i = 0;
    auto byte = [&decoded](std::size_t at) { return static_cast<unsigned char>(decoded[at]); };
    for (; i + 3 <= size; i += 3) {
        const unsigned group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        encoded += s_base64Alphabet[group >> 18 & 63];
        encoded += s_base64Alphabet[group >> 12 & 63];
        encoded += s_base64Alphabet[group >> 6 & 63];
        encoded += s_base64Alphabet[group & 63];
    }
    if (const std::size_t rest = size - i; rest > 0) {
        const unsigned group = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0u);
        encoded += s_base64Alphabet[group >> 18 & 63];
        encoded += s_base64Alphabet[group >> 12 & 63];
        encoded += rest == 2 ? s_base64Alphabet[group >> 6 & 63] : '=';
        encoded += '=';
    }
    return encoded;
}

std::string Crypt::base64Decode(const std::string& encoded)
{
    const std::size_t size = encoded.size();
    if (size % 4 != 0) {
        stdext::log_line(Fw::LogError, "Invalid base64 length!");
        return {};
    }

    std::string decoded;
    decoded.reserve(size / 4 * 3);
    // Reported once per text: a long run of foreign characters (the text may
    // come from a file or a server) must not flood the log line by line.
    bool reportedCharacter = false;
    for (std::size_t i = 0; i < size; i += 4) {
        unsigned group = 0;
        std::size_t bytes = 3;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t at = i + k;
            const char c = encoded[at];
            if (c == '=') {
                if (at == size - 1) {
                    bytes = 2;
                } else if (at == size - 2) {
                    bytes = 1;
                } else {
                    stdext::log_line(Fw::LogError, "Invalid padding in base64!");
                    return {};
                }
                group <<= 6 * (4 - k);
                break;
            }
            int value = s_base64Values[static_cast<unsigned char>(c)];
            if (value == NotBase64) {
                if (!reportedCharacter) {
                    stdext::log_line(Fw::LogError, "Invalid character in base64!");
                    reportedCharacter = true;
                }
                value = 0;
            }
            group = group << 6 | static_cast<unsigned>(value);
        }
        decoded += static_cast<char>(group >> 16 & 0xFF);
        if (bytes >= 2)
            decoded += static_cast<char>(group >> 8 & 0xFF);
        if (bytes == 3)
            decoded += static_cast<char>(group & 0xFF);
        if (bytes < 3)
            break;
    }
    return decoded;
}
