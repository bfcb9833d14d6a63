#include "support/qzml/qzmltesting.h"

#include <framework/util/color.h>
#include <framework/util/rect.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

QZMLNodePtr nullNode(const std::string& tag)
{
    QZMLNodePtr node = QZMLNode::create(tag, true);
    node->setNull(true);
    return node;
}

TEST(QZMLNode, StartsEmpty)
{
    const QZMLNodePtr node = QZMLNode::create();
    EXPECT_EQ(describe(node), "-");
    EXPECT_EQ(node->source(), "");
    EXPECT_FALSE(node->hasChildren());

    EXPECT_EQ(describe(QZMLNode::create("a", true)), "a:");
    EXPECT_EQ(describe(QZMLNode::create("a", "v")), "a:='v'");
    EXPECT_EQ(describe(QZMLNode::create("a", std::string("v"))), "a:='v'");

    EXPECT_EQ(QZMLDocument::create()->tag(), "doc");
    EXPECT_EQ(parseText("a")->tag(), "");

    // setting a value leaves the null flag alone
    const QZMLNodePtr null = nullNode("n");
    null->setValue("x");
    EXPECT_TRUE(null->isNull());
}

TEST(QZMLNode, LookupsSkipNullChildren)
{
    const QZMLNodePtr parent = QZMLNode::create("p");
    parent->setSource("f.kcx:3");
    parent->addChild(nullNode("a"));
    const QZMLNodePtr second = QZMLNode::create("a");
    parent->addChild(second);
    parent->addChild(nullNode("b"));

    // a null unique child is still a unique sibling, so the plain a took its place
    EXPECT_EQ(describeChildren(parent), "a:, b:~");
    EXPECT_EQ(parent->get("a"), second);

    const QZMLNodePtr other = QZMLNode::create("p");
    other->setSource("f.kcx:3");
    const QZMLNodePtr hidden = QZMLNode::create("a");
    hidden->setNull(true);
    const QZMLNodePtr shown = QZMLNode::create("a");
    other->addChild(hidden);
    other->addChild(shown);
    other->addChild(nullNode("b"));
    EXPECT_EQ(other->get("a"), shown);
    EXPECT_EQ(other->at("a"), shown);
    EXPECT_EQ(other->atIndex(0), hidden);
    EXPECT_EQ(other->get("b"), nullptr);
    EXPECT_EQ(other->get("A"), nullptr);
    ASSERT_EQ(other->children().size(), 1u);
    EXPECT_EQ(other->children()[0], shown);
    EXPECT_EQ(other->allChildren().size(), 3u);

    EXPECT_EQ(qzmlErrorOf([&] { other->at("b"); }), "QZML error in 'f.kcx:3': child node with tag 'b' not found");
    EXPECT_EQ(qzmlErrorOf([&] { other->atIndex(3); }), "QZML error in 'f.kcx:3': child node with index '3' not found");
    EXPECT_EQ(qzmlErrorOf([&] { other->atIndex(-1); }),
              "QZML error in 'f.kcx:3': child node with index '-1' not found");

    const QZMLNodePtr onlyNull = QZMLNode::create("q");
    onlyNull->addChild(nullNode("x"));
    EXPECT_FALSE(onlyNull->hasChildren());
    EXPECT_TRUE(onlyNull->children().empty());
}

// The tree that results from adding children, one per line of a compact notation.
struct AddCase
{
    const char* name;
    std::function<QZMLNodePtr()> build;
    const char* tree;
};

QZMLNodePtr section(const std::string& tag, bool unique, const std::string& value,
                    std::initializer_list<QZMLNodePtr> children)
{
    QZMLNodePtr node = QZMLNode::create(tag, unique);
    node->setValue(value);
    for (const QZMLNodePtr& child : children)
        node->addChild(child);
    return node;
}

QZMLNodePtr parentOf(std::initializer_list<QZMLNodePtr> children)
{
    return section("p", false, "", children);
}

TEST(QZMLNode, AddChildReplacesAndMerges)
{
    const AddCase cases[] = {
        {"unique replaces in place",
         [] {
             return parentOf({QZMLNode::create("b"), QZMLNode::create("a", "1"), QZMLNode::create("c"),
                              QZMLNode::create("a", "2")});
         },
         "b, a:='2', c"},
        {"plain repeats stay",
         [] {
             return parentOf({QZMLNode::create("a"), QZMLNode::create("a")});
         },
         "a, a"},
        {"a plain node after a unique one replaces it and becomes unique",
         [] {
             return parentOf({QZMLNode::create("a", "1"), QZMLNode::create("c"), QZMLNode::create("a")});
         },
         "a:, c"},
        {"unique after two plain ones replaces the first and drops the second",
         [] {
             return parentOf(
                 {QZMLNode::create("a"), QZMLNode::create("b"), QZMLNode::create("a"), QZMLNode::create("a", "3")});
         },
         "a:='3', b"},
        {"list items are never merged",
         [] {
             return parentOf({section("", true, "1", {}), section("", true, "2", {})});
         },
         "-:='1', -:='2'"},
        {"sections with children merge, keeping the first value and order",
         [] {
             return parentOf({section("w", true, "first", {QZMLNode::create("x", "1"), QZMLNode::create("y", "2")}),
                              section("w", true, "second", {QZMLNode::create("y", "3")})});
         },
         "w:='first'{x:='1', y:='3'}"},
        {"merging goes down every level",
         [] {
             return parentOf({section("w", true, "", {section("s", true, "", {QZMLNode::create("x", "1")})}),
                              section("w", true, "",
                                      {section("s", true, "", {QZMLNode::create("y", "2")}), QZMLNode::create("z")})});
         },
         "w:{s:{x:='1', y:='2'}, z}"},
        {"a section without children replaces one with children whole",
         [] {
             return parentOf({section("w", true, "", {QZMLNode::create("x", "1")}), QZMLNode::create("w", "v")});
         },
         "w:='v'"},
        {"a section with children replaces one without",
         [] {
             return parentOf({QZMLNode::create("w", "v"), section("w", true, "", {QZMLNode::create("x", "1")})});
         },
         "w:{x:='1'}"},
    };
    for (const AddCase& c : cases)
        EXPECT_EQ(describeChildren(c.build()), c.tree) << c.name;
}

TEST(QZMLNode, MergedSectionKeepsItsOwnTagAndSourceAndTheFirstFlags)
{
    const QZMLNodePtr parent = QZMLNode::create("p");
    const QZMLNodePtr first = section("w", false, "old", {QZMLNode::create("x", "1")});
    first->setSource("a.kcx:1");
    first->setNull(true);
    parent->addChild(first);
    const QZMLNodePtr second = section("w", true, "new", {QZMLNode::create("y", "2")});
    second->setSource("b.kcx:9");
    parent->addChild(second);

    ASSERT_EQ(parent->allChildren().size(), 1u);
    EXPECT_EQ(parent->atIndex(0), second);
    EXPECT_EQ(second->source(), "b.kcx:9");
    EXPECT_EQ(second->rawValue(), "old");
    EXPECT_TRUE(second->isNull());
    // the first node was not unique, and its flag wins over the mark
    EXPECT_FALSE(second->isUnique());
    EXPECT_EQ(describeChildren(second), "x:='1', y:='2'");
}

TEST(QZMLNode, RemoveAndReplaceGoByIdentity)
{
    const QZMLNodePtr a = QZMLNode::create("a");
    const QZMLNodePtr twin = QZMLNode::create("a");
    const QZMLNodePtr parent = parentOf({a, QZMLNode::create("b")});

    EXPECT_FALSE(parent->removeChild(twin));
    EXPECT_FALSE(parent->replaceChild(twin, QZMLNode::create("c")));
    EXPECT_TRUE(parent->replaceChild(a, QZMLNode::create("c")));
    EXPECT_EQ(describeChildren(parent), "c, b");
    EXPECT_TRUE(parent->removeChild(parent->atIndex(1)));
    EXPECT_EQ(describeChildren(parent), "c");
    EXPECT_FALSE(parent->removeChild(a));
}

TEST(QZMLNode, CopyMergeAndClone)
{
    const QZMLNodePtr other = section("o", true, "5", {QZMLNode::create("x", "1"), nullNode("n")});
    other->setSource("o.kcx:2");

    const QZMLNodePtr merged = section("m", false, "7", {QZMLNode::create("x", "0"), QZMLNode::create("k")});
    merged->setSource("m.kcx:1");
    merged->merge(other);
    EXPECT_EQ(describe(merged), "o='7'{x:='1', k, n:~}");
    EXPECT_EQ(merged->source(), "o.kcx:2");

    const QZMLNodePtr copied = section("c", false, "9", {QZMLNode::create("k")});
    copied->copy(other);
    EXPECT_EQ(describe(copied), "o:='5'{x:='1', n:~}");
    EXPECT_EQ(copied->source(), "o.kcx:2");
    EXPECT_NE(copied->atIndex(0), other->atIndex(0));

    const QZMLNodePtr cloned = other->clone();
    EXPECT_EQ(describe(cloned), describe(other));
    EXPECT_EQ(cloned->source(), "o.kcx:2");
    cloned->at("x")->setValue("changed");
    EXPECT_EQ(other->valueAt("x"), "1");

    // a clone adds the children by the rules, also where flags set afterwards break them
    const QZMLNodePtr odd = parentOf({QZMLNode::create("a"), QZMLNode::create("a"), QZMLNode::create("b"),
                                      QZMLNode::create("x"), QZMLNode::create("c", "1"), QZMLNode::create("y")});
    odd->atIndex(1)->setUnique(true);
    odd->atIndex(1)->setValue("2");
    odd->atIndex(3)->setTag("b");
    odd->atIndex(3)->setUnique(true);
    odd->atIndex(5)->setTag("c");
    EXPECT_EQ(describeChildren(odd), "a, a:='2', b, b:, c:='1', c");
    EXPECT_EQ(describeChildren(odd->clone()), "a:='2', b:, c:");

    // from itself and from its own child: nothing of the source is lost on the way
    const QZMLNodePtr self = section("s", true, "", {QZMLNode::create("x", "1")});
    self->copy(self);
    EXPECT_EQ(describe(self), "s:{x:='1'}");
    self->merge(self);
    EXPECT_EQ(describe(self), "s:{x:='1'}");
    const QZMLNodePtr outer = section("outer", false, "", {section("inner", true, "v", {QZMLNode::create("y")})});
    outer->copy(outer->atIndex(0));
    EXPECT_EQ(describe(outer), "inner:='v'{y}");
}

struct ValueCase
{
    const char* text;
    bool ok;
    std::function<void(const QZMLNodePtr&)> check;
};

template<typename T> std::function<void(const QZMLNodePtr&)> is(T expected)
{
    return [expected](const QZMLNodePtr& node) { EXPECT_EQ(node->value<T>(), expected) << node->rawValue(); };
}

template<typename T> void expectValues(std::initializer_list<ValueCase> cases)
{
    for (const ValueCase& c : cases) {
        const QZMLNodePtr node = QZMLNode::create("v", c.text);
        if (c.ok) {
            try {
                c.check(node);
            } catch (const QZMLException& e) {
                ADD_FAILURE() << c.text << ": " << e.what();
            }
        } else {
            EXPECT_THROW(node->value<T>(), QZMLException) << c.text;
        }
    }
}

TEST(QZMLNode, ValuesConvertByType)
{
    expectValues<int>({{"12", true, is(12)},
                       {"-5", true, is(-5)},
                       {"", true, is(0)},
                       {"5-", false, {}},
                       {"1.5", false, {}},
                       {" 1", false, {}},
                       {"0x10", false, {}},
                       {"99999999999", false, {}}});
    expectValues<float>({{"0.5", true, is(0.5f)},
                         {"-2.25", true, is(-2.25f)},
                         {"3", true, is(3.0f)},
                         {"", true, is(0.0f)},
                         {".5", false, {}},
                         {"5.", false, {}},
                         {"1.2.3", false, {}},
                         {"1e5", false, {}},
                         {"1e999", false, {}}});
    expectValues<bool>(
        {{"true", true, is(true)}, {"false", true, is(false)}, {"True", false, {}}, {"1", false, {}}, {"", false, {}}});
    expectValues<uint16>({{"65535", true, is<uint16>(65535)}, {"65536", false, {}}, {"7 ", false, {}}});
    expectValues<Point>({{"3 4", true, is(Point(3, 4))},
                         {"-1 2", true, is(Point(-1, 2))},
                         {"3", false, {}},
                         {"3 4 ", false, {}},
                         {"a b", false, {}}});
    expectValues<Size>({{"5 6", true, is(Size(5, 6))}, {"5", false, {}}});
    expectValues<PointF>({{"1.5 2", true, is(PointF(1.5f, 2.0f))}, {"1.5", false, {}}});
    expectValues<Rect>({{"1 2 3 4", true, is(Rect(1, 2, 3, 4))}, {"1 2 3", false, {}}, {"1 2 3 4 ", false, {}}});
    expectValues<Color>({{"#ff000080", true, is(Color(255, 0, 0, 128))},
                         {"#00ff00", true, is(Color(0, 255, 0))},
                         {"red", true, is(Color::red)},
                         {"nonsense", false, {}}});
    expectValues<std::string>({
        {"plain", true, is<std::string>("plain")},
        {"\"q\\tx\"", true, is<std::string>("q\tx")},
        {"\"a\\\\nb\"", true, is<std::string>("a\nb")},
        {"\"\\\"\\'\\\\\"", true, is<std::string>("\"'\\")},
        {"\"\"", true, is<std::string>("")},
        {"\"", true, is<std::string>("")},
        // without the opening quote nothing is decoded
        {"q\\tx\"", true, is<std::string>("q\\tx\"")},
        {"\"q\\tx", true, is<std::string>("\"q\\tx")},
    });
}

TEST(QZMLNode, CastErrorsNameTheValueTheTypeAndTheNode)
{
    const QZMLDocumentPtr doc = parseText("a\n  n: 5-\n  b: True");
    EXPECT_EQ(qzmlErrorOf([&] { doc->at("a")->valueAt<int>("n"); }),
              "QZML error in 'test.kcx:2': failed to cast node value '5-' to type 'int'");
    EXPECT_EQ(qzmlErrorOf([&] { doc->at("a")->valueAt<bool>("b", false); }),
              "QZML error in 'test.kcx:3': failed to cast node value 'True' to type 'bool'");
    // the type name may be the compiler's, but it must be there
    const std::string pointError = qzmlErrorOf([&] { doc->at("a")->valueAt<Point>("n"); });
    EXPECT_NE(pointError.find("to type '"), std::string::npos);
    EXPECT_NE(pointError.find("Point"), std::string::npos) << pointError;
    EXPECT_EQ(qzmlErrorOf([&] { doc->at("a")->valueAt<int>("missing"); }),
              "QZML error in 'test.kcx:1': child node with tag 'missing' not found");
}

TEST(QZMLNode, ValueAtWithADefault)
{
    const QZMLDocumentPtr doc = parseText("n: 4\nz: ~\nbad: x\ns: \"q\"");
    EXPECT_EQ(doc->valueAt("n", 1), 4);
    EXPECT_EQ(doc->valueAt("missing", 1), 1);
    EXPECT_EQ(doc->valueAt("z", 1), 1);
    EXPECT_EQ(doc->valueAt("s", "d"), "q");
    EXPECT_EQ(doc->valueAt("missing", "d"), "d");
    EXPECT_EQ(doc->valueAt<std::string>("s"), "q");
    EXPECT_EQ(doc->valueAt("missing", Size(2, 3)), Size(2, 3));
    EXPECT_THROW(doc->valueAt("bad", 1), QZMLException);
}

TEST(QZMLNode, WritesStoreText)
{
    const QZMLNodePtr node = QZMLNode::create("w");
    node->writeAt("i", 42);
    node->writeAt("b", true);
    node->writeAt("p", Point(3, -4));
    node->writeAt("r", Rect(1, 2, 3, 4));
    node->writeAt("c", Color::red);
    node->writeAt("s", std::string("text"));
    node->writeAt("t", "literal");
    node->writeAt("i", 7);
    node->writeIn(1);
    node->writeIn(1);
    EXPECT_EQ(describeChildren(node),
              "i:='7', b:='true', p:='3 -4', r:='1 2 3 4', c:='#ff0000ff', s:='text', t:='literal', -='1', -='1'");
    node->write(2.5);
    EXPECT_EQ(node->rawValue(), "2.5");
    EXPECT_EQ(node->valueAt<Point>("p"), Point(3, -4));
    EXPECT_EQ(node->valueAt<Color>("c"), Color::red);
}

TEST(QZMLNode, ExceptionForms)
{
    const QZMLNodePtr node = QZMLNode::create("n");
    EXPECT_STREQ(QZMLException(*node, "oops").what(), "QZML error: oops");
    node->setSource("f.kcx:4");
    EXPECT_STREQ(QZMLException(*node, "oops").what(), "QZML error in 'f.kcx:4': oops");

    const QZMLDocumentPtr doc = QZMLDocument::create();
    EXPECT_STREQ(QZMLException(nullptr, "oops", 3).what(), "QZML error: oops");
    EXPECT_STREQ(QZMLException(doc.get(), "oops", 3).what(), "QZML error: oops");
    doc->setSource("d.kcx");
    EXPECT_STREQ(QZMLException(doc.get(), "oops").what(), "QZML error in 'd.kcx': oops");
    EXPECT_STREQ(QZMLException(doc.get(), "oops", 0).what(), "QZML error in 'd.kcx' at line 0: oops");
    EXPECT_STREQ(QZMLException(doc.get(), "oops", 12).what(), "QZML error in 'd.kcx' at line 12: oops");

    // everyone who catches the framework's errors catches these
    EXPECT_THROW(node->at("x"), stdext::exception);
}

} // namespace
