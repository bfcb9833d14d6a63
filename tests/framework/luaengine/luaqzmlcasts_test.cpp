/*
 * Checks the conversion between QZML trees and Lua tables in both directions. The fixture's
 * helpers push a node or cast the value of an expression, then reduce the outcome to sorted text
 * that can be compared with a literal: the script function dump writes tables, and describe writes
 * nodes. The helpers also check that the Lua stack is empty again after each conversion. Further
 * tests cover nesting limits, a round trip through a script global, and bound functions that take
 * and return nodes.
 */
#include "support/luaengine/luatest.h"

#include "support/qzml/qzmltesting.h"

#include <framework/luaengine/luaqzmlcasts.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Lua tables written out with their keys in order (numbers first), strings quoted.
const char* const DumpFunction = R"(
function dump(v)
    if type(v) ~= 'table' then
        return type(v) == 'string' and string.format('%q', v) or tostring(v)
    end
    local keys = {}
    for k in pairs(v) do keys[#keys + 1] = k end
    table.sort(keys, function(a, b)
        if type(a) == type(b) then return a < b end
        return type(a) == 'number'
    end)
    local parts = {}
    for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. dump(v[k]) end
    return '{' .. table.concat(parts, ',') .. '}'
end
)";

class LuaQZMLCastsTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        // Defines dump as a global before each test, because pushed() and some test scripts call
        // it by name.
        run(DumpFunction);
    }

    // The node as scripts see it.
    std::string pushed(const QZMLNodePtr& node)
    {
        // Even a null node must push exactly one value, nil. Otherwise setGlobal would have
        // nothing to take and the stack check below would fail.
        EXPECT_EQ(push_luavalue(node), 1);
        g_lua.setGlobal("v");
        EXPECT_EQ(g_lua.stackSize(), 0);
        return eval<std::string>("dump(v)");
    }

    // The node cast from the expression's value; ok tells whether the cast succeeded.
    QZMLNodePtr cast(const std::string& expression, bool& ok)
    {
        g_lua.evaluateExpression(expression);
        QZMLNodePtr node;
        // The cast reads the top value without removing it, so the pop below is needed whether it
        // succeeded or not.
        ok = luavalue_cast(-1, node);
        g_lua.pop();
        EXPECT_EQ(g_lua.stackSize(), 0) << expression;
        return node;
    }

    // The children described one by one, in order of their descriptions:
    // the traversal order of a table's keys is Lua's own.
    static std::string sortedChildren(const QZMLNodePtr& node)
    {
        std::vector<std::string> parts;
        for (const QZMLNodePtr& child : node->allChildren())
            parts.push_back(describe(child));
        std::sort(parts.begin(), parts.end());
        std::string out;
        for (const std::string& part : parts)
            out += (out.empty() ? "" : ", ") + part;
        return out;
    }
};

TEST_F(LuaQZMLCastsTest, NodesBecomeTables)
{
    // Pairs QZML source with the expected output of dump, where number keys precede string keys
    // and strings carry the escapes of %q.
    struct Case
    {
        const char* text;
        const char* table;
    };
    // Some texts change type on the way: true, 1.5 and 007 become a boolean and numbers, the last
    // one plain 7, while 1e5 and True stay strings. In the first case the two unnamed items take
    // the indexes 1 and 2, and the named child goes under its name.
    const Case cases[] = {
        {"- 1\n- 2\nname: a", "{1=1,2=2,name=\"a\"}"},
        // an unnamed child without value or children leaves a hole at the top
        {"-\n- x", "{2=\"x\"}"},
        {"- ~\n- x", "{2=\"x\"}"},
        {"a: true\nb: false\nc: 1.5\nd: -\ne: 007\nf: -3\ng: \"q\"\nh: 1e5\ni: True\nj: -0.25",
         "{a=true,b=false,c=1.5,d=\"-\",e=7,f=-3,g=\"\\\"q\\\"\",h=\"1e5\",i=\"True\",j=-0.25}"},
        {"big: 12345678901", "{big=12345678901}"},
        // below the top, children that come out nil take no index
        {"w:\n  x: 1\n  - 2\n  -\n  - 3", "{w={1=2,2=3,x=1}}"},
        {"w:\n  -\n  x:", "{}"},
        {"w:\n  x: ~", "{}"},
        {"a: ~\nb: 1", "{b=1}"},
        // a value wins over children; a list has none
        {"w: 5\n  x: 1", "{w=5}"},
        {"a: [1, two]", "{a={1=1,2=\"two\"}}"},
        {"a: []", "{}"},
        {"a\n  x: 1\nb\n  y: 2\nc: 3", "{1={x=1},2={y=2},c=3}"},
        // unique list items go under indexes at every level
        {"- k: v\nw:\n  - k: v\n  - k: w", "{1=\"k: v\",w={1=\"k: v\",2=\"k: w\"}}"},
        {"multi: |\n  one\n  two", "{multi=\"one\\\ntwo\\\n\"}"},
        {"a\n  b\n    c\n      d\n        e\n          f\n            g\n              h\n                i: deep",
         "{1={1={1={1={1={1={1={1={i=\"deep\"}}}}}}}}}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pushed(parseText(c.text)), c.table) << c.text;

    EXPECT_EQ(pushed(nullptr), "nil");
    const QZMLNodePtr null = parseText("a: 1");
    // Marking the node null outweighs the child it was parsed with: the result is nil and not a
    // table.
    null->setNull(true);
    EXPECT_EQ(pushed(null), "nil");
    // a node's own value is not part of its table
    EXPECT_EQ(pushed(QZMLNode::create("t", "ignored")), "{}");
}

TEST_F(LuaQZMLCastsTest, TablesBecomeNodes)
{
    struct Case
    {
        const char* expression;
        // A std::string because one expected text contains a zero byte, where a C string would
        // end. That case passes its length, 14: eight characters through 'with', the zero byte,
        // four for 'zero' and the closing quote.
        std::string children;
    };
    const Case cases[] = {
        {"{}", ""},
        {"{10, 20}", "1:='10', 2:='20'"},
        {"{name = 'a', flag = true, off = false, n = 1.5, sub = {x = 1}}",
         "flag:='true', n:='1.5', name:='a', off:='false', sub:{x:='1'}"},
        {"{{1, 2}}", "1:{1:='1', 2:='2'}"},
        {"{[1.5] = 'x'}", "1.5:='x'"},
        {"{[''] = 'empty'}", "-:='empty'"},
        // keys that are neither strings nor numbers give unnamed children
        {"{[true] = 'x'}", "-='x'"},
        {"{[true] = {7}}", "-{1:='7'}"},
        // values without a text form give empty text
        {"{f = function() end}", "f:"},
        {"{s = 'with\\0zero'}", std::string("s:='with\0zero'", 14)},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const QZMLNodePtr node = cast(c.expression, ok);
        EXPECT_TRUE(ok) << c.expression;
        // Whatever the table holds, the root of a cast has an empty tag and is unique.
        EXPECT_EQ(node->tag(), "") << c.expression;
        EXPECT_TRUE(node->isUnique()) << c.expression;
        EXPECT_EQ(sortedChildren(node), c.children) << c.expression;
    }
}

TEST_F(LuaQZMLCastsTest, OnlyTablesCast)
{
    for (const char* expression : {"5", "'text'", "nil", "true", "function() end"}) {
        // Starts as true, so a cast that forgot to report its failure would be noticed.
        bool ok = true;
        const QZMLNodePtr node = cast(expression, ok);
        EXPECT_FALSE(ok) << expression;
        // A failed cast still leaves a node, just an empty one. The assert ends the test before a
        // null node could reach describe.
        ASSERT_TRUE(node) << expression;
        EXPECT_EQ(describe(node), "-:") << expression;
    }
}

TEST_F(LuaQZMLCastsTest, DeepAndSelfHoldingTablesFailWithoutEndingTheProgram)
{
    // Wraps the leaf table n times, so nest(2) is {{{leaf = 1}}}. The loop builds deep tables
    // without deep recursion in Lua.
    run("function nest(n) local t = {leaf = 1} for i = 1, n do t = {t} end return t end");

    bool ok = false;
    QZMLNodePtr node = cast("nest(" + std::to_string(int(QZMLNode::MaxDepth)) + ")", ok);
    EXPECT_TRUE(ok);
    int depth = 0;
    // Follows key 1 downwards. The innermost table has only leaf, so the walk stops there and
    // depth equals the number of wrappings, showing that exactly MaxDepth of them are accepted
    // without a cut.
    for (QZMLNodePtr n = node; n->get("1"); n = n->get("1"))
        ++depth;
    EXPECT_EQ(depth, int(QZMLNode::MaxDepth));

    std::string log = stdoutOf([&] { node = cast("nest(100000)", ok); });
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find("cannot become a QZML node"), std::string::npos) << log;
    // A refused table must not leave a partly built tree in the result.
    EXPECT_FALSE(node->hasChildren());

    // A table that contains itself has no bottom, so the cast has to give up with the same message
    // instead of descending forever.
    log = stdoutOf([&] { node = cast("(function() local t = {a = 1} t.self = t return t end)()", ok); });
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find("cannot become a QZML node"), std::string::npos) << log;
}

TEST_F(LuaQZMLCastsTest, TreesTooDeepForLuaAreCutWithAnError)
{
    const QZMLNodePtr root = QZMLNode::create("root");
    // Set because the expected error message quotes the source name.
    root->setSource("made.kcx");
    QZMLNodePtr node = root;
    // Builds a chain of 20000 levels, with node at the current bottom. Each parent keeps its child
    // alive, so root alone holds the whole chain.
    for (int i = 0; i < 20000; ++i) {
        QZMLNodePtr child = QZMLNode::create("c", true);
        node->addChild(child);
        node = child;
    }
    node->setValue("bottom");

    // Excess depth does not fail the push: one table still arrives, and the error goes to the
    // output.
    const std::string log = stdoutOf([&] { EXPECT_EQ(push_luavalue(root), 1); });
    EXPECT_NE(log.find("QZML node of 'made.kcx' is nested too deep for lua"), std::string::npos) << log;
    EXPECT_TRUE(g_lua.isTable());
    g_lua.setGlobal("v");
    // Levels above the cut stay usable, each child under its tag c.
    EXPECT_EQ(eval<std::string>("type(v.c.c.c)"), "table");
    EXPECT_EQ(g_lua.stackSize(), 0);

    // and dropping the tree here does not recurse once per level either
}

TEST_F(LuaQZMLCastsTest, RoundTripThroughScripts)
{
    const QZMLDocumentPtr doc = parseText("volume: 80\nname: player\nwindow:\n  size: 800 600\n  full: false\n"
                                          "recent:\n  - one\n  - two");
    bool ok = false;
    push_luavalue(doc);
    g_lua.setGlobal("settings");
    const QZMLNodePtr back = cast("settings", ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back->valueAt<int>("volume"), 80);
    EXPECT_EQ(back->valueAt<std::string>("name"), "player");
    // The size crosses Lua as the string '800 600' and is read as a Size only here, whereas 80 and
    // false cross as a number and a boolean and are converted back.
    EXPECT_EQ(back->at("window")->valueAt<Size>("size"), Size(800, 600));
    EXPECT_FALSE(back->at("window")->valueAt<bool>("full"));
    // The list items had no names, so they come back with their indexes as tags.
    EXPECT_EQ(sortedChildren(back->at("recent")), "1:='one', 2:='two'");
}

TEST_F(LuaQZMLCastsTest, BoundFunctionsTakeAndGiveNodes)
{
    g_lua.bindGlobalFunction("addCount", [](const QZMLNodePtr& node) {
        // The children are counted before count itself is added, so a table with a and b gives 2.
        node->writeAt("count", static_cast<int>(node->children().size()));
        return node;
    });
    EXPECT_EQ(eval<std::string>("dump(addCount({a = 'x', b = {1}}))"), "{a=\"x\",b={1=1},count=2}");
    // A number cannot become a node, so the script gets a cast error naming the Lua type it
    // passed.
    const std::string error = errorOf("addCount(5)");
    EXPECT_NE(error.find("attempt to cast a 'number' lua value to"), std::string::npos) << error;
}

} // namespace
