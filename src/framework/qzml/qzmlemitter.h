#pragma once

#include "declarations.h"

#include <string>

// Turns a tree back into text. Values are written unquoted and decoded, so
// a value whose text the parser reads as a special form ("~", a block
// marker, a bracketed list) or that begins or ends with white space does not
// come back unchanged.
class QZMLEmitter
{
public:
    // Depth -1 emits only the children, from depth 0.
    static std::string emitNode(const QZMLNode& node, int depth);

private:
    static void emitNode(const QZMLNode& node, int depth, std::string& out);
    static void emitValue(const std::string& text, int depth, std::string& out);
};
