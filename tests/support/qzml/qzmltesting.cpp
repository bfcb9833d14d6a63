/*
 * Parses test text into a document and prints trees on one line by mutual recursion: describe
 * writes a node and hands its children to describeChildren, which calls describe on each and joins
 * the results.
 */
#include "support/qzml/qzmltesting.h"

#include <sstream>

QZMLDocumentPtr parseText(const std::string& text, const std::string& source)
{
    std::istringstream in(text);
    return QZMLDocument::parse(in, source);
}

namespace {
// Keeps a multi-line value on one line; other characters, quotes and backslashes included, pass
// unchanged.
std::string visible(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}
} // namespace

std::string describeChildren(const QZMLNodePtr& node)
{
    std::string out;
    for (const QZMLNodePtr& child : node->allChildren()) {
        if (!out.empty())
            out += ", ";
        out += describe(child);
    }
    return out;
}

std::string describe(const QZMLNodePtr& node)
{
    // A unique null node tagged a, without value or children, gives "a:~".
    std::string out = node->tag().empty() ? "-" : node->tag();
    if (node->isUnique())
        out += ":";
    if (node->isNull())
        out += "~";
    if (!node->rawValue().empty())
        out += "='" + visible(node->rawValue()) + "'";
    if (!node->allChildren().empty())
        out += "{" + describeChildren(node) + "}";
    return out;
}
