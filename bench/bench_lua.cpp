// The binder against hand-written lua_CFunctions doing the same work, and a
// named event raised with callLuaField against lua_getfield + lua_pcall by
// hand. The calls run from a LuaJIT loop, as script code makes them; each
// pair also runs side by side in one benchmark that reports binder / hand.
//
// Member calls are measured twice. With the lookup, obj:getX() finds the
// method through our object events against a hand-written binding whose
// metatable's __index is a C function making the same three steps in the
// same order: the class's accessor table, the object's own fields table
// (both objects have one, holding an event handler), the methods table.
// Without it, both call a method fetched once into a local.

#include <framework/luaengine/luabindings.h>

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <functional>

class BenchPoint : public LuaObject
{
public:
    int getX() const { return m_x; }
    int m_x = 3;
    // The hand-written binding's own fields table, a registry reference.
    int handFieldsRef = LUA_NOREF;
};

namespace {

// What a binding written against the stack would do: find the object in the
// userdata, make sure it is a BenchPoint, call, push.
int handGetX(lua_State* L)
{
    auto** slot = static_cast<LuaObject**>(lua_touserdata(L, 1));
    auto* point = slot ? dynamic_cast<BenchPoint*>(*slot) : nullptr;
    if (!point)
        return luaL_error(L, "not a point");
    lua_pushinteger(L, point->getX());
    return 1;
}

// The lookup a hand-written binding with accessors and script fields makes:
// userdata 1, key 2; upvalues: the accessor table, the methods table, the
// metatable. Like ours, it makes sure that what it reads is its userdata:
// scripts can reach the event and call it on anything.
int handIndex(lua_State* L)
{
    lua_settop(L, 2);
    auto** slot = static_cast<LuaObject**>(lua_touserdata(L, 1));
    if (!slot || !lua_getmetatable(L, 1) || !lua_rawequal(L, -1, lua_upvalueindex(3)) || !*slot)
        return luaL_error(L, "not an object");
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) {
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        return 1;
    }
    lua_pop(L, 1);
    const int fields = static_cast<BenchPoint*>(*slot)->handFieldsRef;
    if (fields != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fields);
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 2);
    }
    lua_rawget(L, lua_upvalueindex(2));
    return 1;
}

int addInts(int a, int b)
{
    return a + b;
}

int handAdd(lua_State* L)
{
    lua_pushinteger(L, lua_tointeger(L, 1) + lua_tointeger(L, 2));
    return 1;
}

constexpr int CallsPerRound = 10000;

// A state with both forms registered, the loops compiled, and one point.
class LuaBench
{
public:
    LuaBench()
    {
        g_lua.init();
        LuaClass<BenchPoint>().method("getX", &BenchPoint::getX);
        // Most bindings name a function; a lambda that captures nothing is
        // the other common form, and the binder calls the two differently.
        LuaGlobals().function("add", [](int a, int b) { return a + b; }).function("addPointer", &addInts);
        g_lua.pushCFunction(&handAdd);
        g_lua.setGlobal("handAdd");

        point = stdext::shared_object_ptr<BenchPoint>(new BenchPoint);
        g_lua.pushObject(point);
        g_lua.setGlobal("point");
        makeHandPoint();
        g_lua.loadBuffer("function point:onEvent(v) last = v end", "=bench");
        g_lua.safeCall(0, 0);

        m_memberLoop = loop("local p, s = point, 0 for i = 1, n do s = s + p:getX() end return s");
        m_handMemberLoop = loop("local p, s = handPoint, 0 for i = 1, n do s = s + p:getX() end return s");
        m_memberNoLookupLoop = loop("local p, s = point, 0 local f = p.getX for i = 1, n do s = s + f(p) end return s");
        m_handMemberNoLookupLoop =
            loop("local p, s = handPoint, 0 local f = p.getX for i = 1, n do s = s + f(p) end return s");
        m_freeLoop = loop("local s = 0 for i = 1, n do s = add(s, 1) end return s");
        m_freePointerLoop = loop("local s = 0 for i = 1, n do s = addPointer(s, 1) end return s");
        m_handFreeLoop = loop("local s = 0 for i = 1, n do s = handAdd(s, 1) end return s");
    }
    ~LuaBench()
    {
        for (int ref : {m_memberLoop, m_handMemberLoop, m_memberNoLookupLoop, m_handMemberNoLookupLoop, m_freeLoop,
                        m_freePointerLoop, m_handFreeLoop})
            g_lua.unref(ref);
        g_lua.terminate();
    }

    void memberCalls(int n) { runLoop(m_memberLoop, n); }
    void handMemberCalls(int n) { runLoop(m_handMemberLoop, n); }
    void memberNoLookupCalls(int n) { runLoop(m_memberNoLookupLoop, n); }
    void handMemberNoLookupCalls(int n) { runLoop(m_handMemberNoLookupLoop, n); }
    void freeCalls(int n) { runLoop(m_freeLoop, n); }
    void freePointerCalls(int n) { runLoop(m_freePointerLoop, n); }
    void handFreeCalls(int n) { runLoop(m_handFreeLoop, n); }

    void eventCalls(int n)
    {
        for (int i = 0; i < n; ++i)
            point->callLuaField("onEvent", i);
    }
    void handEventCalls(int n)
    {
        lua_State* L = g_lua.getLuaState();
        for (int i = 0; i < n; ++i) {
            g_lua.pushObject(point);
            lua_getfield(L, -1, "onEvent");
            lua_insert(L, -2);
            lua_pushinteger(L, i);
            if (lua_pcall(L, 2, 0, 0) != 0)
                lua_pop(L, 1);
        }
    }

    stdext::shared_object_ptr<BenchPoint> point;

private:
    // The same object under a hand-written metatable: no accessors, methods
    // { getX = handGetX }, and a fields table holding a handler as ours does.
    void makeHandPoint()
    {
        lua_State* L = g_lua.getLuaState();
        auto** slot = static_cast<LuaObject**>(lua_newuserdata(L, sizeof(LuaObject*)));
        *slot = point.get();
        lua_newtable(L); // metatable
        lua_newtable(L); // accessors
        lua_newtable(L); // methods
        lua_pushcfunction(L, &handGetX);
        lua_setfield(L, -2, "getX");
        lua_pushvalue(L, -3);
        lua_pushcclosure(L, &handIndex, 3);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "handPoint");
        lua_newtable(L);
        luaL_loadstring(L, "return function(self, v) last = v end");
        lua_call(L, 0, 1);
        lua_setfield(L, -2, "onEvent");
        point->handFieldsRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }

    static int loop(const std::string& body)
    {
        g_lua.loadBuffer("return function(n) " + body + " end", "=bench");
        g_lua.safeCall(0, 1);
        return g_lua.ref();
    }
    static void runLoop(int ref, int n)
    {
        g_lua.getRef(ref);
        g_lua.pushInteger(n);
        g_lua.safeCall(1, 1);
        benchmark::DoNotOptimize(g_lua.popInteger());
    }

    int m_memberLoop, m_handMemberLoop, m_memberNoLookupLoop, m_handMemberNoLookupLoop, m_freeLoop, m_freePointerLoop,
        m_handFreeLoop;
};

void runCalls(benchmark::State& state, void (LuaBench::*calls)(int))
{
    LuaBench bench;
    for (auto _ : state)
        (bench.*calls)(CallsPerRound);
    state.SetItemsProcessed(state.iterations() * CallsPerRound);
}

void BM_Lua_BoundMemberCall(benchmark::State& state)
{
    runCalls(state, &LuaBench::memberCalls);
}
void BM_Lua_HandWrittenMemberCall(benchmark::State& state)
{
    runCalls(state, &LuaBench::handMemberCalls);
}
void BM_Lua_BoundMemberCallNoLookup(benchmark::State& state)
{
    runCalls(state, &LuaBench::memberNoLookupCalls);
}
void BM_Lua_HandWrittenMemberCallNoLookup(benchmark::State& state)
{
    runCalls(state, &LuaBench::handMemberNoLookupCalls);
}
void BM_Lua_BoundFreeCall(benchmark::State& state)
{
    runCalls(state, &LuaBench::freeCalls);
}
void BM_Lua_BoundFunctionPointerCall(benchmark::State& state)
{
    runCalls(state, &LuaBench::freePointerCalls);
}
void BM_Lua_HandWrittenFreeCall(benchmark::State& state)
{
    runCalls(state, &LuaBench::handFreeCalls);
}
void BM_Lua_CallLuaField(benchmark::State& state)
{
    runCalls(state, &LuaBench::eventCalls);
}
void BM_Lua_HandWrittenGetfieldPcall(benchmark::State& state)
{
    runCalls(state, &LuaBench::handEventCalls);
}

double secondsOf(LuaBench& bench, void (LuaBench::*calls)(int))
{
    const auto begin = std::chrono::steady_clock::now();
    (bench.*calls)(CallsPerRound);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Both sides round by round in one state, alternating which goes first so
// that order effects stay out of the ratio.
void ratio(benchmark::State& state, void (LuaBench::*ours)(int), void (LuaBench::*hand)(int))
{
    LuaBench bench;
    double oursSeconds = 0, handSeconds = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst)
            oursSeconds += secondsOf(bench, ours);
        handSeconds += secondsOf(bench, hand);
        if (!oursFirst)
            oursSeconds += secondsOf(bench, ours);
        oursFirst = !oursFirst;
        // the userdata of the event calls pile up; collect outside the timing
        g_lua.collectGarbage();
    }
    const double calls = double(state.iterations()) * CallsPerRound;
    state.counters["binder_ns"] = oursSeconds / calls * 1e9;
    state.counters["hand_ns"] = handSeconds / calls * 1e9;
    state.counters["binder/hand"] = oursSeconds / handSeconds;
}

void BM_Lua_MemberCallRatio(benchmark::State& state)
{
    ratio(state, &LuaBench::memberCalls, &LuaBench::handMemberCalls);
}
void BM_Lua_MemberCallNoLookupRatio(benchmark::State& state)
{
    ratio(state, &LuaBench::memberNoLookupCalls, &LuaBench::handMemberNoLookupCalls);
}
void BM_Lua_FreeCallRatio(benchmark::State& state)
{
    ratio(state, &LuaBench::freeCalls, &LuaBench::handFreeCalls);
}
void BM_Lua_FunctionPointerCallRatio(benchmark::State& state)
{
    ratio(state, &LuaBench::freePointerCalls, &LuaBench::handFreeCalls);
}
void BM_Lua_CallLuaFieldRatio(benchmark::State& state)
{
    ratio(state, &LuaBench::eventCalls, &LuaBench::handEventCalls);
}

} // namespace

BENCHMARK(BM_Lua_BoundMemberCall);
BENCHMARK(BM_Lua_HandWrittenMemberCall);
BENCHMARK(BM_Lua_BoundMemberCallNoLookup);
BENCHMARK(BM_Lua_HandWrittenMemberCallNoLookup);
BENCHMARK(BM_Lua_BoundFreeCall);
BENCHMARK(BM_Lua_BoundFunctionPointerCall);
BENCHMARK(BM_Lua_HandWrittenFreeCall);
BENCHMARK(BM_Lua_CallLuaField);
BENCHMARK(BM_Lua_HandWrittenGetfieldPcall);
BENCHMARK(BM_Lua_MemberCallRatio)->Iterations(200)->UseRealTime();
BENCHMARK(BM_Lua_MemberCallNoLookupRatio)->Iterations(200)->UseRealTime();
BENCHMARK(BM_Lua_FreeCallRatio)->Iterations(200)->UseRealTime();
BENCHMARK(BM_Lua_FunctionPointerCallRatio)->Iterations(200)->UseRealTime();
BENCHMARK(BM_Lua_CallLuaFieldRatio)->Iterations(200)->UseRealTime();
