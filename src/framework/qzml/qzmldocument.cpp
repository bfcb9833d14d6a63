#include "qzmldocument.h"
#include "qzmlemitter.h"
#include "qzmlparser.h"

#include <framework/core/resourcemanager.h>

#include <sstream>

QZMLDocumentPtr QZMLDocument::create()
{
    QZMLDocumentPtr doc(new QZMLDocument);
    doc->setTag("doc");
    return doc;
}

QZMLDocumentPtr QZMLDocument::parse(const std::string& fileName)
{
    const std::string source = g_resources.resolvePath(fileName);
    std::istringstream in(g_resources.readCipheredFileContents(fileName));
    return parse(in, source);
}

QZMLDocumentPtr QZMLDocument::parse(std::istream& in, const std::string& source)
{
    QZMLDocumentPtr doc(new QZMLDocument);
    doc->setSource(source);
    QZMLParser parser(doc, in);
    parser.parse();
    return doc;
}

std::string QZMLDocument::emit()
{
    return QZMLEmitter::emitNode(*this, -1) + "\n";
}

bool QZMLDocument::save(const std::string& fileName)
{
    setSource(fileName);
    return g_resources.writeCipheredFileContents(fileName, emit());
}
