/*
 * Turns indented text into nodes under the document, one line at a time. parse reads a line,
 * parseLine compares its depth with the current one and opens or closes levels, and parseNode
 * builds the node and adds it to the last level. Between lines m_levels holds one batch per depth
 * from 0 to m_currentDepth, so the two must change together. A block value pulls its own lines
 * from the stream and hands back the first one that is not its own.
 */
#include "qzmlparser.h"
#include "qzmldocument.h"

#include <framework/stdext/assert.h>
#include <framework/stdext/string.h>

#include <boost/tokenizer.hpp>

#include <istream>
#include <limits>

QZMLParser::QZMLParser(const QZMLDocumentPtr& doc, std::istream& in) : m_doc(doc), m_in(in)
{
    m_levels.emplace_back(doc);
}

void QZMLParser::parse()
{
    // One parser reads one text.
    VALIDATE(!m_levels.empty());
    if (!m_in.good())
        throw QZMLException(m_doc.get(), "cannot read from input stream");
    std::string line;
    while (!atEnd()) {
        getNextLine(line);
        parseLine(line);
    }
    // A stream that fails before its end would otherwise pass for a shorter document.
    if (m_in.bad())
        throwError("cannot read from input stream");
    // Ending the batches hands the children to their parents, so the document is filled before
    // parse returns; the empty list also marks the parser as used.
    m_levels.clear();
}

void QZMLParser::getNextLine(std::string& line)
{
    ++m_currentLine;
    if (m_pendingLine) {
        line = std::move(*m_pendingLine);
        m_pendingLine.reset();
        return;
    }
    line.clear();
    std::getline(m_in, line);
}

void QZMLParser::ungetLine(std::string line)
{
    m_pendingLine = std::move(line);
    // The line is counted again when it is reread, so error messages keep the right number.
    --m_currentLine;
}

// A stream that stops without reaching its end (a read error) ends the text
// too, so that no loop waits on it.
bool QZMLParser::atEnd() const
{
    return !m_pendingLine && !m_in.good();
}

// Two spaces make one level: 4 spaces give depth 2, and 3 are an error outside a block's content.
int QZMLParser::getLineDepth(const std::string& line, bool multilining)
{
    std::size_t spaces = line.find_first_not_of(' ');
    if (spaces == std::string::npos)
        spaces = line.size();
    const std::size_t depth = std::min<std::size_t>(spaces / 2, std::numeric_limits<int>::max());

    // Content lines of a block are not validated further.
    if (multilining && depth > static_cast<std::size_t>(m_currentDepth))
        return static_cast<int>(depth);
    if (spaces < line.size() && line[spaces] == '\t')
        throwError("indentation with tabs are not allowed");
    if (spaces % 2 != 0)
        throwError("must indent every 2 spaces");
    return static_cast<int>(depth);
}

void QZMLParser::parseLine(std::string line)
{
    const int depth = getLineDepth(line);

    stdext::trim(line);
    if (line.empty() || stdext::starts_with(line, "//"))
        return;

    if (depth == m_currentDepth + 1) {
        if (!m_previousNode)
            throwError("invalid indentation depth, are you indenting correctly?");
        if (depth > QZMLNode::MaxDepth)
            throwError("nodes nested deeper than " + std::to_string(int(QZMLNode::MaxDepth)) +
                       " levels are not supported");
        m_levels.emplace_back(m_previousNode);
    } else if (depth < m_currentDepth) {
        // Going from depth 3 to depth 1 drops two batches, which gives those parents their
        // children.
        for (int i = depth; i < m_currentDepth; ++i)
            m_levels.pop_back();
    } else if (depth != m_currentDepth) {
        throwError("invalid indentation depth, are you indenting correctly?");
    }

    m_currentDepth = depth;
    parseNode(line);
}

void QZMLParser::parseNode(const std::string& line)
{
    // Saved first, because readBlock moves m_currentLine on past the block.
    const int nodeLine = m_currentLine;
    const std::size_t colon = line.find(':');

    std::string tag;
    std::string value;
    if (line.front() == '-') {
        value = line.substr(1);
    } else if (colon != std::string::npos) {
        tag = line.substr(0, colon);
        value = line.substr(colon + 1);
    } else {
        tag = line;
    }
    stdext::trim(tag);
    stdext::trim(value);

    if (value == "|" || value == "|-" || value == "|+")
        value = readBlock(value);

    QZMLNodePtr node = QZMLNode::create(tag);
    // A tag with a colon is unique and replaces an earlier namesake; a bare tag is not, so several
    // bare ones can stand side by side.
    node->setUnique(colon != std::string::npos);
    node->setTag(tag);
    node->setSource(m_doc->source() + ":" + std::to_string(nodeLine));

    if (value == "~")
        node->setNull(true);
    else if (value.size() >= 2 && value.front() == '[' && value.back() == ']')
        addInlineList(node, value.substr(1, value.size() - 2));
    else
        node->setValue(value);

    // The node joins its level before its indented lines are read; apart from an inline list it
    // has no children yet, so a repeated unique tag replaces the earlier section rather than
    // merging with it.
    m_levels.back().add(node);
    m_previousNode = node;
}

std::string QZMLParser::readBlock(const std::string& marker)
{
    // At depth 1 the block's indent is 4 characters; the depth test below guarantees a line at
    // least that long, without which append would throw.
    const std::size_t indent = static_cast<std::size_t>(m_currentDepth + 1) * 2;
    std::string text;
    std::string line;
    while (true) {
        getNextLine(line);
        const bool ended = atEnd();
        if (getLineDepth(line, true) > m_currentDepth) {
            // Indentation beyond the block's own stays in the text.
            text.append(line, indent, std::string::npos);
            text += '\n';
        } else {
            std::string trimmed = line;
            stdext::trim(trimmed);
            // The first line that is not deeper belongs to the next node.
            if (!trimmed.empty()) {
                ungetLine(std::move(line));
                break;
            }
            text += '\n';
        }
        if (ended)
            break;
    }

    // For a block of one text line followed by one blank line, | keeps one line break, |- none and
    // |+ both.
    if (marker != "|+") {
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (marker == "|")
            text += '\n';
    }
    return text;
}

void QZMLParser::addInlineList(const QZMLNodePtr& node, const std::string& value)
{
    typedef boost::tokenizer<boost::escaped_list_separator<char>> Tokenizer;
    try {
        for (std::string item : Tokenizer(value)) {
            stdext::trim(item);
            node->writeIn(item);
        }
    } catch (const boost::escaped_list_error& e) {
        // A bad descriptor must not end the program: it is a parse error like any other.
        throwError(e.what());
    }
}

void QZMLParser::throwError(const std::string& error) const
{
    throw QZMLException(m_doc.get(), error, m_currentLine);
}
