#pragma once

// Storage for many small objects that are made together and mostly die
// together, such as the tens of thousands of thing types of one data file.
// Made one by one on the heap, they cost a malloc each, and a reload frees
// them all into lists the next load searches again; the arena hands out
// consecutive bytes of large blocks instead and frees the blocks when the
// last of its objects is gone, whichever thread lets it go.
//
// A class opts in by deriving from arena_object; its objects then come from
// the arena of the scope open on the making thread, and from the heap where
// none is open. Objects need no more than 8-byte alignment: the pointer
// before each to its arena would take 16 bytes of every small object else.

#include "types.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace stdext {

class arena
{
public:
    // What every allocation is aligned to.
    static constexpr std::size_t Alignment = 8;

    // While it lives, allocate on this thread takes from a new arena. The
    // arena outlives the scope as long as objects made in it live.
    class scope
    {
    public:
        scope();
        ~scope();
        scope(const scope&) = delete;
        scope& operator=(const scope&) = delete;

    private:
        arena* m_arena;
        arena* m_previous;
    };

    // From the open arena, else from the heap; give it back with release.
    // The common case is inline: a load makes one call per object.
    static void* allocate(std::size_t size)
    {
        arena* owner = s_current;
        if (owner && size <= MaxSize) {
            const std::size_t total = withHeader(size);
            if (static_cast<std::size_t>(owner->m_end - owner->m_next) >= total) {
                auto* at = reinterpret_cast<header*>(owner->m_next);
                owner->m_next += total;
                ++owner->m_made;
                at->owner = owner;
                return at + 1;
            }
        }
        return allocateSlowly(size);
    }
    // The arenas alive in the process: one per scope open or object left.
    static int64 alive() { return s_alive.load(std::memory_order_relaxed); }

    static void release(void* block) noexcept
    {
        header* at = static_cast<header*>(block) - 1;
        if (at->owner)
            at->owner->drop(1);
        else
            freeFromHeap(at);
    }

private:
    // Before every allocation: the arena it came from, null for the heap.
    struct header
    {
        arena* owner;
    };
    static_assert(sizeof(header) == Alignment);
    enum : std::size_t { MaxSize = std::size_t(-1) / 2 };
    static constexpr std::size_t withHeader(std::size_t size)
    {
        return (size + sizeof(header) + Alignment - 1) & ~(Alignment - 1);
    }

    arena() { s_alive.fetch_add(1, std::memory_order_relaxed); }
    ~arena();
    static void* allocateSlowly(std::size_t size);
    static void freeFromHeap(header* at) noexcept;
    // Ends the life of count allocations (or of the scope's own share); the
    // last one frees the arena.
    void drop(int64 count) noexcept
    {
        if (m_live.fetch_sub(count, std::memory_order_acq_rel) == count)
            delete this;
    }

    static inline thread_local arena* s_current = nullptr;
    static inline std::atomic<int64> s_alive{0};
    std::vector<std::byte*> m_blocks;
    std::byte* m_next = nullptr;
    std::byte* m_end = nullptr;
    // Counted without atomics while the scope is open and added when it
    // closes; until then the live count holds a bias no release can reach.
    int64 m_made = 0;
    std::atomic<int64> m_live;
};

// The base that makes a class's objects arena objects: class T :
// public arena_object<T>.
template<typename T> struct arena_object
{
    static void* operator new(std::size_t size)
    {
        static_assert(alignof(T) <= arena::Alignment, "arena objects are 8-byte aligned");
        return arena::allocate(size);
    }
    static void operator delete(void* block) noexcept { arena::release(block); }
};

// A fixed-size array of plain values in the arena of the scope open when it
// was made (or on the heap), for the lists inside arena objects.
template<typename T> class arena_array
{
    static_assert(std::is_trivially_copy_constructible_v<T> && std::is_trivially_destructible_v<T>,
                  "arena_array holds plain values only");
    static_assert(alignof(T) <= arena::Alignment, "arena values are 8-byte aligned");

public:
    arena_array() = default;
    // count values, the i-th made by make(i); what make throws is passed on.
    template<typename F> arena_array(std::size_t count, F&& make) : m_size(count)
    {
        if (count == 0)
            return;
        m_data = static_cast<T*>(arena::allocate(count * sizeof(T)));
        try {
            for (std::size_t i = 0; i < count; ++i)
                new (m_data + i) T(make(i));
        } catch (...) {
            arena::release(m_data);
            throw;
        }
    }
    arena_array(std::span<const T> values) : arena_array(values.size(), [&](std::size_t i) { return values[i]; }) {}
    // count values as they lie in memory at bytes, which need no alignment.
    static arena_array from_bytes(const void* bytes, std::size_t count) requires std::is_trivially_copyable_v<T>
    {
        arena_array values;
        if (count) {
            values.m_data = static_cast<T*>(arena::allocate(count * sizeof(T)));
            values.m_size = count;
            std::memcpy(values.m_data, bytes, count * sizeof(T));
        }
        return values;
    }
    arena_array(const arena_array& other) : arena_array(other.span()) {}
    arena_array(arena_array&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
    {
    }
    ~arena_array()
    {
        if (m_data)
            arena::release(m_data);
    }
    arena_array& operator=(arena_array other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        return *this;
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const T* data() const { return m_data; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }
    std::span<const T> span() const { return {m_data, m_size}; }

private:
    T* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace stdext
