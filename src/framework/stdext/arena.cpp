#include "arena.h"

#include <algorithm>
#include <new>

namespace stdext {

namespace {

// Before every allocation: the arena it came from, null for the heap. Sixteen
// bytes keep the object after it aligned as the heap aligns.
struct alignas(16) block_header
{
    arena* owner;
};
static_assert(sizeof(block_header) == 16);

constexpr std::size_t BlockSize = std::size_t(1) << 20;
// More than any count of allocations, so that releases while the scope is
// open never bring the live count to 0.
constexpr int64 OpenBias = int64(1) << 62;

thread_local arena* t_current = nullptr;

std::size_t withHeader(std::size_t size)
{
    return (size + sizeof(block_header) + 15) & ~std::size_t(15);
}

} // namespace

arena::scope::scope() : m_arena(new arena), m_previous(t_current)
{
    m_arena->m_live.store(OpenBias, std::memory_order_relaxed);
    t_current = m_arena;
}

arena::scope::~scope()
{
    t_current = m_previous;
    m_arena->drop(OpenBias - m_arena->m_made);
}

arena::~arena()
{
    for (std::byte* block : m_blocks)
        ::operator delete(block);
}

void arena::drop(int64 count) noexcept
{
    if (m_live.fetch_sub(count, std::memory_order_acq_rel) == count)
        delete this;
}

void* arena::take(std::size_t size)
{
    if (static_cast<std::size_t>(m_end - m_next) < size) {
        const std::size_t blockSize = std::max(size, BlockSize);
        m_blocks.reserve(m_blocks.size() + 1);
        m_next = static_cast<std::byte*>(::operator new(blockSize));
        m_end = m_next + blockSize;
        m_blocks.push_back(m_next);
    }
    void* at = m_next;
    m_next += size;
    ++m_made;
    return at;
}

void* arena::allocate(std::size_t size)
{
    if (size > std::size_t(-1) / 2)
        throw std::bad_alloc();
    const std::size_t total = withHeader(size);
    arena* owner = t_current;
    auto* header = static_cast<block_header*>(owner ? owner->take(total) : ::operator new(total));
    header->owner = owner;
    return header + 1;
}

void arena::release(void* block) noexcept
{
    block_header* header = static_cast<block_header*>(block) - 1;
    if (header->owner)
        header->owner->drop(1);
    else
        ::operator delete(header);
}

} // namespace stdext
