#pragma once

// Attribute store for objects the program keeps by the thousand (items,
// houses, map attributes): a one-byte count of {key, value} entries, no spare
// capacity, searched linearly because it rarely holds more than a few.

#include "exception.h"
#include "format.h"
#include "packed_any.h"
#include "packed_vector.h"

#include <cstddef>
#include <utility>

namespace stdext {

template<typename Key> class packed_storage
{
public:
    struct entry
    {
        entry(Key key, packed_any value) noexcept : key(key), value(std::move(value)) {}

        Key key;
        packed_any value;
    };

    typedef typename packed_vector<entry>::const_iterator const_iterator;

    static constexpr std::size_t max_entries = packed_vector<entry>::max_elements;

    template<typename T> void set(Key key, T&& value)
    {
        if (entry* e = find(key)) {
            e->value = std::forward<T>(value);
            return;
        }
        if (m_entries.size() == max_entries)
            throw_exception(
                format("packed_storage is full: it holds at most %d entries", static_cast<int>(max_entries)));
        m_entries.emplace_back(key, packed_any(std::forward<T>(value)));
    }

    template<typename T> T get(Key key) const
    {
        if (const entry* e = find(key))
            return packed_any_cast<T>(e->value);
        return T();
    }

    bool has(Key key) const { return find(key) != nullptr; }

    bool remove(Key key)
    {
        const entry* e = find(key);
        if (!e)
            return false;
        m_entries.erase(e);
        return true;
    }

    void clear() noexcept { m_entries.clear(); }
    std::size_t size() const noexcept { return m_entries.size(); }
    bool empty() const noexcept { return m_entries.empty(); }
    const_iterator begin() const noexcept { return m_entries.begin(); }
    const_iterator end() const noexcept { return m_entries.end(); }

private:
    entry* find(Key key)
    {
        for (entry& e : m_entries)
            if (e.key == key)
                return &e;
        return nullptr;
    }
    const entry* find(Key key) const { return const_cast<packed_storage*>(this)->find(key); }

    packed_vector<entry> m_entries;
};

} // namespace stdext
