#pragma once

// What the map tools' XML files (houses, spawns, creature descriptions)
// share: attribute values read leniently, as the server's tools write them,
// and documents written to the operating system's files.

#include <framework/stdext/types.h>

#include <string>

class TiXmlDocument;
class TiXmlElement;

namespace xmlfiles {

// The attribute's text, empty when missing.
std::string text(const TiXmlElement& element, const char* name);
// The number the text starts with (optional blanks, a sign for int); 0 when
// missing or not a number. Out-of-range numbers read 0 as well.
int integer(const TiXmlElement& element, const char* name);
uint32 unsignedInteger(const TiXmlElement& element, const char* name);

// A document with the declaration version "1.0", encoding "UTF-8".
void declare(TiXmlDocument& doc);
// Writes the document as text, without a byte-order mark, to the path as the
// operating system sees it; on failure, the reason.
bool saveDocument(TiXmlDocument& doc, const std::string& path, std::string& error);

} // namespace xmlfiles
