#pragma once

// The script interface of a class or singleton, written as a declaration at
// the end of its binding file:
//
//     LuaClass<ScheduledEvent, Event>()
//         .method("nextCycle", &ScheduledEvent::nextCycle)
//         .method("delay", &ScheduledEvent::delay);
//
//     LuaSingleton("g_clock", &g_clock)
//         .function("millis", &Clock::millis);
//
//     LuaGlobals().function("ucwords", &ucwordsCopy);
//
// Every entry goes through the binder, so no binding touches the stack.

#include "luainterface.h"

#include <string>
#include <type_traits>

// A second declaration of a class or singleton adds its names to the tables
// of the first (the tables are made once); a later name replaces an earlier
// one of the same name.
template<class C, class B = LuaObject> class LuaClass
{
public:
    LuaClass()
    {
        if (!g_lua.isRegisteredClass(stdext::demangle_class<C>()))
            g_lua.registerClass<C, B>();
        else
            VALIDATE(g_lua.hasScriptBase(stdext::demangle_class<C>(), stdext::demangle_class<B>()));
    }

    // A member function of C or of a base (called with a colon), or a callable
    // whose first parameter is a counted pointer to C.
    template<typename F> LuaClass& method(const std::string& name, F function)
    {
        g_lua.bindClassMemberFunction<C>(name, std::move(function));
        return *this;
    }
    // Called with a dot: factories and other class functions.
    template<typename F> LuaClass& staticFunction(const std::string& name, F function)
    {
        g_lua.bindClassStaticFunction<C>(name, std::move(function));
        return *this;
    }
    // The few functions that need the stack itself.
    LuaClass& raw(const std::string& name, const LuaCppFunction& function)
    {
        g_lua.registerClassFunction(stdext::demangle_class<C>(), name, function);
        return *this;
    }
};

template<class O> class LuaSingleton
{
public:
    LuaSingleton(std::string name, O* instance) : m_name(std::move(name)), m_instance(instance)
    {
        if (!g_lua.isGlobalTable(m_name))
            g_lua.registerSingletonClass(m_name);
    }

    // A member function runs on the singleton; any other callable as it is.
    template<typename F> LuaSingleton& function(const std::string& name, F function)
    {
        if constexpr (std::is_member_function_pointer_v<F>)
            g_lua.bindSingletonFunction(m_name, name, function, m_instance);
        else
            g_lua.bindSingletonFunction(m_name, name, std::move(function));
        return *this;
    }
    LuaSingleton& raw(const std::string& name, const LuaCppFunction& function)
    {
        g_lua.registerClassFunction(m_name, name, function);
        return *this;
    }

private:
    std::string m_name;
    O* m_instance;
};

class LuaGlobals
{
public:
    template<typename F> LuaGlobals& function(const std::string& name, F function)
    {
        g_lua.bindGlobalFunction(name, std::move(function));
        return *this;
    }
    LuaGlobals& raw(const std::string& name, const LuaCppFunction& function)
    {
        g_lua.registerGlobalFunction(name, function);
        return *this;
    }
};
