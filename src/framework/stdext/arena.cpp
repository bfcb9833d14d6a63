#include "arena.h"

#include <algorithm>
#include <new>

namespace stdext {

namespace {

constexpr std::size_t BlockSize = std::size_t(1) << 20;
// More than any count of allocations, so that releases while the scope is
// open never bring the live count to 0.
constexpr int64 OpenBias = int64(1) << 62;

} // namespace

arena::scope::scope() : m_arena(new arena), m_previous(s_current)
{
    m_arena->m_live.store(OpenBias, std::memory_order_relaxed);
    s_current = m_arena;
}

arena::scope::~scope()
{
    s_current = m_previous;
    m_arena->drop(OpenBias - m_arena->m_made);
}

arena::~arena()
{
    for (std::byte* block : m_blocks)
        ::operator delete(block);
    s_alive.fetch_sub(1, std::memory_order_relaxed);
}

void* arena::allocateSlowly(std::size_t size)
{
    if (size > MaxSize)
        throw std::bad_alloc();
    const std::size_t total = withHeader(size);
    arena* owner = s_current;
    header* at;
    if (owner) {
        // A new block; what was left of the last one stays unused.
        const std::size_t blockSize = std::max(total, BlockSize);
        owner->m_blocks.reserve(owner->m_blocks.size() + 1);
        std::byte* block = static_cast<std::byte*>(::operator new(blockSize));
        owner->m_blocks.push_back(block);
        owner->m_next = block + total;
        owner->m_end = block + blockSize;
        ++owner->m_made;
        at = reinterpret_cast<header*>(block);
    } else {
        at = static_cast<header*>(::operator new(total));
    }
    at->owner = owner;
    return at + 1;
}

void arena::freeFromHeap(header* at) noexcept
{
    ::operator delete(at);
}

} // namespace stdext
