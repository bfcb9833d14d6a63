// Feeds arbitrary text to the description-language parser. Bad text must end
// in a QZMLException and nothing else; text that parses must emit a text that
// parses again to the same tree, except where the format cannot say it (the
// emitter writes values unquoted, so special forms and surrounding blanks are
// read differently, and a block value leaves no room for children).
#include "fuzzcheck.h"

#include <framework/qzml/qzml.h>
#include <framework/stdext/string.h>
#include <framework/util/color.h>
#include <framework/util/rect.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// Decoded value texts that do not come back as they are from an unquoted line.
bool readsDifferently(const std::string& text)
{
    if (text == "~" || text == "|" || text == "|-" || text == "|+")
        return true;
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        return true;
    if (text.find('\n') == std::string::npos) {
        std::string trimmed = text;
        stdext::trim(trimmed);
        return trimmed != text;
    }
    return false;
}

void compare(const QZMLNode& original, const QZMLNode& again)
{
    check(original.tag() == again.tag(), "original.tag() == again.tag()");
    // A value of "~" comes back as a null node, "[...]" as a list: nothing
    // further of this node can be compared.
    if (!original.isNull() && readsDifferently(original.value<std::string>()))
        return;
    check(original.isNull() == again.isNull(), "original.isNull() == again.isNull()");
    // List items lose or gain their unique mark with the colons of their text.
    if (!original.tag().empty())
        check(original.isUnique() == again.isUnique(), "original.isUnique() == again.isUnique()");

    if (!original.isNull()) {
        const std::string text = original.value<std::string>();
        // The lines of a block take every deeper line, children included.
        if (text.find('\n') != std::string::npos && !original.allChildren().empty())
            return;
        // A "|+" block that ends the file gets the file's last line feed too.
        const bool keepBlock = text.size() >= 2 && text.ends_with("\n\n") && again.rawValue() == text + "\n";
        check(again.rawValue() == text || keepBlock, "again.rawValue() == text || keepBlock");
    }

    const QZMLNodeList& a = original.allChildren();
    const QZMLNodeList& b = again.allChildren();
    check(a.size() == b.size(), "a.size() == b.size()");
    for (std::size_t i = 0; i < a.size(); ++i)
        compare(*a[i], *b[i]);
}

// The typed reads must fail cleanly too.
void readEverything(const QZMLNode& node)
{
    try {
        node.value<int>();
    } catch (const QZMLException&) {
    }
    try {
        node.value<Rect>();
    } catch (const QZMLException&) {
    }
    try {
        node.value<Color>();
    } catch (const QZMLException&) {
    }
    for (const QZMLNodePtr& child : node.allChildren())
        readEverything(*child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    QZMLDocumentPtr doc;
    try {
        std::istringstream in(text);
        doc = QZMLDocument::parse(in, "fuzz.kcx");
    } catch (const QZMLException&) {
        return 0;
    }
    readEverything(*doc);

    const std::string emitted = doc->emit();
    QZMLDocumentPtr again;
    try {
        std::istringstream in(emitted);
        again = QZMLDocument::parse(in, "fuzz.kcx");
    } catch (const QZMLException&) {
        check(false, "the emitted text parses again");
    }
    compare(*doc, *again);
    // Cloning keeps the tree.
    check(doc->clone()->emit() == QZMLEmitter::emitNode(*doc, 0),
          "doc->clone()->emit() == QZMLEmitter::emitNode(*doc, 0)");
    return 0;
}
