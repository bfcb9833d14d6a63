/*
 * Reads XML attributes leniently, falling back to empty text or 0 instead of reporting errors, and
 * starts and saves documents.
 */
#include "xmlfiles.h"

#include <tinyxml.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace xmlfiles {

namespace {

template<typename T> T number(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    if (!value)
        return 0;
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped first.
    while (*value == ' ' || *value == '\t')
        ++value;
    if (*value == '+')
        ++value;
    T result = 0;
    const auto [end, error] = std::from_chars(value, value + std::strlen(value), result);
    // Trailing text is ignored: "12abc" gives 12, while "-5" read as uint32 fails and gives 0.
    return error == std::errc() ? result : 0;
}

} // namespace

std::string text(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value ? value : "";
}

int integer(const TiXmlElement& element, const char* name)
{
    return number<int>(element, name);
}

uint32 unsignedInteger(const TiXmlElement& element, const char* name)
{
    return number<uint32>(element, name);
}

void declare(TiXmlDocument& doc)
{
    // Appends the node, which the document then owns, so call this before adding the root element.
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
}

bool saveDocument(TiXmlDocument& doc, const std::string& path, std::string& error)
{
    // Cleared so that a stale errno from an earlier call is not reported as the reason.
    errno = 0;
    if (doc.SaveFile(path.c_str()))
        return true;
    // The parser's error text names faults of parsing; a file that cannot be
    // opened leaves it empty.
    error = doc.Error() ? doc.ErrorDesc() : (errno ? std::strerror(errno) : "write failed");
    return false;
}

} // namespace xmlfiles
