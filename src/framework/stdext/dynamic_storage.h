#pragma once

// Attribute store indexed by a small key: slot k holds the value of key k.

#include "any.h"
#include "exception.h"
#include "format.h"

#include <cstddef>
#include <vector>

namespace stdext {

template<typename Key> class dynamic_storage
{
public:
    // Keys are byte-sized codes; a wider key type must not let a stray value
    // (often read from a data file) grow the vector without bound.
    static constexpr std::size_t max_slots = 256;

    template<typename T> void set(const Key& key, T&& value)
    {
        const std::size_t k = index(key);
        if (k >= max_slots)
            throw_exception(format("dynamic_storage key %lld out of range (at most %d)", static_cast<long long>(key),
                                   static_cast<int>(max_slots - 1)));
        if (k >= m_data.size())
            m_data.resize(k + 1);
        m_data[k] = std::forward<T>(value);
    }

    template<typename T> T get(const Key& key) const
    {
        const std::size_t k = index(key);
        if (k < m_data.size() && !m_data[k].empty())
            return any_cast<T>(m_data[k]);
        return T();
    }

    bool has(const Key& key) const
    {
        const std::size_t k = index(key);
        return k < m_data.size() && !m_data[k].empty();
    }

    bool remove(const Key& key)
    {
        if (!has(key))
            return false;
        m_data[index(key)].reset();
        return true;
    }

    void clear() { m_data.clear(); }
    std::size_t size() const { return m_data.size(); }

private:
    static std::size_t index(const Key& key) { return static_cast<std::size_t>(key); }

    std::vector<any> m_data;
};

} // namespace stdext
