#pragma once

#include <framework/qzml/qzml.h>

#include <string>

// The document of a text, parsed as if read from "test.kcx".
QZMLDocumentPtr parseText(const std::string& text, const std::string& source = "test.kcx");

// A tree in one line, for tables of expected results: each node is its tag
// ("-" for a list item), ":" when unique, "~" when null, ='value' when it has a raw value (line
// feeds, returns and tabs shown as \n, \r and \t), then its children in braces. A
// document shows only its children, separated by ", ".
std::string describe(const QZMLNodePtr& node);
std::string describeChildren(const QZMLNodePtr& node);

// The message of the QZMLException the body throws; empty when it throws none.
template<typename Body> std::string qzmlErrorOf(Body body)
{
    try {
        body();
    } catch (const QZMLException& e) {
        return e.what();
    }
    return "";
}
