#pragma once

// A compact type-erased value for attribute stores of which the program keeps
// very many: small integral values live in four inline bytes, everything else
// in a holder shared with stdext::any.

#include "any.h"
#include "assert.h"
#include "types.h"

#include <type_traits>
#include <typeinfo>
#include <utility>

namespace stdext {

// Integral and enumeration values of at most four bytes are kept inline.
template<typename T>
inline constexpr bool is_packed_scalar_v = (std::is_integral_v<T> || std::is_enum_v<T>)&&sizeof(T) <= sizeof(uint32);

class packed_any
{
public:
    typedef stdext::placeholder placeholder;

    packed_any() noexcept = default;
    packed_any(const packed_any& other) : scalar(other.scalar)
    {
        if (scalar)
            m_storage.value = other.m_storage.value;
        else
            m_storage.content = other.m_storage.content ? other.m_storage.content->clone() : nullptr;
    }
    packed_any(packed_any&& other) noexcept : m_storage(other.m_storage), scalar(other.scalar)
    {
        other.m_storage.content = nullptr;
        other.scalar = false;
    }
    template<typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, packed_any>>>
    packed_any(T&& value)
    {
        typedef std::decay_t<T> U;
        if constexpr (is_packed_scalar_v<U>) {
            m_storage.value = to_scalar(value);
            scalar = true;
        } else {
            m_storage.content = new holder<stored_type<T>>(std::forward<T>(value));
        }
    }
    ~packed_any()
    {
        if (!scalar)
            delete m_storage.content;
    }

    packed_any& operator=(const packed_any& other)
    {
        packed_any(other).swap(*this);
        return *this;
    }
    packed_any& operator=(packed_any&& other) noexcept
    {
        packed_any(std::move(other)).swap(*this);
        return *this;
    }
    template<typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, packed_any>>>
    packed_any& operator=(T&& value)
    {
        packed_any(std::forward<T>(value)).swap(*this);
        return *this;
    }

    void swap(packed_any& other) noexcept
    {
        std::swap(m_storage, other.m_storage);
        std::swap(scalar, other.scalar);
    }

    bool is_scalar() const noexcept { return scalar; }
    bool empty() const noexcept { return !scalar && !m_storage.content; }
    // A scalar keeps no type of its own; it reports the four bytes it lives in.
    const std::type_info& type() const
    {
        if (scalar)
            return typeid(uint32);
        return m_storage.content ? m_storage.content->type() : typeid(void);
    }

private:
    template<typename T> static uint32 to_scalar(T value) noexcept
    {
        if constexpr (std::is_same_v<T, bool>)
            return value ? 1u : 0u;
        else if constexpr (std::is_enum_v<T>)
            return to_scalar(static_cast<std::underlying_type_t<T>>(value));
        else
            return static_cast<uint32>(static_cast<std::make_unsigned_t<T>>(value));
    }
    template<typename T> static T from_scalar(uint32 value) noexcept
    {
        if constexpr (std::is_same_v<T, bool>)
            return value != 0;
        else if constexpr (std::is_enum_v<T>)
            return static_cast<T>(from_scalar<std::underlying_type_t<T>>(value));
        else
            return static_cast<T>(static_cast<std::make_unsigned_t<T>>(value));
    }

    template<typename T> friend T packed_any_cast(const packed_any& operand) requires is_packed_scalar_v<T>;
    template<typename T> friend T& packed_any_cast(packed_any& operand) requires(!is_packed_scalar_v<T>);

    union storage {
        uint32 value;
        placeholder* content;
    } m_storage{.content = nullptr};
    bool scalar = false;
};

template<typename T> T packed_any_cast(const packed_any& operand) requires is_packed_scalar_v<T>
{
    VALIDATE(operand.scalar);
    return packed_any::from_scalar<T>(operand.m_storage.value);
}

template<typename T> T& packed_any_cast(packed_any& operand) requires(!is_packed_scalar_v<T>)
{
    VALIDATE(operand.type() == typeid(T));
    return static_cast<holder<T>*>(operand.m_storage.content)->held;
}

template<typename T> const T& packed_any_cast(const packed_any& operand) requires(!is_packed_scalar_v<T>)
{
    return packed_any_cast<T>(const_cast<packed_any&>(operand));
}

} // namespace stdext
