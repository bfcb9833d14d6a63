#include <framework/core/buildsettings.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

// The token comes from the build's key-material file, byte for byte; material
// written before the token existed gives zeros.
TEST(BuildSettings, LoginClientTokenIsTheKeyMaterialsToken)
{
    std::ifstream in(KESTRUNE_KEY_MATERIAL_FILE);
    ASSERT_TRUE(in) << KESTRUNE_KEY_MATERIAL_FILE;
    std::string expected(LoginClientTokenBytes * 2, '0');
    const std::regex line(R"(^\s*loginToken\s*=\s*([0-9a-fA-F]{96})\s*$)");
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_match(text, m, line))
            expected = m[1];
    }
    std::string actual;
    for (uint8 byte : buildLoginClientToken()) {
        char hex[3];
        std::snprintf(hex, sizeof(hex), "%02x", byte);
        actual += hex;
    }
    for (char& c : expected)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(actual, expected);
}
