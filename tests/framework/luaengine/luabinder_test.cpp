/*
 * Binds small native classes, free functions, lambdas and a global calculator to Lua, then runs
 * Lua code against them and compares the results or error texts with what is expected. The fixture
 * registers the shared bindings before each test, so a test body adds just the functions special
 * to it. Script snippets go through eval, run or errorOf; where the log matters as well, stdoutOf
 * wraps the call. The calculator is a process-wide object that outlives each Lua state, so a test
 * that changes it has to put it back.
 */
#include "support/luaengine/luatest.h"

#include <framework/luaengine/luabindings.h>
#include <framework/stdext/cast.h>
#include <framework/stdext/format.h>

#include <map>
#include <stdexcept>
#include <tuple>
#include <vector>

// Base class of the bound hierarchy. Its methods differ on purpose in signature (const, void,
// virtual, noexcept, returning a reference), so that binding them covers these forms of member
// pointer.
class BinderShape : public LuaObject
{
public:
    explicit BinderShape(int x = 0) : m_x(x) {}
    static stdext::shared_object_ptr<BinderShape> create(int x) { return new BinderShape(x); }

    int getX() const { return m_x; }
    void setX(int x) { m_x = x; }
    // Virtual, so that a pointer to BinderShape::describe dispatches on the real object: called on
    // a BinderCircle it gives "circle".
    virtual std::string describe() { return "shape"; }
    // Since C++17 noexcept is part of a member function's type, so this pointer has another type
    // than one to the same signature without it, and binding it checks that form too.
    int add3(int a, int b, int c) noexcept { return m_x + a + b + c; }
    std::string& name() { return m_name; }

private:
    int m_x;
    std::string m_name = "unnamed";
};
typedef stdext::shared_object_ptr<BinderShape> BinderShapePtr;

class BinderCircle : public BinderShape
{
public:
    std::string describe() override { return "circle"; }
};

// Unrelated to BinderShape except through LuaObject; its objects serve as a wrong self for shape
// methods.
class BinderOther : public LuaObject
{
};

struct BinderCalculator
{
    // Tests expect g_calc.plus(1) to be 101, which holds as long as base is 100 when they start.
    int base = 100;
    int plus(int v) const { return base + v; }
    void reset(int v) { base = v; }
};
BinderCalculator g_binderCalculator;

// Blue lies above 255, so a result cut to one byte would show: 300 would arrive as 44.
enum class BinderColor { Red = 1, Green = 2, Blue = 300 };

namespace {

int sum0()
{
    return 0;
}
int sum1(int a)
{
    return a;
}
// Gives each argument its own decimal place, so a swapped or lost argument changes a digit: 1 to 6
// in order give 654321, and 1, 2 with the rest missing give 21.
int sum6(int a, int b, int c, int d, int e, int f)
{
    return a + 10 * b + 100 * c + 1000 * d + 10000 * e + 100000 * f;
}
std::string describeArgs(int i, const std::string& s, bool b, double d)
{
    return stdext::format("%d|%s|%s|%g", i, s, b ? "true" : "false", d);
}

class LuaBinderTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        LuaClass<BinderShape>()
            .staticFunction("create", &BinderShape::create)
            .method("getX", &BinderShape::getX)
            .method("setX", &BinderShape::setX)
            .method("describe", &BinderShape::describe)
            .method("add3", &BinderShape::add3)
            .method("name", &BinderShape::name)
            .method("scaled", [](const BinderShapePtr& self, int factor) { return self->getX() * factor; });
        // The pointer handed over is typed as the base, yet scripts must see a BinderCircle; the
        // class name test below relies on the class being found from the object. Naming
        // BinderShape as second parameter lets circles reach the shape methods.
        LuaClass<BinderCircle, BinderShape>().staticFunction("create", [] { return BinderShapePtr(new BinderCircle); });
        LuaClass<BinderOther>().staticFunction("create", [] { return stdext::make_shared_object<BinderOther>(); });
        // Singleton functions are called with a dot and no self; the instance is fixed here. A
        // lambda such as "free" can sit in the same table without touching the instance.
        LuaSingleton("g_calc", &g_binderCalculator)
            .function("plus", &BinderCalculator::plus)
            .function("reset", &BinderCalculator::reset)
            .function("free", [](int v) { return -v; });
        LuaGlobals()
            .function("sum0", &sum0)
            .function("sum1", &sum1)
            .function("sum6", &sum6)
            .function("describeArgs", &describeArgs);
    }
};

// Missing arguments count as nil and become 0, an empty string or false, while extra ones are
// dropped. Number strings convert and fractions are cut toward zero: sum6('1', '2', 3.9, -3.9) is
// 1 + 20 + 300 - 3000 = -2679. The number 0 becomes true as a bool, as it does in Lua conditions.
// A void method gives no results, which select('#', ...) makes visible as 0.
TEST_F(LuaBinderTest, FunctionsOfAnyArityWithMissingAndExtraArguments)
{
    struct Case
    {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {"sum0()", "0"},
        {"sum0(1, 2, 3)", "0"},
        {"sum1(7)", "7"},
        {"sum1()", "0"},
        {"sum1(7, 8, 9)", "7"},
        {"sum6(1, 2, 3, 4, 5, 6)", "654321"},
        {"sum6(1, 2)", "21"},
        {"sum6('1', '2', 3.9, -3.9)", "-2679"},
        {"describeArgs(1, 'a', true, 0.5)", "1|a|true|0.5"},
        {"describeArgs()", "0||false|0"},
        {"describeArgs(nil, 12, 0, '2.5')", "0|12|true|2.5"},
        {"g_calc.plus(1)", "101"},
        {"g_calc.free(4)", "-4"},
        {"BinderShape.create(5):getX()", "5"},
        {"BinderShape.create(5):add3(1, 2, 3)", "11"},
        {"BinderShape.create(5):add3(1)", "6"},
        {"BinderShape.create(2):scaled(21, 'ignored')", "42"},
        {"BinderShape.create(2):name()", "unnamed"},
        {"select('#', BinderShape.create(2):setX(3))", "0"},
    };
    // The tostring wrapper lets numbers and strings share one table of expected texts.
    for (const Case& c : cases)
        EXPECT_EQ(eval<std::string>(std::string("tostring(") + c.expression + ")"), c.expected) << c.expression;
}

// Each instantiation is a different function with the same pointer type int(*)(), so anything
// stored per type instead of per function would mix them up.
template<int N> int numbered()
{
    return N;
}

// Function pointers of one type get C functions of their own up to a number,
// and the closure's upvalue beyond it; each call still runs its own function,
// in this state and the next.
TEST_F(LuaBinderTest, ManyFunctionPointersOfOneTypeEachCallTheirOwn)
{
    // Expands to one registration per number; numbered<N> needs N at compile time, so a plain loop
    // could not do this.
    const auto bindAll = []<int... N>(std::integer_sequence<int, N...>)
    {
        (LuaGlobals().function(stdext::format("numbered%d", N), &numbered<N>), ...);
    };
    const std::string check = "for i = 0, 39 do assert(_G['numbered' .. i]() == i, i) end";
    bindAll(std::make_integer_sequence<int, 40>{});
    run(check);
    // The new state starts without the fixture's bindings, so from here on the test uses just the
    // numbered functions it binds again.
    g_lua.terminate();
    g_lua.init();
    bindAll(std::make_integer_sequence<int, 40>{});
    // The name numbered0 now stands for another function, while numbered7 already uses the same
    // pointer. Both must give 7, and a function registered near the end, numbered39, must be
    // unaffected.
    LuaGlobals().function("numbered0", &numbered<7>);
    run("assert(numbered0() == 7 and numbered7() == 7 and numbered39() == 39)");
}

TEST_F(LuaBinderTest, AMethodBoundOnTheBaseRunsTheOverride)
{
    EXPECT_EQ(eval<std::string>("BinderShape.create(1):describe()"), "shape");
    EXPECT_EQ(eval<std::string>("BinderCircle.create():describe()"), "circle");
    EXPECT_EQ(eval<std::string>("BinderCircle.create():getClassName()"), "BinderCircle");
}

// Here a conversion fails outright instead of falling back to a default. In the last case a number
// stands where self belongs, which is a cast error too, unlike nil or an object of another class.
TEST_F(LuaBinderTest, WrongArgumentTypesRaiseTheCastError)
{
    struct Case
    {
        const char* code;
        const char* luaType;
        const char* cppType;
    };
    const Case cases[] = {
        {"sum1('abc')", "string", "int"},
        {"sum1({})", "table", "int"},
        {"sum1(true)", "boolean", "int"},
        {"describeArgs(1, 'a', true, {})", "table", "double"},
        {"BinderShape.setX(5, 1)", "number", "stdext::shared_object_ptr<BinderShape>"},
    };
    for (const Case& c : cases) {
        const std::string error = errorOf(c.code);
        const std::string expected = stdext::format(
            "C++ call failed: LUA ERROR: attempt to cast a '%s' lua value to '%s'\nstack traceback:", c.luaType,
            c.cppType);
        // Just the start is compared, since the traceback that follows depends on the calling
        // code.
        EXPECT_EQ(error.substr(0, expected.size()), expected) << c.code;
    }
}

// Both 'x' for the int and {} for the double are bad. The error names the fourth argument, so
// conversion reports from the last argument backwards.
TEST_F(LuaBinderTest, TheLastBadArgumentIsTheOneReported)
{
    const std::string error = errorOf("describeArgs('x', 'a', true, {})");
    EXPECT_NE(error.find("'table' lua value to 'double'"), std::string::npos) << error;
}

// Nil, a missing self, an object of another class and a bare userdata from newproxy all end as a
// null object pointer, and the call is refused before the method runs. The dot syntax passes self
// by hand, which is what makes these calls possible.
TEST_F(LuaBinderTest, MemberCallsOnNilOrAnotherClassRaiseTheNilObjectError)
{
    const char* calls[] = {"BinderShape.getX(nil)", "BinderShape.getX()", "BinderShape.getX(BinderOther.create())",
                           "BinderShape.scaled(BinderOther.create(), 2)", "BinderShape.getX(newproxy())"};
    for (const char* call : calls) {
        std::string error;
        const std::string log = stdoutOf([&] { error = errorOf(call); });
        const std::string expected =
            "C++ call failed: LUA ERROR:\nfailed to call a member function because the passed object is nil\n"
            "stack traceback:";
        EXPECT_EQ(error.substr(0, expected.size()), expected) << call;
        // This failure is written to the log as well as raised, so the captured output must hold
        // it too.
        EXPECT_NE(log.find("ERROR: LUA ERROR:\nfailed to call a member function because the passed object is nil"),
                  std::string::npos)
            << call;
    }
}

TEST_F(LuaBinderTest, NativeExceptionsBecomeLuaErrorsWithTraceback)
{
    // The return type on throwStd makes it a function with a result; without it the lambda would
    // be void, as throwStdext is. Together they cover both kinds of call, and throwCast adds an
    // exception raised by a library conversion.
    LuaGlobals()
        .function("throwStdext", [] { throw stdext::exception("stdext failure"); })
        .function("throwStd", []() -> int { throw std::runtime_error("std failure"); })
        .function("throwCast", [] { return stdext::safe_cast<int>(std::string("x")); });
    struct Case
    {
        const char* call;
        const char* message;
    };
    const Case cases[] = {
        {"throwStdext()", "stdext failure"},
        {"throwStd()", "std failure"},
        {"throwCast()", "failed to cast value of type 'std::string' to type 'int'"},
    };
    for (const Case& c : cases) {
        const std::string error = errorOf(c.call);
        const std::string expected = std::string("C++ call failed: ") + c.message + "\nstack traceback:\n";
        EXPECT_EQ(error.substr(0, expected.size()), expected) << c.call;
        // The exception skips the normal end of the call, so the mark for being inside a callback
        // must be cleared on this path as well.
        EXPECT_FALSE(g_lua.isInCppCallback());
    }
}

TEST_F(LuaBinderTest, AnErrorUnderAProtectedScriptCallCarriesOneTraceback)
{
    LuaGlobals().function("fail", [] { throw stdext::exception("inner"); });
    g_lua.loadBuffer("fail()", "=chunk");
    std::string message;
    stdoutOf([&] {
        try {
            g_lua.safeCall(0, 0);
        } catch (const LuaException& e) {
            message = e.what();
        }
    });
    // The expected text is 40 characters long: 10 and a newline, 22 and a newline, then "stack "
    // with 6.
    EXPECT_EQ(message.substr(0, 40), std::string("LUA ERROR:\nC++ call failed: inner\nstack ").substr(0, 40));
    // If the first and the last match are at the same place, the outer safeCall did not add a
    // second traceback to the one made at the native call.
    EXPECT_EQ(message.find("stack traceback:"), message.rfind("stack traceback:")) << message;
}

TEST_F(LuaBinderTest, OtherNativeExceptionsAreStoppedByTheRuntimesProtectedCall)
{
    // An int is no std::exception and carries no text, so the test asks merely for some error and
    // for the callback to have ended.
    LuaGlobals().function("throwInt", [] { throw 42; });
    EXPECT_NE(errorOf("throwInt()"), "");
    EXPECT_FALSE(g_lua.isInCppCallback());
}

TEST_F(LuaBinderTest, ALuaErrorUnwindingThroughANativeFrameEndsTheCallback)
{
    // Functions registered this way work on the stack themselves and return how many results they
    // left. error() does not come back, so the lambda needs no return statement.
    g_lua.registerGlobalFunction("raise", [](LuaInterface* lua) -> int {
        EXPECT_TRUE(lua->isInCppCallback());
        lua->pushString("raised by hand");
        lua->error();
    });
    // The script function passed as argument is what lies on the stack, and call runs it without
    // protection. Its error therefore unwinds through this native frame before errorOf receives
    // it.
    g_lua.registerGlobalFunction("callUnprotected", [](LuaInterface* lua) -> int {
        lua->call(0, 0);
        return 0;
    });
    EXPECT_EQ(errorOf("raise()"), "raised by hand");
    EXPECT_FALSE(g_lua.isInCppCallback());
    EXPECT_NE(errorOf("callUnprotected(function() error('deep') end)").find("deep"), std::string::npos);
    EXPECT_FALSE(g_lua.isInCppCallback());
}

// A coroutine has a Lua stack of its own, so bound calls must read arguments and push results
// there, before and after a yield. With a = 2 the first value is (2 + 10) + (3 + 3) = 18.
TEST_F(LuaBinderTest, BoundFunctionsWorkInsideCoroutines)
{
    run(R"(
        local shape = BinderShape.create(3)
        local co = coroutine.create(function(a)
            local x = sum6(a, 1) + shape:add3(1, 1, 1)
            coroutine.yield(x)
            return shape:getX() * 2
        end)
        local ok, first = coroutine.resume(co, 2)
        assert(ok and first == 12 + 6, tostring(first))
        local ok2, second = coroutine.resume(co)
        assert(ok2 and second == 6, tostring(second))
    )");
}

TEST_F(LuaBinderTest, ResultsOfEveryKind)
{
    // A null object pointer must still count as one result, nil, rather than none. The string with
    // a zero byte is built with its length, since the literal alone would end at the zero. In
    // sumVec the element 'x' does not convert and adds nothing, so 1 and 3 give 4. byRef takes a
    // non-const reference, which cannot bind to a temporary, so the converted argument has to live
    // in a variable.
    LuaGlobals()
        .function("vec",
                  [] {
                      return std::vector<int>{3, 1, 2};
                  })
        .function("map",
                  [] {
                      return std::map<std::string, int>{{"a", 1}, {"b", 2}};
                  })
        .function("tuple", [] { return std::make_tuple(1, std::string("two"), true); })
        .function("nested",
                  [] {
                      return std::vector<std::vector<int>>{{1}, {2, 3}};
                  })
        .function("nullShape", [] { return BinderShapePtr(); })
        .function("zeros", [] { return std::string("a\0b", 3); })
        .function("big", [] { return int64(1) << 40; })
        .function("color", [] { return BinderColor::Blue; })
        .function("echoColor", [](BinderColor c) { return static_cast<int>(c); })
        .function("sumVec",
                  [](const std::vector<int>& v) {
                      int s = 0;
                      for (int i : v)
                          s += i;
                      return s;
                  })
        .function("byRef", [](std::string& s) { return s + "!"; });
    run(R"(
        local v = vec() assert(#v == 3 and v[1] == 3 and v[3] == 2)
        local m = map() assert(m.a == 1 and m.b == 2)
        local t = tuple() assert(t[1] == 1 and t[2] == 'two' and t[3] == true)
        local n = nested() assert(n[2][2] == 3)
        assert(nullShape() == nil and select('#', nullShape()) == 1)
        assert(zeros() == 'a\0b')
        assert(big() == 2^40)
        assert(color() == 300 and echoColor(2) == 2)
        assert(sumVec({1, 'x', 3}) == 4)
        assert(byRef('hi') == 'hi!')
    )");
    // Unlike an int argument, a vector does not accept nil as a default. The type name is cut
    // after "int" because the rest of it depends on the standard library.
    EXPECT_NE(errorOf("sumVec(nil)").find("attempt to cast a 'nil' lua value to 'std::vector<int"), std::string::npos);
}

TEST_F(LuaBinderTest, SingletonMemberFunctionsRunOnTheInstance)
{
    g_binderCalculator.base = 100;
    run("g_calc.reset(7) assert(g_calc.plus(1) == 8)");
    EXPECT_EQ(g_binderCalculator.base, 7);
    // Puts back the value other tests count on, as the object is not rebuilt with the fixture.
    g_binderCalculator.base = 100;
}

TEST_F(LuaBinderTest, NativeFunctionsHandedToLuaAreCallable)
{
    // The returned function keeps its own copy of n, so add5 works after makeAdder has ended. An
    // empty std::function becomes nil instead of a callable that would fail later.
    LuaGlobals()
        .function("makeAdder", [](int n) { return std::function<int(int)>([n](int v) { return n + v; }); })
        .function("noFunction", [] { return std::function<void()>(); });
    run("local add5 = makeAdder(5) assert(add5(1) == 6 and add5(2) == 7) assert(noFunction() == nil)");
}

TEST_F(LuaBinderTest, ALaterDeclarationExtendsTheTablesOfTheFirst)
{
    // Keeps a second reference to the class table, so that the later comparison shows whether the
    // table was reused or replaced.
    run("BinderShape.scriptHelper = function(self) return 'kept' end shapeTable = BinderShape");
    // Declaring the class again must add to the existing table. A fresh one would lose create,
    // getX and the script's own helper, and BinderCircle would not find the new name. A circle is
    // built with x = 0, hence its doubled value of 0.
    LuaClass<BinderShape>().method("doubled", [](const BinderShapePtr& self) { return self->getX() * 2; });
    LuaSingleton("g_calc", &g_binderCalculator).function("minus", [](int v) { return 100 - v; });
    run(R"(
        assert(BinderShape == shapeTable)
        local shape = BinderShape.create(4)
        assert(shape:getX() == 4 and shape:doubled() == 8 and shape:scriptHelper() == 'kept')
        assert(BinderCircle.create():doubled() == 0, 'a derived class reaches the added name')
        assert(g_calc.plus(1) == 101 and g_calc.minus(1) == 99)
    )");
}

} // namespace
