#pragma once

#include <string>

// Bytes as lower-case hex digits, two per byte, and back (a trailing odd
// digit is ignored).
std::string hexOf(const std::string& bytes);
std::string unhex(const std::string& hex);
