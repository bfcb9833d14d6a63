/*
 * Tests the Lua state wrapper: what init installs, how bound classes, singletons and global
 * functions look to scripts, and how references, stack calls, environments, collection and the
 * memory limit behave. Most tests use the fixture and work on the shared g_lua, mixing direct
 * stack calls with small scripts that assert for themselves. The lifecycle test instead runs init
 * and terminate in a loop, with one native object that lives through all rounds.
 */
#include "support/luaengine/luatest.h"

#include <framework/luaengine/luabindings.h>

#include <climits>

// Lua class names are bare global class names, so test classes live outside
// any namespace, under names of their own.
class Animal : public LuaObject
{
public:
    virtual std::string sound() { return "..."; }
};
// Overrides sound but is bound without methods, so a script calling it goes through the base's
// binding and shows virtual dispatch.
class Dog : public Animal
{
public:
    std::string sound() override { return "woof"; }
};

namespace {

class LuaStateTest : public LuaTest
{
};

TEST_F(LuaStateTest, InitInstallsLoadersBit32AndTheRootClass)
{
    // Stock Lua 5.1 has four package loaders, so the fifth is the one init adds.
    run(R"(
        assert(debug.getinfo(dofile).what == 'C')
        assert(debug.getinfo(dofiles).what == 'C')
        assert(debug.getinfo(loadfile).what == 'C')
        assert(#package.loaders == 5 and type(package.loaders[5]) == 'function')
        assert(type(bit32) == 'table' and type(bit32.arshift) == 'function')
        assert(type(LuaObject) == 'table' and type(LuaObject_fieldmethods) == 'table' and type(LuaObject_mt) == 'table')
        assert(type(LuaObject.getUseCount) == 'function')
        assert(type(LuaObject.getClassName) == 'function')
        assert(type(LuaObject.getFieldsTable) == 'function')
        -- the root inherits from nothing
        assert(getmetatable(LuaObject) == nil and getmetatable(LuaObject_fieldmethods) == nil)
    )");
    EXPECT_EQ(stdext::demangle_class<LuaObject>(), "LuaObject");
}

TEST_F(LuaStateTest, ClassesOwnThreeTablesAndInheritAlongTheBaseChain)
{
    LuaClass<Animal>().method("sound", &Animal::sound);
    LuaClass<Dog, Animal>();
    // A class appears as three globals: Dog with the methods, Dog_fieldmethods with the accessors
    // and Dog_mt as the metatable of its objects. The first two reach the base through the __index
    // of their own metatables, so Dog.sound is found while rawget sees nothing on Dog. Keys are
    // sorted because pairs promises no order.
    run(R"(
        local keys = {}
        for k, v in pairs(Dog_mt) do keys[#keys + 1] = k end
        table.sort(keys)
        assert(table.concat(keys, ',') == '__eq,__gc,__index,__newindex,fieldmethods,methods', table.concat(keys, ','))
        assert(Dog_mt.methods == Dog and Dog_mt.fieldmethods == Dog_fieldmethods)
        assert(getmetatable(Dog).__index == Animal)
        assert(getmetatable(Dog_fieldmethods).__index == Animal_fieldmethods)
        assert(getmetatable(Animal).__index == LuaObject)
        assert(getmetatable(Animal_fieldmethods).__index == LuaObject_fieldmethods)
        -- inherited lookups
        assert(Dog.sound == Animal.sound and Dog.getClassName == LuaObject.getClassName)
        -- native code registers no accessors
        assert(next(Dog_fieldmethods) == nil and next(LuaObject_fieldmethods) == nil)
        assert(rawget(Dog, 'sound') == nil)
    )");
}

TEST_F(LuaStateTest, SingletonsAreTablesCalledWithADot)
{
    g_lua.registerSingletonClass("g_test");
    g_lua.bindSingletonFunction("g_test", "add", [](int a, int b) { return a + b; });
    g_lua.bindGlobalFunction("twice", [](int a) { return 2 * a; });
    EXPECT_EQ(eval<int>("g_test.add(2, 3)"), 5);
    // a colon passes the table first, which shifts every argument by one
    EXPECT_EQ(errorOf("g_test:add(2, 3)").find("attempt to cast a 'table' lua value to 'int'") != std::string::npos,
              true);
    EXPECT_EQ(eval<int>("twice(21)"), 42);
    // registering a name again replaces the function
    g_lua.bindGlobalFunction("twice", [](int a) { return 3 * a; });
    EXPECT_EQ(eval<int>("twice(2)"), 6);
}

TEST_F(LuaStateTest, ReferencesAndWeakReferences)
{
    g_lua.pushNil();
    // nil gets no stored reference: ref answers -1 for it, and getRef turns -1 back into nil.
    EXPECT_EQ(g_lua.ref(), -1);
    g_lua.getRef(-1);
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();

    g_lua.pushString("held");
    // ref takes the value off the stack. getRef pushes it again without ending the reference,
    // which lasts until unref.
    const int ref = g_lua.ref();
    g_lua.getRef(ref);
    EXPECT_EQ(g_lua.popString(), "held");
    g_lua.unref(ref);

    // a table only the weak table holds goes away with the next collection
    g_lua.newTable();
    const int weak = g_lua.weakRef();
    g_lua.getWeakRef(weak);
    EXPECT_TRUE(g_lua.isTable());
    // The copy on the stack is a strong reference and would carry the table through the
    // collection, so it has to go first.
    g_lua.pop();
    g_lua.collectGarbage();
    g_lua.getWeakRef(weak);
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaStateTest, WeakReferenceIdsWrapToZeroAfterTheLastPositiveId)
{
    // An id is the counter plus one. Starting from INT_MAX - 2, the first is INT_MAX - 1; the next
    // wraps to 0, so INT_MAX itself is not handed out, and then comes 1.
    LuaInterface::setWeakRefCounter(INT_MAX - 2);
    const int expected[] = {INT_MAX - 1, 0, 1};
    for (int id : expected) {
        // Each id stores its own number, so reading it back shows the slot was not mixed up.
        // Numbers are not collected from weak tables, so no strong reference is needed.
        g_lua.pushInteger(id);
        EXPECT_EQ(g_lua.weakRef(), id);
        g_lua.getWeakRef(id);
        EXPECT_EQ(g_lua.popInteger(), id);
    }
}

TEST_F(LuaStateTest, ClearTableEmptiesTablesOfEveryShape)
{
    // Covers array, hash and mixed layouts, including tables that have grown several times and an
    // entry whose value is false.
    const char* tables[] = {"{}",
                            "{1}",
                            "{a = 1}",
                            "(function() local t = {} for i = 1, 300 do t[i] = i end return t end)()",
                            "(function() local t = {} for i = 1, 300 do t['k' .. i] = i end return t end)()",
                            "{1, 2, 3, x = 1, y = {}, [true] = false, [2.5] = 'f'}"};
    for (const char* table : tables) {
        g_lua.evaluateExpression(table);
        g_lua.clearTable();
        g_lua.pushNil();
        // A nil key asks for the first entry. When there is none, next consumes the key and pushes
        // nothing, so a single pop removes the table.
        EXPECT_FALSE(g_lua.next(-2)) << table;
        g_lua.pop();
    }
}

TEST_F(LuaStateTest, StackOperationsFollowTheLuaInterface)
{
    g_lua.pushInteger(1);
    g_lua.pushInteger(2);
    g_lua.pushInteger(3);
    g_lua.insert(1); // 3 1 2
    EXPECT_EQ(g_lua.toInteger(1), 3);
    g_lua.remove(2); // 3 2
    EXPECT_EQ(g_lua.toInteger(-1), 2);
    g_lua.pop(0);
    // Neither zero nor a negative count may remove anything. In the plain C API, lua_pop with -1
    // amounts to lua_settop(0) and would empty the stack.
    g_lua.pop(-1);
    EXPECT_EQ(g_lua.stackSize(), 2);
    g_lua.clearStack();
    EXPECT_EQ(g_lua.getTop(), 0);

    struct Case
    {
        const char* expression;
        const char* typeName;
        // As in the C API, a number also counts as a string, and a string that reads as a number
        // also counts as one: 12 and '12' set both flags, 'x' only the first.
        bool isString, isNumber, isUserdata;
        const char* text;
    };
    const Case cases[] = {
        {"nil", "nil", false, false, false, ""},        {"true", "boolean", false, false, false, ""},
        {"12", "number", true, true, false, "12"},      {"'12'", "string", true, true, false, "12"},
        {"'x'", "string", true, false, false, "x"},     {"{}", "table", false, false, false, ""},
        {"print", "function", false, false, false, ""}, {"newproxy()", "userdata", false, false, true, ""},
        {"'a\\0b'", "string", true, false, false, "a"}, // text checked for its length below
    };
    for (const Case& c : cases) {
        g_lua.evaluateExpression(c.expression);
        EXPECT_EQ(g_lua.typeName(), c.typeName) << c.expression;
        EXPECT_EQ(g_lua.isString(), c.isString) << c.expression;
        EXPECT_EQ(g_lua.isNumber(), c.isNumber) << c.expression;
        EXPECT_EQ(g_lua.isUserdata(), c.isUserdata) << c.expression;
        EXPECT_EQ(g_lua.toString().c_str(), std::string(c.text)) << c.expression;
        g_lua.pop();
    }
    g_lua.evaluateExpression("'a\\0b'");
    EXPECT_EQ(g_lua.popString(), std::string("a\0b", 3));
    g_lua.pushLightUserdata(this);
    EXPECT_TRUE(g_lua.isUserdata());
    EXPECT_EQ(g_lua.popUserdata(), this);
}

TEST_F(LuaStateTest, GlobalFieldOfAMissingGlobalIsNil)
{
    // Indexing a missing global directly would be a Lua error. Here one nil is pushed instead, so
    // the caller pops one value in either case.
    g_lua.getGlobalField("no_such_global", "field");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();
    g_lua.getGlobalField("string", "len");
    EXPECT_TRUE(g_lua.isFunction());
    g_lua.pop();
}

TEST_F(LuaStateTest, SandboxEnvironmentsReadGlobalsAndKeepTheirOwnWrites)
{
    run("shared = 'from globals'");
    const int env = g_lua.newSandboxEnv();
    // From here scripts read through to the real globals, but their writes land in the sandbox
    // table behind the reference env.
    g_lua.setGlobalEnvironment(env);
    run("assert(shared == 'from globals') mine = 1");
    // Puts the real globals back, since the next script would otherwise still see mine.
    g_lua.setGlobalEnvironment(g_lua.getGlobalEnvironment());
    run("assert(mine == nil)");
    g_lua.getRef(env);
    g_lua.getField("mine");
    EXPECT_EQ(g_lua.popInteger(), 1);
    // popInteger took only the field; the environment table under it is removed here, and unref
    // then ends the reference.
    g_lua.pop();
    g_lua.unref(env);
}

TEST_F(LuaStateTest, CollectGarbageRunsCollectionEvents)
{
    LuaClass<Animal>();
    g_lua.pushObject(LuaObjectPtr(new Animal));
    g_lua.pop();
    // The popped userdata is unreachable, yet its reference counts until the collection below runs
    // the __gc event.
    EXPECT_EQ(g_lua.getTotalObjRefs(), 1);
    g_lua.collectGarbage();
    EXPECT_EQ(g_lua.getTotalObjRefs(), 0);
}

// A native object that outlives a state must not carry that state's
// references into the next one.
TEST(LuaStateLifecycleTest, InitWorksAgainAfterTerminateInTheSameProcess)
{
    stdext::shared_object_ptr<Dog> dog(new Dog);
    for (int round = 0; round < 3; ++round) {
        g_lua.init();
        // Bindings live in the Lua state, so each round has to make them again after init.
        LuaClass<Animal>().method("sound", &Animal::sound);
        LuaClass<Dog, Animal>();
        // the field write of the previous round belongs to a closed state
        EXPECT_FALSE(dog->hasLuaField("mark"));
        g_lua.pushObject(dog);
        g_lua.setGlobal("dog");
        g_lua.loadBuffer("dog.mark = true return dog:sound() .. ' ' .. dog:getClassName()", "=round");
        g_lua.safeCall(0, 1);
        // The method is bound on Animal but the object is a Dog, so both the sound and the class
        // name follow the runtime type.
        EXPECT_EQ(g_lua.popString(), "woof Dog");
        EXPECT_TRUE(dog->hasLuaField("mark"));
        g_lua.terminate();
        EXPECT_EQ(g_lua.getTotalObjRefs(), 0);
        EXPECT_EQ(g_lua.getTotalFuncRefs(), 0);
        // Closing the state released the userdata behind the global, leaving the local pointer. A
        // reference leaked in any round would make this more than 1.
        EXPECT_EQ(dog->getUseCount(), 1);
    }
}

} // namespace

TEST_F(LuaStateTest, AScriptPastTheMemoryLimitFailsWithNotEnoughMemory)
{
    const std::size_t limit = g_lua.getMemoryLimit();
    EXPECT_GE(limit, std::size_t(1) << 30) << "the build's default is generous";
    // Allows 32 MiB, 32 << 20 bytes, on top of current use, so the outcome does not depend on how
    // much the state already holds.
    g_lua.setMemoryLimit(g_lua.getMemoryUsed() + (std::size_t(32) << 20));
    // Appending i makes every string different, which matters because Lua stores equal strings
    // once. At over 100 bytes each, fewer than 340,000 rounds fill the 32 MiB, far short of the
    // loop's end.
    const std::string error = errorOf("local t = {} for i = 1, 1e8 do t[i] = string.rep('x', 100) .. i end");
    // Restored before the checks, so the collection and the last script run under the normal
    // limit.
    g_lua.setMemoryLimit(limit);
    EXPECT_NE(error.find("not enough memory"), std::string::npos) << error;
    // The table was local to the failed script, so a full collection can free it and use drops
    // below 16 MiB.
    g_lua.collectGarbage();
    EXPECT_LT(g_lua.getMemoryUsed(), std::size_t(16) << 20);
    // the state goes on
    EXPECT_EQ(eval<int>("#string.rep('y', 1000)"), 1000);
}
