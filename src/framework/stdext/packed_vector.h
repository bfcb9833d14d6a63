#pragma once

// A vector for the many small lists of the world model (the things on a tile,
// creature lists): a one-byte count and a heap array of exactly that many
// elements. Every insertion and removal reallocates, trading copy work for
// the smallest footprint, which suits lists of a handful of elements.

#include "assert.h"
#include "exception.h"
#include "format.h"
#include "types.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace stdext {

template<typename T> class packed_vector
{
    // Elements are moved into each new array; a move that could throw would
    // leave the vector half moved.
    static_assert(std::is_nothrow_move_constructible_v<T>, "packed_vector elements must move without throwing");

public:
    typedef T value_type;
    typedef std::size_t size_type;
    typedef std::ptrdiff_t difference_type;
    typedef T& reference;
    typedef const T& const_reference;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef std::reverse_iterator<iterator> reverse_iterator;
    typedef std::reverse_iterator<const_iterator> const_reverse_iterator;

    static constexpr size_type max_elements = 255;

    packed_vector() noexcept = default;
    packed_vector(std::initializer_list<T> values) { copy_from(values.begin(), values.size()); }
    packed_vector(const packed_vector& other) { copy_from(other.m_data, other.m_size); }
    packed_vector(packed_vector&& other) noexcept { swap(other); }
    ~packed_vector() { clear(); }

    packed_vector& operator=(const packed_vector& other)
    {
        if (this != &other)
            packed_vector(other).swap(*this);
        return *this;
    }
    packed_vector& operator=(packed_vector&& other) noexcept
    {
        packed_vector(std::move(other)).swap(*this);
        return *this;
    }

    size_type size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    static constexpr size_type max_size() noexcept { return max_elements; }

    iterator begin() noexcept { return m_data; }
    iterator end() noexcept { return m_data + m_size; }
    const_iterator begin() const noexcept { return m_data; }
    const_iterator end() const noexcept { return m_data + m_size; }
    const_iterator cbegin() const noexcept { return m_data; }
    const_iterator cend() const noexcept { return m_data + m_size; }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    T* data() noexcept { return m_data; }
    const T* data() const noexcept { return m_data; }
    T& operator[](size_type i) noexcept { return m_data[i]; }
    const T& operator[](size_type i) const noexcept { return m_data[i]; }
    T& at(size_type i) { return m_data[checked(i)]; }
    const T& at(size_type i) const { return m_data[checked(i)]; }
    T& front() noexcept { return m_data[0]; }
    const T& front() const noexcept { return m_data[0]; }
    T& back() noexcept { return m_data[m_size - 1]; }
    const T& back() const noexcept { return m_data[m_size - 1]; }

    void push_back(const T& value) { emplace(end(), value); }
    void push_back(T&& value) { emplace(end(), std::move(value)); }
    template<typename... Args> T& emplace_back(Args&&... args) { return *emplace(end(), std::forward<Args>(args)...); }
    iterator insert(const_iterator pos, const T& value) { return emplace(pos, value); }
    iterator insert(const_iterator pos, T&& value) { return emplace(pos, std::move(value)); }

    template<typename... Args> iterator emplace(const_iterator pos, Args&&... args)
    {
        const std::size_t index = index_of(pos);
        VALIDATE(index <= m_size);
        if (m_size == max_elements)
            throw_exception(
                format("packed_vector is full: it holds at most %d elements", static_cast<int>(max_elements)));

        const std::size_t count = m_size + 1u;
        T* data = allocate(count);
        // The new element is made before anything moves, because the
        // arguments may refer to an element of this very vector.
        try {
            ::new (static_cast<void*>(data + index)) T(std::forward<Args>(args)...);
        } catch (...) {
            deallocate(data, count);
            throw;
        }
        std::uninitialized_move(m_data, m_data + index, data);
        std::uninitialized_move(m_data + index, m_data + m_size, data + index + 1);
        replace(data, count);
        return m_data + index;
    }

    // Returns the position of the element that followed the removed one.
    iterator erase(const_iterator pos)
    {
        const std::size_t index = index_of(pos);
        VALIDATE(index < m_size);
        return erase_range(index, index + 1);
    }
    iterator erase(const_iterator first, const_iterator last)
    {
        const std::size_t from = index_of(first);
        const std::size_t to = index_of(last);
        VALIDATE(from <= to && to <= m_size);
        return erase_range(from, to);
    }
    void pop_back()
    {
        VALIDATE(!empty());
        erase_range(m_size - 1u, m_size);
    }

    void clear() noexcept { replace(nullptr, 0); }

    void swap(packed_vector& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
    }

    friend bool operator==(const packed_vector& a, const packed_vector& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static T* allocate(std::size_t count) { return count ? std::allocator<T>().allocate(count) : nullptr; }
    static void deallocate(T* data, std::size_t count) noexcept
    {
        if (data)
            std::allocator<T>().deallocate(data, count);
    }

    // A position outside the array becomes an index beyond the count, which
    // the callers' assertions catch.
    std::size_t index_of(const_iterator pos) const noexcept { return static_cast<std::size_t>(pos - cbegin()); }

    std::size_t checked(size_type i) const
    {
        if (i >= m_size)
            throw_exception(format("packed_vector index %zu out of range (size %d)", i, static_cast<int>(m_size)));
        return i;
    }

    void copy_from(const T* values, std::size_t count)
    {
        if (count > max_elements)
            throw_exception(
                format("packed_vector is full: it holds at most %d elements", static_cast<int>(max_elements)));
        T* data = allocate(count);
        try {
            std::uninitialized_copy_n(values, count, data);
        } catch (...) {
            deallocate(data, count);
            throw;
        }
        m_data = data;
        m_size = static_cast<uint8>(count);
    }

    iterator erase_range(std::size_t from, std::size_t to)
    {
        if (from == to)
            return m_data + from;
        const std::size_t count = m_size - (to - from);
        T* data = allocate(count);
        std::uninitialized_move(m_data, m_data + from, data);
        std::uninitialized_move(m_data + to, m_data + m_size, data + from);
        replace(data, count);
        return m_data + from;
    }

    // Takes over a freshly filled array. The old elements (moved out, or the
    // removed ones) are destroyed only afterwards: destroying a removed thing
    // may run code that looks at this very vector, and it must see the new state.
    void replace(T* data, std::size_t count) noexcept
    {
        T* oldData = std::exchange(m_data, data);
        const std::size_t oldCount = std::exchange(m_size, static_cast<uint8>(count));
        std::destroy_n(oldData, oldCount);
        deallocate(oldData, oldCount);
    }

    T* m_data = nullptr;
    uint8 m_size = 0;
};

} // namespace stdext
