#pragma once

#include "qzmlnode.h"

#include <iosfwd>
#include <string>

// The root of a parsed file. Its source is the file name, which parse errors
// and the sources of its nodes carry.
class QZMLDocument : public QZMLNode
{
public:
    // An empty document tagged "doc".
    static QZMLDocumentPtr create();
    // Reads the whole file through the resource manager (deciphered) and
    // parses it; read errors reach the caller as the reader throws them.
    static QZMLDocumentPtr parse(const std::string& fileName);
    // The document of the text; its tag is empty and its source the given name.
    static QZMLDocumentPtr parse(std::istream& in, const std::string& source);

    // The children only, from depth 0, and a final line feed.
    std::string emit() override;
    // Takes the name as its source and writes itself there (enciphered).
    bool save(const std::string& fileName);

private:
    QZMLDocument() = default;
};
