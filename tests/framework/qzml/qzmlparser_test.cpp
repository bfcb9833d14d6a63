#include "support/qzml/qzmltesting.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

namespace {

struct ParseCase
{
    const char* text;
    const char* tree;
};

void expectTrees(const ParseCase* begin, const ParseCase* end)
{
    for (const ParseCase* c = begin; c != end; ++c) {
        try {
            EXPECT_EQ(describeChildren(parseText(c->text)), c->tree) << "text: " << c->text;
        } catch (const QZMLException& e) {
            ADD_FAILURE() << "text: " << c->text << "\nthrew: " << e.what();
        }
    }
}

TEST(QZMLParser, LineShapes)
{
    const ParseCase cases[] = {
        {"", ""},
        {"\n", ""},
        {"a", "a"},
        {"a:", "a:"},
        {"a: 1", "a:='1'"},
        {"a  :   b c  ", "a:='b c'"},
        // only the first colon splits
        {"name: a:b", "name:='a:b'"},
        {"a:b:c", "a:='b:c'"},
        // a list item with a colon is unique and keeps the whole text
        {"- x: y", "-:='x: y'"},
        {"-x:y", "-:='x:y'"},
        {"-", "-"},
        {"- 1", "-='1'"},
        {"a: ~", "a:~"},
        {"- ~", "-~"},
        // quotes and escapes stay in the raw value
        {"a: \"q\\tx\"", "a:='\"q\\tx\"'"},
        {"a: 1\r\nb\r\n", "a:='1', b"},
        {"// comment\na\n\n  // indented comment\n    \nb", "a, b"},
        {"a\n  b\n    c\n      d\ne", "a{b{c{d}}}, e"},
        {"a\n  b\n    c\n  d\ne\n  f", "a{b{c}, d}, e{f}"},
        {"-\n  a: 1\n  b: 2\n-\n  a: 3", "-{a:='1', b:='2'}, -{a:='3'}"},
        {"a: ~\n  b: 1", "a:~{b:='1'}"},
    };
    expectTrees(std::begin(cases), std::end(cases));
}

TEST(QZMLParser, InlineLists)
{
    const ParseCase cases[] = {
        {"a: [1, 2]", "a:{-='1', -='2'}"},
        {"a: [1,2,3]", "a:{-='1', -='2', -='3'}"},
        {"a: [\"x, y\", z]", "a:{-='x, y', -='z'}"},
        {"a: []", "a:"},
        {"a: [ ]", "a:{-}"},
        {"a: [1,]", "a:{-='1', -}"},
        {"a: [l1\\nl2]", "a:{-='l1\\nl2'}"},
        {"a: [x\\,y, \\\"q\\\\]", "a:{-='x,y', -='\"q\\'}"},
        {"- [1, 2]", "-{-='1', -='2'}"},
        // not both brackets: a plain value
        {"a: [1, 2", "a:='[1, 2'"},
        {"a: 1, 2]", "a:='1, 2]'"},
        {"a: [", "a:='['"},
    };
    expectTrees(std::begin(cases), std::end(cases));
}

TEST(QZMLParser, Blocks)
{
    const ParseCase cases[] = {
        {"a: |\n  l1\n  l2\nb", "a:='l1\\nl2\\n', b"},
        {"a: |-\n  l1\n  l2\nb", "a:='l1\\nl2', b"},
        {"a: |+\n  l1\n  l2\n\nb", "a:='l1\\nl2\\n\\n', b"},
        {"a: |\n  l1\n\n\nb", "a:='l1\\n', b"},
        {"a: |+\n  l1\n\n\nb", "a:='l1\\n\\n\\n', b"},
        {"a: |\n  x\n\n  y\nb", "a:='x\\n\\ny\\n', b"},
        // a marker on the last line
        {"a: |", "a:='\\n'"},
        {"a: |-", "a:"},
        {"a: |+", "a:='\\n'"},
        {"a: |\n", "a:='\\n'"},
        {"a: |-\n", "a:"},
        // the empty read at the end of the file is a blank line of the block
        {"a: |+\n  x\n", "a:='x\\n\\n'"},
        {"a: |+\n  x", "a:='x\\n'"},
        {"a: |+\n  x\nb", "a:='x\\n', b"},
        // indentation beyond the block's own, odd or not, stays in the text
        {"a: |\n  x\n    y\n   z\nb", "a:='x\\n  y\\n z\\n', b"},
        {"a: |\n   x\nb", "a:=' x\\n', b"},
        // so does a carriage return
        {"a: |\r\n  x\r\nb", "a:='x\\r\\n', b"},
        // a comment no deeper than the node ends the block; deeper, it is text
        {"a: |\n  x\n// c\nb", "a:='x\\n', b"},
        {"a: |\n  x\n  // c\nb", "a:='x\\n// c\\n', b"},
        {"w\n  t: |\n    x\n    y\n  u: 1\nv", "w{t:='x\\ny\\n', u:='1'}, v"},
        {"w\n  t: |-\n    x\nv", "w{t:='x'}, v"},
        {"- |\n  x", "-='x\\n'"},
        // the block text is the value, so its own forms apply
        {"a: |-\n  ~", "a:~"},
        {"a: |-\n  [1, 2]", "a:{-='1', -='2'}"},
    };
    expectTrees(std::begin(cases), std::end(cases));
}

TEST(QZMLParser, SiblingsWithTheSameTag)
{
    const ParseCase cases[] = {
        {"a: 1\na: 2", "a:='2'"},
        {"a\na", "a, a"},
        {"b\na: 1\nc\na: 2", "b, a:='2', c"},
        // a repeated unique section comes in without children and drops the first whole
        {"w:\n  x: 1\nw:\n  y: 2", "w:{y:='2'}"},
        {"a\na\na: 3", "a:='3'"},
        {"- 1\n- 2", "-='1', -='2'"},
        // a section that holds an inline list merges with an earlier one
        {"a: [1, 2]\na: [3]", "a:{-='1', -='2', -='3'}"},
        {"w:\n  x: 1\nw: [9]", "w:{x:='1', -='9'}"},
        {"w:\n  x: 1\nw: [9]\n  x: 2\n  y", "w:{x:='2', -='9', y}"},
        {"w: [9]\nw:", "w:"},
        // each level keeps its own siblings, also after coming back up to it
        {"w\n  a: 1\n  x\n    a: 5\n  a: 2", "w{a:='2', x{a:='5'}}"},
        {"a\n  c: 1\nd\n  c: 2\n  c: 3\nc: 4", "a{c:='1'}, d{c:='3'}, c:='4'"},
    };
    expectTrees(std::begin(cases), std::end(cases));
}

TEST(QZMLParser, SourcesCarryFileAndLine)
{
    const QZMLDocumentPtr doc = parseText("// first\na: 1\nb: |\n  x\n  y\nc\n  d: [1]\n", "/data/x.kcx");
    EXPECT_EQ(doc->tag(), "");
    EXPECT_EQ(doc->source(), "/data/x.kcx");
    EXPECT_EQ(doc->at("a")->source(), "/data/x.kcx:2");
    EXPECT_EQ(doc->at("b")->source(), "/data/x.kcx:3");
    EXPECT_EQ(doc->at("c")->source(), "/data/x.kcx:6");
    EXPECT_EQ(doc->at("c")->at("d")->source(), "/data/x.kcx:7");
    // items of an inline list have no source of their own
    EXPECT_EQ(doc->at("c")->at("d")->atIndex(0)->source(), "");
}

struct ErrorCase
{
    const char* text;
    const char* message;
};

TEST(QZMLParser, ErrorsNameTheLine)
{
    const ErrorCase cases[] = {
        {"   ", "QZML error in 'test.kcx' at line 1: must indent every 2 spaces"},
        {"a\n   ", "QZML error in 'test.kcx' at line 2: must indent every 2 spaces"},
        {"a\n b", "QZML error in 'test.kcx' at line 2: must indent every 2 spaces"},
        {"\ta", "QZML error in 'test.kcx' at line 1: indentation with tabs are not allowed"},
        {"a\n  \tb", "QZML error in 'test.kcx' at line 2: indentation with tabs are not allowed"},
        {"a\n\t", "QZML error in 'test.kcx' at line 2: indentation with tabs are not allowed"},
        {"  a", "QZML error in 'test.kcx' at line 1: invalid indentation depth, are you indenting correctly?"},
        {"\n\n    a", "QZML error in 'test.kcx' at line 3: invalid indentation depth, are you indenting correctly?"},
        {"a\n    b", "QZML error in 'test.kcx' at line 2: invalid indentation depth, are you indenting correctly?"},
        {"a\n  b\n      c",
         "QZML error in 'test.kcx' at line 3: invalid indentation depth, are you indenting correctly?"},
        {"a: [a\\x]", "QZML error in 'test.kcx' at line 1: unknown escape sequence"},
        {"a\nb: [x\\]", "QZML error in 'test.kcx' at line 2: cannot end with escape"},
        {"- [\"\\q\"]", "QZML error in 'test.kcx' at line 1: unknown escape sequence"},
        // a line read ahead by a block and put back keeps its number
        {"a: |\n  x\n b", "QZML error in 'test.kcx' at line 3: must indent every 2 spaces"},
        {"a: |\n  x\nb\n c", "QZML error in 'test.kcx' at line 4: must indent every 2 spaces"},
        {"a: |\n  x\n\tb", "QZML error in 'test.kcx' at line 3: indentation with tabs are not allowed"},
        {"a: |+\n  x\n\nb: [\\]", "QZML error in 'test.kcx' at line 4: cannot end with escape"},
    };
    for (const ErrorCase& c : cases)
        EXPECT_EQ(qzmlErrorOf([&] { parseText(c.text); }), c.message) << "text: " << c.text;
}

TEST(QZMLParser, ErrorsWithoutSourceShowNoLine)
{
    EXPECT_EQ(qzmlErrorOf([] { parseText("a\n b", ""); }), "QZML error: must indent every 2 spaces");
}

TEST(QZMLParser, RefusesAStreamThatCannotBeRead)
{
    std::istringstream in("a: 1");
    in.setstate(std::ios::failbit);
    EXPECT_EQ(qzmlErrorOf([&] { QZMLDocument::parse(in, "x.kcx"); }),
              "QZML error in 'x.kcx': cannot read from input stream");
}

// Gives its text, then fails the way a device does.
class FailingBuffer : public std::streambuf
{
public:
    explicit FailingBuffer(std::string text) : m_text(std::move(text)) {}

protected:
    int_type underflow() override
    {
        if (m_given)
            throw std::ios_base::failure("device error");
        m_given = true;
        setg(m_text.data(), m_text.data(), m_text.data() + m_text.size());
        return traits_type::to_int_type(m_text[0]);
    }

private:
    std::string m_text;
    bool m_given = false;
};

TEST(QZMLParser, AReadErrorIsNoShorterDocument)
{
    const char* texts[] = {"a: 1\nb: 2\n", "a: |\n  x\n"};
    for (const char* text : texts) {
        FailingBuffer buffer(text);
        std::istream in(&buffer);
        const std::string error = qzmlErrorOf([&] { QZMLDocument::parse(in, "x.kcx"); });
        EXPECT_NE(error.find("cannot read from input stream"), std::string::npos) << text << ": " << error;
    }
}

std::string nested(int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += std::string(static_cast<std::size_t>(i) * 2, ' ') + "n\n";
    return text;
}

TEST(QZMLParser, BoundsTheNesting)
{
    // the first line is at depth 0, so MaxDepth + 1 lines reach depth MaxDepth
    const QZMLDocumentPtr deepest = parseText(nested(QZMLNode::MaxDepth + 1));
    int depth = 0;
    for (QZMLNodePtr node = deepest->at("n"); node->hasChildren(); node = node->at("n"))
        ++depth;
    EXPECT_EQ(depth, int(QZMLNode::MaxDepth));
    // a tree that deep can be emitted, cloned and dropped (compared whole,
    // since a difference would print a thousand lines)
    EXPECT_TRUE(deepest->emit() == nested(QZMLNode::MaxDepth + 1));
    EXPECT_TRUE(describeChildren(deepest->clone()) == describeChildren(deepest));

    EXPECT_EQ(qzmlErrorOf([] { parseText(nested(QZMLNode::MaxDepth + 2)); }),
              "QZML error in 'test.kcx' at line 1002: nodes nested deeper than 1000 levels are not supported");
}

} // namespace
