#pragma once

#include <string>

// The program's cryptographic and encoding helpers.
class Crypt
{
public:
    // Standard base64 with "=" padding; an empty input gives an empty text.
    std::string base64Encode(const std::string& decoded);
    // Malformed text is reported through the log: a length that is not a
    // multiple of 4 or misplaced padding gives empty, characters outside the
    // alphabet count as 0.
    std::string base64Decode(const std::string& encoded);
};

extern Crypt g_crypt;
