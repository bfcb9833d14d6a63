#include "support/qzml/qzmltesting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EmitCase
{
    const char* text;
    const char* emitted;
};

// Parsing the text and emitting the document gives the emitted text.
TEST(QZMLEmitter, EmitsDocuments)
{
    const EmitCase cases[] = {
        {"", "\n"},
        {"// only a comment\n\n", "\n"},
        {"a", "a\n"},
        {"a:", "a:\n"},
        {"a: ~", "a: ~\n"},
        {"a: 1\nb\n  c: 2\n  d\n    e: x y", "a: 1\nb\n  c: 2\n  d\n    e: x y\n"},
        {"-\n- 1\n- k: v", "-\n- 1\n- k: v\n"},
        {"a:    spaced    ", "a: spaced\n"},
        // quotes and escapes are decoded on the way out
        {"a: \"q\\tx\"", "a: q\tx\n"},
        {"a: \"quoted\"", "a: quoted\n"},
        {"a: no\\tquotes", "a: no\\tquotes\n"},
        // an escaped line feed makes a block
        {"a: \"l1\\nl2\"", "a: |-\n  l1\n  l2\n"},
        {"w\n  a: \"l1\\nl2\\n\"", "w\n  a: |\n    l1\n    l2\n"},
        {"a: |\n  l1\n  l2\nb", "a: |\n  l1\n  l2\nb\n"},
        {"a: |-\n  l1\n\n  l2", "a: |-\n  l1\n  \n  l2\n"},
        // each extra final line feed is an indented empty line
        {"a: |+\n  l1\n\nb", "a: |+\n  l1\n  \nb\n"},
        {"a: |+\n  l1\n\n\nb", "a: |+\n  l1\n  \n  \nb\n"},
        {"a: |\n    deeper\n  l2", "a: |\n    deeper\n  l2\n"},
        // a block of one empty line
        {"a: |", "a: |\n  \n"},
        {"a: |-", "a:\n"},
        // an inline list comes back one item per line
        {"a: [1, 2]", "a:\n  - 1\n  - 2\n"},
        {"a: [\"x, y\"]", "a:\n  - x, y\n"},
        {"a: []", "a:\n"},
        {"a: [1,]", "a:\n  - 1\n  -\n"},
    };
    for (const EmitCase& c : cases)
        EXPECT_EQ(parseText(c.text)->emit(), c.emitted) << "text: " << c.text;
}

TEST(QZMLEmitter, EmitsNodesWithoutAFinalLineFeed)
{
    const QZMLNodePtr unique = QZMLNode::create("a", true);
    EXPECT_EQ(unique->emit(), "a:");
    EXPECT_EQ(QZMLNode::create("a")->emit(), "a");
    const QZMLNodePtr null = QZMLNode::create("a");
    null->setNull(true);
    null->setValue("hidden");
    EXPECT_EQ(null->emit(), "a: ~");
    EXPECT_EQ(QZMLNode::create()->emit(), "-");

    const QZMLNodePtr section = parseText("w:\n  x: 1\n  l: [a]\n  n: ~")->at("w");
    EXPECT_EQ(section->emit(), "w:\n  x: 1\n  l:\n    - a\n  n: ~");
    EXPECT_EQ(QZMLEmitter::emitNode(*section, -1), "x: 1\nl:\n  - a\nn: ~");
    EXPECT_EQ(QZMLEmitter::emitNode(*section, 2), "    w:\n      x: 1\n      l:\n        - a\n      n: ~");

    // a plain tag with a value still needs its colon
    const QZMLNodePtr plain = QZMLNode::create("p");
    plain->setValue("v");
    EXPECT_EQ(plain->emit(), "p: v");
}

// Texts already in the emitter's own form come back byte for byte, and what
// any of them emits parses to the same tree.
TEST(QZMLEmitter, RoundTrips)
{
    const char* texts[] = {
        "a: 1\nb: two words\nc:\n  - 1\n  - 2\nd\n  e: ~\n  f:\n    g: #ff0000\n",
        "Module\n  name: client\n  description: the client\n  autoload: true\n  autoload-priority: 100\n"
        "  dependencies:\n    - corelib\n    - gamelib\n  @onLoad: |\n    init()\n    run()\n",
        "text: |-\n  first\n  \n    indented\n  last\nkept: |+\n  x\n  \nnext: 1\n",
        "-\n  a: 1\n-\n  a: 2\n- plain\n- k: v\n",
        "deep\n  er\n    est: 1\n  back: 2\ntop\n",
    };
    for (const char* text : texts) {
        const QZMLDocumentPtr doc = parseText(text);
        EXPECT_EQ(doc->emit(), text);
        EXPECT_EQ(describeChildren(parseText(doc->emit())), describeChildren(doc)) << text;
    }

    // written values of every shape, through text and back
    const QZMLDocumentPtr doc = QZMLDocument::create();
    doc->writeAt("lines", std::string("one\ntwo\n"));
    doc->writeAt("open", std::string("one\ntwo"));
    doc->writeAt("blank", std::string("one\n\n\n"));
    doc->writeAt("lead", std::string("\nafter"));
    doc->writeAt("number", 12);
    const QZMLDocumentPtr again = parseText(doc->emit());
    for (const char* tag : {"lines", "open", "blank", "lead"})
        EXPECT_EQ(again->valueAt<std::string>(tag), doc->valueAt<std::string>(tag)) << tag;
    EXPECT_EQ(again->valueAt<int>("number"), 12);
}

} // namespace
