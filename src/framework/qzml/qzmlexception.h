#pragma once

#include "declarations.h"

#include <framework/stdext/exception.h>

#include <string>

// Every failure of the description language: lookups and value conversions
// on nodes, and parse errors, which carry the document's file and line.
class QZMLException : public stdext::exception
{
public:
    // "QZML error in '<source>': <error>"; a parsed node's source is its file and line.
    QZMLException(const QZMLNode& node, const std::string& error);
    // "QZML error in '<source>' at line <n>: <error>"; the line is shown only
    // together with a source, and only when it is 0 or more.
    QZMLException(const QZMLDocument* doc, const std::string& error, int line = -1);
};
