/*
 * Exercises how native objects behave once Lua holds them: fields, method and accessor lookup,
 * identity, casts and lifetime. The fixture binds a base and a derived probe class, then tests put
 * objects into globals, run scripts on them and compare what the scripts and the native side see.
 * A single count of live probes spans the tests, and the fixture expects it to be zero after the
 * base teardown, so a leaked reference fails the test that leaked it. The last test calls init and
 * terminate itself, because it has to look at the counters after the state has closed.
 */
#include "support/luaengine/luatest.h"

#include <framework/luaengine/luabindings.h>

#include <atomic>

// Counts the objects alive, so a test sees exactly when one is destroyed.
class ObjectProbe : public LuaObject
{
public:
    ObjectProbe() { ++alive; }
    ~ObjectProbe() override { --alive; }
    std::string greet() { return "hello"; }
    static std::atomic<int> alive;
};
std::atomic<int> ObjectProbe::alive{0};
typedef stdext::shared_object_ptr<ObjectProbe> ObjectProbePtr;

// Declares nothing of its own, so a native method that a script finds on it came through the base
// chain.
class ObjectProbeChild : public ObjectProbe
{
};

// Left out of the fixture's bindings: tests that need it bind it themselves. It shares only the
// root class with the probes, so it serves as the unrelated class in lookups and casts.
class ObjectUnbound : public LuaObject
{
};

namespace {

class LuaObjectTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        // Only the base gets greet, so a child answering it proves inheritance. The pointer
        // returned by create dies after the call, which leaves the new userdata as the sole owner.
        LuaClass<ObjectProbe>().method("greet", &ObjectProbe::greet).staticFunction("create", [] {
            return ObjectProbePtr(new ObjectProbe);
        });
        LuaClass<ObjectProbeChild, ObjectProbe>();
    }
    void TearDown() override
    {
        // The base teardown has to run first: probes still sitting in globals are released there,
        // and reading the count earlier would include them.
        LuaTest::TearDown();
        EXPECT_EQ(ObjectProbe::alive, 0);
    }

    // Wraps the object in a new userdata and moves it into the global. The userdata holds its own
    // reference, so callers may pass a temporary pointer.
    void pushGlobal(const std::string& name, const LuaObjectPtr& obj)
    {
        g_lua.pushObject(obj);
        g_lua.setGlobal(name);
    }
};

TEST_F(LuaObjectTest, FieldsAreSharedByEveryUserdataOfOneObject)
{
    ObjectProbePtr a(new ObjectProbe), b(new ObjectProbe);
    pushGlobal("a1", a);
    pushGlobal("a2", a);
    pushGlobal("b", b);
    // An object has no fields table until the first write, hence the nil at the start. The keys 5
    // and '5' name the same field, so a value written under the number is read back under the
    // string.
    run(R"(
        assert(a1:getFieldsTable() == nil)
        a1.score = 10
        assert(a2.score == 10 and b.score == nil)
        assert(a1:getFieldsTable() == a2:getFieldsTable() and a1:getFieldsTable().score == 10)
        assert(a1.nothing == nil)
        a1[5] = 'five' assert(a2['5'] == 'five')
    )");
    EXPECT_EQ(a->getLuaField<int>("score"), 10);
    EXPECT_FALSE(b->hasLuaField("score"));
    // The opposite direction: a field written natively is visible to the script.
    b->setLuaField("name", std::string("bee"));
    run("assert(b.name == 'bee')");
}

TEST_F(LuaObjectTest, AnOwnFieldHidesAClassMethodForThatObjectOnly)
{
    pushGlobal("a", ObjectProbePtr(new ObjectProbe));
    pushGlobal("b", ObjectProbePtr(new ObjectProbe));
    // Defining a:greet assigns to a's own fields and leaves the class table alone, so b still
    // reaches the bound method.
    run(R"(
        function a:greet() return 'mine' end
        assert(a:greet() == 'mine' and b:greet() == 'hello')
    )");
}

TEST_F(LuaObjectTest, ScriptAccessorsComeBeforeFieldsAndAreInherited)
{
    pushGlobal("child", ObjectProbePtr(new ObjectProbeChild));
    // Both accessors sit on the base while the object is a child. The setter consumes the write: 3
    // lands in stored and no fields table comes into being.
    run(R"(
        function ObjectProbe_fieldmethods.get_size(self) return 7 end
        function ObjectProbe_fieldmethods.set_size(self, v) rawset(_G, 'stored', v) end
        assert(child.size == 7)
        child.size = 3
        assert(stored == 3 and child:getFieldsTable() == nil)
    )");
}

// Lookups remember which names a class has no accessor for; an accessor a
// script adds later, on the class, a base or the root, is still found.
TEST_F(LuaObjectTest, AccessorsAddedAfterALookupAreFound)
{
    pushGlobal("child", ObjectProbePtr(new ObjectProbeChild));
    // The loop repeats each lookup before an accessor exists. The own field color then loses to
    // the getter added on the base, because accessors come before fields. Removing get_weight at
    // the end must bring nil back, so a remembered hit has to be forgotten as well.
    run(R"(
        child.color = 'own'
        for i = 1, 3 do assert(child.color == 'own' and child.weight == nil and child.mood == nil) end
        ObjectProbe_fieldmethods.get_color = function(self) return 'from base' end
        assert(child.color == 'from base')
        function LuaObject_fieldmethods.get_weight(self) return 70 end
        assert(child.weight == 70)
        ObjectProbeChild_fieldmethods.get_mood = function(self) return 'fine' end
        assert(child.mood == 'fine' and child:greet() ~= nil)
        LuaObject_fieldmethods.get_weight = nil
        assert(child.weight == nil)
    )");
}

// Lookups remember where a method was found; methods a script adds, replaces
// or removes later, on the class, a base or the root, are still what a
// lookup finds, and an own field still comes first.
TEST_F(LuaObjectTest, MethodsChangedAfterALookupAreFound)
{
    pushGlobal("child", ObjectProbePtr(new ObjectProbeChild));
    pushGlobal("probe", ObjectProbePtr(new ObjectProbe));
    // Each check runs two times, so the second answer may come from what the first one remembered.
    // The greet method is added to the child, replaced and removed, which uncovers the base's
    // 'hello' again; then the base's own version changes. Clearing the own field at the end
    // uncovers 'base', not the original 'hello'.
    run(R"(
        local function twice(f) f() f() end
        twice(function() assert(child:greet() == 'hello' and child.extra == nil and child[1] == nil) end)
        function ObjectProbeChild:greet() return 'child' end
        twice(function() assert(child:greet() == 'child' and probe:greet() == 'hello') end)
        ObjectProbeChild.greet = function() return 'replaced' end
        twice(function() assert(child:greet() == 'replaced') end)
        ObjectProbeChild.greet = nil
        twice(function() assert(child:greet() == 'hello') end)
        ObjectProbe.greet = function() return 'base' end
        twice(function() assert(child:greet() == 'base' and probe:greet() == 'base') end)
        function LuaObject.extra() return 'root' end
        twice(function() assert(child.extra() == 'root') end)
        child.greet = function() return 'own' end
        twice(function() assert(child:greet() == 'own' and probe:greet() == 'base') end)
        child.greet = nil
        twice(function() assert(child:greet() == 'base') end)
    )");
}

// The lookup of one class called by hand on an object of another answers for
// that object, however often it ran on its own class before.
TEST_F(LuaObjectTest, ALookupCalledByHandOnAnotherClassAnswersForThatObject)
{
    LuaClass<ObjectUnbound>();
    pushGlobal("probe", ObjectProbePtr(new ObjectProbe));
    pushGlobal("other", LuaObjectPtr(new ObjectUnbound));
    // Each round first does an ordinary probe lookup, then hands the probe's __index an object of
    // the other class. That call must find only, which the probes lack, and must not find greet,
    // which it has just found for a probe.
    run(R"(
        function ObjectUnbound:only() return 'other' end
        for i = 1, 3 do
            assert(probe.only == nil and probe:greet() == 'hello')
            assert(ObjectProbe_mt.__index(other, 'only')() == 'other')
            assert(ObjectProbe_mt.__index(other, 'greet') == nil)
            assert(ObjectUnbound_mt.__index(probe, 'greet') ~= nil)
        end
    )");
}

TEST_F(LuaObjectTest, EqualityIsIdentityAndEveryPushIsANewUserdata)
{
    ObjectProbePtr a(new ObjectProbe);
    pushGlobal("a1", a);
    pushGlobal("a2", a);
    pushGlobal("b", ObjectProbePtr(new ObjectProbe));
    // The two userdata differ, so rawequal is false and == holds through the __eq event. Table
    // keys compare raw, so one object used as a key through both globals makes two entries.
    run(R"(
        assert(a1 == a2 and a1 ~= b and not rawequal(a1, a2))
        local t = {} t[a1] = 1 t[a2] = 2
        assert(t[a1] == 1 and t[a2] == 2)
    )");
    // One reference from the local pointer and one from each of the two userdata.
    EXPECT_EQ(a->getUseCount(), 3);
}

TEST_F(LuaObjectTest, AnObjectOnlyLuaHoldsDiesWithItsLastUserdata)
{
    ObjectProbe* raw = new ObjectProbe;
    {
        // The native pointer ends with this block, leaving the two userdata as the only owners.
        ObjectProbePtr obj(raw);
        pushGlobal("x", obj);
        pushGlobal("y", obj);
    }
    EXPECT_EQ(ObjectProbe::alive, 1);
    EXPECT_EQ(g_lua.getTotalObjRefs(), 2);
    run("x = nil");
    // Assigning nil merely makes the userdata unreachable. Its reference is given back when the
    // collector reaches it, so a full collection is forced before counting.
    g_lua.collectGarbage();
    EXPECT_EQ(g_lua.getTotalObjRefs(), 1);
    EXPECT_EQ(ObjectProbe::alive, 1);
    EXPECT_EQ(eval<int>("y:getUseCount()"), 2); // the userdata and the call itself
    run("y = nil");
    g_lua.collectGarbage();
    EXPECT_EQ(g_lua.getTotalObjRefs(), 0);
    EXPECT_EQ(ObjectProbe::alive, 0);
}

TEST_F(LuaObjectTest, NativeOwnersKeepAnObjectAliveAfterLuaLetsGo)
{
    ObjectProbePtr obj(new ObjectProbe);
    pushGlobal("x", obj);
    run("x.note = 'kept' x = nil");
    g_lua.collectGarbage();
    EXPECT_EQ(obj->getUseCount(), 1);
    // Fields belong to the object and not to the userdata, so what the script wrote outlives x.
    EXPECT_EQ(obj->getLuaField<std::string>("note"), "kept");
    obj->releaseLuaFieldsTable();
    EXPECT_FALSE(obj->hasLuaField("note"));
    // a write after the release makes a new table
    obj->setLuaField("note", 2);
    EXPECT_EQ(obj->getLuaField<int>("note"), 2);
}

TEST_F(LuaObjectTest, ClassNamesAreTheDynamicClass)
{
    // The pointer is typed as the base, so the expected name can come only from the runtime type.
    pushGlobal("child", ObjectProbePtr(new ObjectProbeChild));
    EXPECT_EQ(eval<std::string>("child:getClassName()"), "ObjectProbeChild");
    EXPECT_EQ(eval<std::string>("child:greet()"), "hello");
    EXPECT_EQ(ObjectProbeChild().getClassName(), "ObjectProbeChild");
}

TEST_F(LuaObjectTest, ObjectEventsCalledByHandOnOtherValuesAreLuaErrors)
{
    stdoutOf([&] {
        EXPECT_NE(errorOf("ObjectProbe_mt.__index({}, 'x')"), "");
        EXPECT_NE(errorOf("ObjectProbe_mt.__newindex(1, 'x', 2)"), "");
        EXPECT_NE(errorOf("LuaObject.getFieldsTable(nil)").find("failed to call a member function"), std::string::npos);
    });
    // Unlike the index events above, __eq answers false for plain tables instead of raising an
    // error.
    run("assert(ObjectProbe_mt.__eq({}, {}) == false)");
    // a collection event run by hand releases the object once; the real one finds nothing left
    pushGlobal("x", ObjectProbePtr(new ObjectProbe));
    // The manual collection leaves x as a userdata without an object, which is why the later
    // method call reports 'not an object'. Passing a number to __gc raises no error.
    run("getmetatable(x).__gc(x) ObjectProbe_mt.__gc(42)");
    EXPECT_EQ(ObjectProbe::alive, 0);
    EXPECT_NE(errorOf("x:greet()").find("not an object"), std::string::npos);
    run("x = nil");
    g_lua.collectGarbage();
}

TEST_F(LuaObjectTest, ObjectCastsToClassPointers)
{
    pushGlobal("child", ObjectProbePtr(new ObjectProbeChild));
    g_lua.getGlobal("child");
    EXPECT_TRUE(g_lua.castValue<stdext::shared_object_ptr<ObjectProbeChild>>());
    // an object of another class casts to null without an error
    LuaClass<ObjectUnbound>();
    g_lua.pushObject(LuaObjectPtr(new ObjectUnbound));
    EXPECT_FALSE(g_lua.castValue<ObjectProbePtr>());
    // nil is null, a non-object userdata holds no object
    g_lua.pushNil();
    EXPECT_FALSE(g_lua.castValue<ObjectProbePtr>());
    g_lua.evaluateExpression("newproxy()");
    EXPECT_FALSE(g_lua.castValue<LuaObjectPtr>());
    g_lua.pushInteger(3);
    // A number is neither an object nor nil, so the cast throws where the cases above gave null.
    EXPECT_THROW(g_lua.castValue<ObjectProbePtr>(), LuaBadValueCastException);
    g_lua.clearStack();
}

TEST_F(LuaObjectTest, ManyObjectsCreatedPushedCollectedAndDestroyed)
{
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 200; ++i) {
            ObjectProbePtr obj(i % 2 ? new ObjectProbe : new ObjectProbeChild);
            g_lua.pushObject(obj);
            // Keeps i = 0, 3, ... 198 under names that each round reuses, so the previous round's
            // objects lose their global and become garbage.
            if (i % 3 == 0)
                g_lua.setGlobal("keep" + std::to_string(i));
            else
                g_lua.pop();
            // Fields are set whether or not Lua keeps the object: i = 15 is held by a global,
            // while the userdata of i = 5 has already been popped.
            if (i % 5 == 0)
                obj->setLuaField("n", i);
        }
        run("local made = {} for i = 1, 200 do local o = ObjectProbe.create() o.i = i made[i] = o end");
        g_lua.collectGarbage();
        // Steps of 3 from 0 to 198 give 67 globals, the upper bound on live references. The 200
        // objects made by the script hung on a local table and are garbage by now.
        EXPECT_LE(g_lua.getTotalObjRefs(), 67);
    }
}

// Objects still held by Lua at the end are released while the state closes.
TEST(LuaObjectLifecycleTest, TerminateReleasesWhatOnlyLuaStillHolds)
{
    g_lua.init();
    LuaClass<ObjectProbe>();
    g_lua.pushObject(ObjectProbePtr(new ObjectProbe));
    g_lua.setGlobal("kept");
    g_lua.pushObject(ObjectProbePtr(new ObjectProbe));
    g_lua.pop();
    // The popped userdata is unreachable but not yet collected, so it still counts beside the
    // global one.
    EXPECT_EQ(g_lua.getTotalObjRefs(), 2);
    g_lua.terminate();
    EXPECT_EQ(g_lua.getTotalObjRefs(), 0);
    EXPECT_EQ(g_lua.getTotalFuncRefs(), 0);
    EXPECT_EQ(ObjectProbe::alive, 0);
}

} // namespace
