#pragma once

// A growable array of plain elements (vertex and texture coordinates, file
// bytes). It never shrinks: a buffer that is emptied and filled again each
// frame allocates only until it has reached its largest size.

#include <framework/stdext/exception.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

template<typename T> class DataBuffer
{
    static_assert(std::is_trivially_copyable_v<T>, "DataBuffer holds plain elements only");

public:
    typedef std::size_t size_type;

    explicit DataBuffer(size_type capacity = 64) { reserve(capacity); }
    DataBuffer(const DataBuffer& other) : DataBuffer(other.m_capacity)
    {
        copy(other.m_buffer, other.m_size, m_buffer);
        m_size = other.m_size;
    }
    DataBuffer(DataBuffer&& other) noexcept
        : m_buffer(std::exchange(other.m_buffer, nullptr)), m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    ~DataBuffer() { delete[] m_buffer; }

    DataBuffer& operator=(DataBuffer other) noexcept
    {
        swap(other);
        return *this;
    }

    void swap(DataBuffer& other) noexcept
    {
        std::swap(m_buffer, other.m_buffer);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    size_type size() const noexcept { return m_size; }
    size_type capacity() const noexcept { return m_capacity; }
    bool empty() const noexcept { return m_size == 0; }
    T* data() noexcept { return m_buffer; }
    const T* data() const noexcept { return m_buffer; }
    T* begin() noexcept { return m_buffer; }
    T* end() noexcept { return m_buffer + m_size; }
    const T* begin() const noexcept { return m_buffer; }
    const T* end() const noexcept { return m_buffer + m_size; }
    T& operator[](size_type i) noexcept { return m_buffer[i]; }
    const T& operator[](size_type i) const noexcept { return m_buffer[i]; }

    // Keeps the storage for the next fill.
    void clear() noexcept { m_size = 0; }

    void reserve(size_type n)
    {
        if (m_capacity >= n)
            return;
        T* buffer = new T[n];
        // m_size never exceeds n here; the bound only spares the compiler
        // from reasoning about it.
        copy(m_buffer, std::min(m_size, n), buffer);
        delete[] m_buffer;
        m_buffer = buffer;
        m_capacity = n;
    }

    // Sets the count to n; elements that come into use start as zero.
    void grow(size_type n)
    {
        if (n > m_size) {
            ensure(n);
            std::fill(m_buffer + m_size, m_buffer + n, T());
        }
        m_size = n;
    }

    void add(const T& value)
    {
        ensure(m_size + 1);
        m_buffer[m_size++] = value;
    }

    void append(const T* values, size_type count)
    {
        if (count == 0)
            return;
        if (count > std::numeric_limits<size_type>::max() - m_size)
            stdext::throw_exception("DataBuffer size overflow");
        ensure(m_size + count);
        copy(values, count, m_buffer + m_size);
        m_size += count;
    }

private:
    static void copy(const T* from, size_type count, T* to) noexcept
    {
        if (count)
            std::memcpy(to, from, count * sizeof(T));
    }

    // Doubles the capacity until n fits. A buffer without storage (created
    // with capacity 0) goes straight to n, since doubling nothing never fits.
    void ensure(size_type n)
    {
        if (n <= m_capacity)
            return;
        size_type capacity = m_capacity ? m_capacity : n;
        while (capacity < n)
            capacity = capacity > std::numeric_limits<size_type>::max() / 2 ? n : capacity * 2;
        reserve(capacity);
    }

    T* m_buffer = nullptr;
    size_type m_size = 0;
    size_type m_capacity = 0;
};
