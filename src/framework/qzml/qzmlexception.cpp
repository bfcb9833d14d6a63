/*
 * Builds the message text in two forms: for a node, whose source text goes in as it stands, and
 * for a document, where the line number is added separately beside the source.
 */
#include "qzmlexception.h"
#include "qzmldocument.h"

namespace {
std::string sourcePart(const std::string& source)
{
    return source.empty() ? std::string() : " in '" + source + "'";
}
} // namespace

QZMLException::QZMLException(const QZMLNode& node, const std::string& error)
    : stdext::exception("QZML error" + sourcePart(node.source()) + ": " + error)
{
}

QZMLException::QZMLException(const QZMLDocument* doc, const std::string& error, int line)
{
    m_what = "QZML error";
    if (doc && !doc->source().empty()) {
        m_what += sourcePart(doc->source());
        if (line >= 0)
            m_what += " at line " + std::to_string(line);
    }
    m_what += ": " + error;
}
