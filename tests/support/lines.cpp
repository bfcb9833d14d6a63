/*
 * Splits at '\n' with getline; a final newline adds no empty last line.
 */
#include "lines.h"

#include <sstream>

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}
