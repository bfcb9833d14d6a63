#pragma once

#include <framework/luaengine/luaobject.h>

#include <cstddef>
#include <functional>

// A unit of deferred work. It runs at most once; its callback is released as
// soon as it has run or was canceled, so whatever the callback holds is freed
// early even while something still holds the event.
class Event : public LuaObject
{
public:
    explicit Event(std::function<void()> callback = {});
    ~Event() override;

    // Event blocks are recycled per thread; see event.cpp.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    virtual void execute();
    void cancel();

    bool isCanceled() const { return m_canceled; }
    bool isExecuted() const { return m_executed; }

protected:
    std::function<void()> m_callback;
    bool m_canceled = false;
    bool m_executed = false;
};

typedef stdext::shared_object_ptr<Event> EventPtr;
