#include "qzmlemitter.h"
#include "qzmlnode.h"

std::string QZMLEmitter::emitNode(const QZMLNode& node, int depth)
{
    std::string out;
    emitNode(node, depth, out);
    return out;
}

// One buffer for the whole subtree: building each level's text apart and
// pasting it into its parent's would copy deep subtrees once per level.
void QZMLEmitter::emitNode(const QZMLNode& node, int depth, std::string& out)
{
    if (depth >= 0) {
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
        if (!node.tag().empty()) {
            out += node.tag();
            if (!node.rawValue().empty() || node.isUnique() || node.isNull())
                out += ':';
        } else {
            out += '-';
        }
        if (node.isNull()) {
            out += " ~";
        } else if (!node.rawValue().empty()) {
            out += ' ';
            emitValue(node.value<std::string>(), depth, out);
        }
    }
    bool first = true;
    for (const QZMLNodePtr& child : node.allChildren()) {
        if (!(depth == -1 && first))
            out += '\n';
        first = false;
        emitNode(*child, depth + 1, out);
    }
}

void QZMLEmitter::emitValue(const std::string& text, int depth, std::string& out)
{
    if (text.find('\n') == std::string::npos) {
        out += text;
        return;
    }
    const bool endsWithOne = text.back() == '\n';
    const bool endsWithTwo = endsWithOne && text.size() >= 2 && text[text.size() - 2] == '\n';
    out += endsWithTwo ? "|+" : endsWithOne ? "|" : "|-";

    // The line feed that ends the text starts no further line.
    const std::size_t end = endsWithOne ? text.size() - 1 : text.size();
    const std::size_t indent = static_cast<std::size_t>(depth + 1) * 2;
    std::size_t pos = 0;
    while (true) {
        const std::size_t lf = text.find('\n', pos);
        const std::size_t lineEnd = lf == std::string::npos || lf > end ? end : lf;
        out += '\n';
        out.append(indent, ' ');
        out.append(text, pos, lineEnd - pos);
        if (lineEnd >= end)
            break;
        pos = lineEnd + 1;
    }
}
