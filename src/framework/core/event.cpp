#include "event.h"

#include <cstddef>
#include <new>
#include <utility>

namespace {
// A busy loop makes and frees thousands of events per turn, more than the
// general allocator keeps at hand, so each thread keeps its own stock of
// freed event blocks. A block freed on another thread than the one that
// made it simply joins that thread's stock.
class EventBlockCache
{
public:
    static constexpr std::size_t MaxBlocks = 1024;

    ~EventBlockCache();
    void* take()
    {
        Node* node = m_head;
        if (!node)
            return nullptr;
        m_head = node->next;
        --m_count;
        return node;
    }
    bool give(void* block)
    {
        if (m_count == MaxBlocks)
            return false;
        m_head = new (block) Node{m_head};
        ++m_count;
        return true;
    }

private:
    struct Node
    {
        Node* next;
    };
    Node* m_head = nullptr;
    std::size_t m_count = 0;
};

// Blocks that outlive the thread's cache (freed during the thread's own
// teardown) go straight back to the general allocator.
thread_local bool t_cacheGone = false;
thread_local EventBlockCache t_cache;

EventBlockCache::~EventBlockCache()
{
    t_cacheGone = true;
    while (void* block = take())
        ::operator delete(block);
}

// The sanitizer build lets the general allocator see every event, so that a
// use after free is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UseCache = false;
#else
constexpr bool UseCache = true;
#endif
} // namespace

void* Event::operator new(std::size_t size)
{
    if (UseCache && size == sizeof(Event) && !t_cacheGone) {
        if (void* block = t_cache.take())
            return block;
    }
    return ::operator new(size);
}

void Event::operator delete(void* block, std::size_t size)
{
    if (UseCache && size == sizeof(Event) && !t_cacheGone && t_cache.give(block))
        return;
    ::operator delete(block);
}

Event::Event(std::function<void()> callback) : m_callback(std::move(callback)) {}

Event::~Event() = default;

void Event::execute()
{
    // Taken out before the call: the callback is released whether it returns
    // or throws, and a callback that holds its own event breaks the cycle.
    std::function<void()> callback = std::move(m_callback);
    m_callback = nullptr;
    if (m_canceled || m_executed || !callback)
        return;
    try {
        callback();
    } catch (...) {
        m_executed = true;
        throw;
    }
    m_executed = true;
}

void Event::cancel()
{
    m_canceled = true;
    m_callback = nullptr;
}
