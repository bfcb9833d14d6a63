#pragma once

#include "qzmlnode.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// Builds a document from indentation-structured text, one node per line.
// The first error abandons the parse with a QZMLException naming the line.
class QZMLParser
{
public:
    QZMLParser(const QZMLDocumentPtr& doc, std::istream& in);
    QZMLParser(const QZMLParser&) = delete;
    QZMLParser& operator=(const QZMLParser&) = delete;

    void parse();

private:
    void getNextLine(std::string& line);
    // A line read too far, by the look-ahead of a block, goes back here.
    void ungetLine(std::string line);
    bool atEnd() const;
    int getLineDepth(const std::string& line, bool multilining = false);
    void parseLine(std::string line);
    void parseNode(const std::string& line);
    std::string readBlock(const std::string& marker);
    void addInlineList(const QZMLNodePtr& node, const std::string& value);
    [[noreturn]] void throwError(const std::string& error) const;

    int m_currentDepth = 0;
    int m_currentLine = 0;
    QZMLDocumentPtr m_doc;
    // The parents that receive nodes, from the document down to the current
    // one, last: walking up one level drops one, which is what a map from each
    // node to its parent would give. Their children stay in the batches until
    // the parser leaves them, or fails.
    std::vector<QZMLNode::ChildBatch> m_levels;
    QZMLNodePtr m_previousNode;
    std::istream& m_in;
    std::optional<std::string> m_pendingLine;
};
