#pragma once

// Turns any native callable into a LuaCppFunction, so that no binding is ever
// written against the stack by hand. A call from Lua first makes the frame
// hold exactly the parameters (extra arguments are dropped, missing ones are
// nil), converts them, last parameter first, calls the function and pushes
// its result. Included by luainterface.h; include that one.

#include "luaexception.h"

#include <framework/stdext/demangle.h>

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace luabinder {

// ---- what a callable takes and gives ------------------------------------------

template<typename F> struct callable_traits : callable_traits<decltype(&std::remove_cvref_t<F>::operator())>
{
    static constexpr bool is_member = false;
};

template<typename R, typename... A> struct callable_traits<R (*)(A...)>
{
    typedef R result_type;
    typedef std::tuple<A...> arguments;
    static constexpr bool is_member = false;
};
template<typename R, typename... A> struct callable_traits<R (*)(A...) noexcept> : callable_traits<R (*)(A...)>
{
};

template<typename R, class C, typename... A> struct callable_traits<R (C::*)(A...)>
{
    typedef R result_type;
    typedef std::tuple<A...> arguments;
    typedef C class_type;
    static constexpr bool is_member = true;
};
template<typename R, class C, typename... A>
struct callable_traits<R (C::*)(A...) const> : callable_traits<R (C::*)(A...)>
{
};
template<typename R, class C, typename... A>
struct callable_traits<R (C::*)(A...) noexcept> : callable_traits<R (C::*)(A...)>
{
};
template<typename R, class C, typename... A>
struct callable_traits<R (C::*)(A...) const noexcept> : callable_traits<R (C::*)(A...)>
{
};

template<typename T> using value_t = std::remove_cvref_t<T>;

// ---- arguments and results ------------------------------------------------------

[[noreturn]] void throwNilObject();

// Makes the frame hold exactly n values: extra arguments at the end are
// dropped, missing ones are nil.
inline void adjustArguments(lua_State* L, int n)
{
    if (lua_gettop(L) != n)
        lua_settop(L, n);
}

// Casts the value at a stack position straight into its argument slot.
template<typename T> inline void castArgument(int index, T& value)
{
    if (!luavalue_cast(index, value)) [[unlikely]]
        g_lua.throwBadValueCast<T>(index);
}

// Casts the values at stack positions 1..n into the tuple, the last parameter
// first, as they would come off the top of the stack.
template<typename Tuple, std::size_t... I> void castArguments(Tuple& args, std::index_sequence<I...>)
{
    constexpr std::size_t n = sizeof...(I);
    (castArgument(static_cast<int>(n - I), std::get<n - 1 - I>(args)), ...);
}

// The arguments of a call, taken off the frame, which is then empty. A
// missing scalar is read as the nil above the top, so only calls with other
// parameter types need the frame padded first; extra arguments go with the
// rest of the frame.
template<typename... A> [[gnu::always_inline]] inline std::tuple<value_t<A>...> takeArguments()
{
    lua_State* L = g_lua.getLuaState();
    std::tuple<value_t<A>...> args;
    if constexpr (!(stack_scalar<value_t<A>> && ...))
        adjustArguments(L, static_cast<int>(sizeof...(A)));
    castArguments(args, std::index_sequence_for<A...>{});
    lua_settop(L, 0);
    return args;
}

// Calls f with the converted arguments (by value parameters get them moved)
// and pushes the result; returns the number of values pushed.
template<typename R, typename... A, typename F, typename Tuple, std::size_t... I>
int callAndPush(F&& f, Tuple& args, std::index_sequence<I...>)
{
    if constexpr (std::is_void_v<R>) {
        std::invoke(std::forward<F>(f), std::forward<A>(std::get<I>(args))...);
        return 0;
    } else {
        decltype(auto) result = std::invoke(std::forward<F>(f), std::forward<A>(std::get<I>(args))...);
        // A scalar result is the only value on the frame emptied for the call;
        // the frame is checked once the call returns (callBound).
        if constexpr (stack_scalar<value_t<decltype(result)>>) {
            pushScalar(g_lua.getLuaState(), result);
            return 1;
        } else {
            return g_lua.polymorphicPush(result);
        }
    }
}

// The first of the results a handler left on the stack, converted to R;
// R() when there is none or it does not convert.
void dropExtraResults(int rets);
void reportBadResult(const LuaBadValueCastException& e);
template<typename R> R takeResult(int rets)
{
    if constexpr (std::is_void_v<R>) {
        g_lua.pop(rets);
    } else {
        if (rets <= 0)
            return R();
        dropExtraResults(rets);
        R value;
        if (!luavalue_cast(-1, value)) {
            reportBadResult(LuaBadValueCastException(g_lua.typeName(), stdext::demangle_type<R>()));
            value = R();
        }
        g_lua.pop();
        return value;
    }
}

// ---- bound functions -------------------------------------------------------------

// A native function made into a LuaCppFunction, and the C function its closure
// runs in place of the one of every LuaCppFunction (null: that one).
struct BoundFunction
{
    LuaCppFunction function;
    int (*callback)(lua_State*);
    // What the callback reads from the closure's second upvalue and calls
    // itself, without going through the function above: a function pointer,
    // or (given by target) the callable held by the closure's own copy of
    // the function.
    void* direct = nullptr;
    void* (*target)(LuaCppFunction&) = nullptr;
};

template<typename Call>
constexpr bool stateless_call = std::is_empty_v<Call>&& std::is_trivially_default_constructible_v<Call>;

// The C function of a bound call. A callable without state (a lambda that
// captures nothing) is made anew for each call, so the call reads nothing from
// the closure; any other is the one the function userdata holds, called
// directly.
template<typename Call> int callBound(lua_State* L)
{
    if constexpr (stateless_call<Call>) {
        return LuaInterface::runCppCallback<true>(L, [] { return Call()(&g_lua); });
    } else {
        // While the state closes, function userdata are collected before the
        // closures that hold them are gone: the checked way then.
        if (g_lua.isClosing()) [[unlikely]] {
            LuaCppFunction* funcPtr = *static_cast<LuaCppFunction**>(lua_touserdata(L, lua_upvalueindex(1)));
            VALIDATE(funcPtr);
            return LuaInterface::runCppCallback<true>(L, [funcPtr] { return (*funcPtr)(&g_lua); });
        }
        Call* call = static_cast<Call*>(lua_touserdata(L, lua_upvalueindex(2)));
        return LuaInterface::runCppCallback<true>(L, [call] { return (*call)(&g_lua); });
    }
}

template<typename Call> BoundFunction makeBound(Call call)
{
    BoundFunction bound{LuaCppFunction(std::move(call)), &callBound<Call>};
    if constexpr (!stateless_call<Call>)
        bound.target = [](LuaCppFunction& function) -> void* { return function.template target<Call>(); };
    return bound;
}

template<typename F, typename R, typename... A> struct FreeCall
{
    [[no_unique_address]] F function;

    int operator()(LuaInterface*)
    {
        auto args = takeArguments<A...>();
        return callAndPush<R, A...>(function, args, std::index_sequence_for<A...>{});
    }
};

template<typename F, typename R, typename... A>
[[gnu::always_inline]] inline int callFunctionPointer(lua_State* L, F function)
{
    return LuaInterface::runCppCallback<true>(L, [function] {
        auto args = takeArguments<A...>();
        return callAndPush<R, A...>(function, args, std::index_sequence_for<A...>{});
    });
}

// The C function of a bound function pointer: the pointer is the closure's
// second upvalue, called directly.
template<typename F, typename R, typename... A> int callPointer(lua_State* L)
{
    return callFunctionPointer<F, R, A...>(L, reinterpret_cast<F>(lua_touserdata(L, lua_upvalueindex(2))));
}

// The function pointers of one type bound so far, each with a C function of
// its own that reads it from here: no runtime call to reach the closure's
// upvalue. A slot is never given back, and a pointer bound again (the
// bindings run once for every state) finds its own; the pointers bound once
// the slots are taken go through callPointer.
constexpr std::size_t PointerSlots = 16;
template<typename F> struct PointerSlotTable
{
    static inline F slots[PointerSlots] = {};
};

template<typename F, typename R, std::size_t I, typename... A> int callPointerSlot(lua_State* L)
{
    return callFunctionPointer<F, R, A...>(L, PointerSlotTable<F>::slots[I]);
}

template<typename F, typename R, typename... A, std::size_t... I>
int (*pointerSlotCallback(F f, std::index_sequence<I...>))(lua_State*)
{
    static constexpr int (*callbacks[])(lua_State*) = {&callPointerSlot<F, R, I, A...>...};
    F* slots = PointerSlotTable<F>::slots;
    for (std::size_t i = 0; i < PointerSlots; ++i) {
        if (!slots[i])
            slots[i] = f;
        if (slots[i] == f)
            return callbacks[i];
    }
    return nullptr;
}

template<typename F, typename R, typename... A> BoundFunction bind_fun_impl(F f, std::tuple<A...>*)
{
    if constexpr (std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>) {
        BoundFunction bound = makeBound(FreeCall<F, R, A...>{f});
        bound.target = nullptr;
        if (f) {
            if (auto callback = pointerSlotCallback<F, R, A...>(f, std::make_index_sequence<PointerSlots>{})) {
                bound.callback = callback;
                return bound;
            }
        }
        bound.callback = &callPointer<F, R, A...>;
        bound.direct = reinterpret_cast<void*>(f);
        return bound;
    } else {
        return makeBound(FreeCall<F, R, A...>{std::move(f)});
    }
}

// A free or static function, or any function object.
template<typename F> BoundFunction bind_fun(F f)
{
    typedef callable_traits<std::decay_t<F>> traits;
    return bind_fun_impl<std::decay_t<F>, typename traits::result_type>(
        std::move(f), static_cast<typename traits::arguments*>(nullptr));
}

// A member function called on a fixed object (a singleton).
template<typename M, class O> BoundFunction bind_singleton_mem_fun(M method, O* instance)
{
    typedef callable_traits<M> traits;
    static_assert(traits::is_member, "a singleton function is a member function of the singleton's class");
    typedef typename traits::result_type R;
    return [method, instance]<typename... A>(std::tuple<A...>*) -> BoundFunction {
        return makeBound([method, instance](LuaInterface*) -> int {
            auto args = takeArguments<A...>();
            return callAndPush<R, A...>(
                [&](auto&&... a) -> decltype(auto) { return (instance->*method)(std::forward<decltype(a)>(a)...); },
                args, std::index_sequence_for<A...>{});
        });
    }(static_cast<typename traits::arguments*>(nullptr));
}

// A member function of C: the first Lua argument is the object. Member
// functions are called through the pointer, so a virtual method bound once on
// a base class runs the override of the object's class.
template<class C, typename M>
requires callable_traits<M>::is_member BoundFunction bind_mem_fun(M method)
{
    typedef callable_traits<M> traits;
    typedef typename traits::result_type R;
    return [method]<typename... A>(std::tuple<A...>*) -> BoundFunction {
        return makeBound([method](LuaInterface*) -> int {
            auto args = takeArguments<stdext::shared_object_ptr<C>, A...>();
            C* self = std::get<0>(args).get();
            if (!self)
                throwNilObject();
            return callAndPush<R, stdext::shared_object_ptr<C>, A...>(
                [&](const stdext::shared_object_ptr<C>&, auto&&... a) -> decltype(auto) {
                    return (self->*method)(std::forward<decltype(a)>(a)...);
                },
                args, std::index_sequence_for<stdext::shared_object_ptr<C>, A...>{});
        });
    }(static_cast<typename traits::arguments*>(nullptr));
}

// A callable whose first parameter is the object, bound as a member function
// of C: a nil object or one of another class fails like a member call does.
template<typename F, typename R, typename Self, typename... A> struct MemberCall
{
    [[no_unique_address]] F function;

    int operator()(LuaInterface*)
    {
        auto args = takeArguments<Self, A...>();
        if (!std::get<0>(args))
            throwNilObject();
        return callAndPush<R, Self, A...>(function, args, std::index_sequence_for<Self, A...>{});
    }
};

template<class C, typename F>
requires(!callable_traits<F>::is_member) BoundFunction bind_mem_fun(F function)
{
    typedef callable_traits<std::decay_t<F>> traits;
    typedef typename traits::result_type R;
    return [&function]<typename Self, typename... A>(std::tuple<Self, A...>*) -> BoundFunction {
        return makeBound(MemberCall<std::decay_t<F>, R, Self, A...>{std::move(function)});
    }(static_cast<typename traits::arguments*>(nullptr));
}

// ---- Lua functions held by native code ------------------------------------------

// A Lua function referenced weakly: native code never keeps a script function
// alive by itself, so a callback the script dropped expires.
class WeakLuaFunction
{
public:
    // Takes the function on top of the stack (and pops it).
    static WeakLuaFunction fromTop();

    // Pushes the function; throws LuaException when it expired or its state
    // was closed since.
    void push() const;
    // Logs a failure of the call ("lua function callback failed: %s").
    static void reportFailure(const LuaException& e);

    template<typename R, typename... A> R call(const A&... args) const
    {
        try {
            push();
            const int numArgs = g_lua.polymorphicPush(args...);
            if constexpr (std::is_void_v<R>) {
                g_lua.pop(g_lua.safeCall(numArgs));
            } else {
                return takeResult<R>(g_lua.safeCall(numArgs));
            }
        } catch (const LuaException& e) {
            reportFailure(e);
        }
        if constexpr (!std::is_void_v<R>)
            return R();
    }

private:
    WeakLuaFunction(int weakRef, int stateId) : m_weakRef(weakRef), m_stateId(stateId) {}

    int m_weakRef;
    int m_stateId;
};

} // namespace luabinder

template<typename R, typename... A> bool luavalue_cast(int index, std::function<R(A...)>& func)
{
    if (g_lua.isFunction(index)) {
        g_lua.pushValue(index);
        const luabinder::WeakLuaFunction function = luabinder::WeakLuaFunction::fromTop();
        func = [function](A... args) -> R { return function.call<R>(args...); };
        return true;
    }
    if (g_lua.isNil(index)) {
        func = nullptr;
        return true;
    }
    return false;
}

template<typename R, typename... A> int push_luavalue(const std::function<R(A...)>& func)
{
    if (!func) {
        g_lua.pushNil();
        return 1;
    }
    g_lua.pushCppFunction(luabinder::bind_fun(func));
    return 1;
}
