#pragma once

// Type-erased values. The holder classes are shared with packed_any, which
// keeps small integers inline and only falls back to a holder for the rest.

#include "assert.h"

#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace stdext {

class placeholder
{
public:
    virtual ~placeholder() = default;
    virtual const std::type_info& type() const = 0;
    virtual placeholder* clone() const = 0;
};

template<typename T> class holder final : public placeholder
{
public:
    template<typename U> explicit holder(U&& value) : held(std::forward<U>(value)) {}
    const std::type_info& type() const override { return typeid(T); }
    placeholder* clone() const override { return new holder(held); }

    T held;
};

// The type a value is held as. Text literals are kept as strings, so that a
// value set from "abc" reads back as std::string like every other text.
template<typename T>
using stored_type =
    std::conditional_t<std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>,
                       std::string, std::decay_t<T>>;

class any
{
public:
    typedef stdext::placeholder placeholder;

    any() noexcept = default;
    any(const any& other) : m_content(other.m_content ? other.m_content->clone() : nullptr) {}
    any(any&& other) noexcept : m_content(std::exchange(other.m_content, nullptr)) {}
    template<typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, any>>>
    any(T&& value) : m_content(new holder<stored_type<T>>(std::forward<T>(value)))
    {
    }
    ~any() { delete m_content; }

    any& operator=(const any& other)
    {
        any(other).swap(*this);
        return *this;
    }
    any& operator=(any&& other) noexcept
    {
        any(std::move(other)).swap(*this);
        return *this;
    }
    template<typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, any>>> any& operator=(T&& value)
    {
        any(std::forward<T>(value)).swap(*this);
        return *this;
    }

    void swap(any& other) noexcept { std::swap(m_content, other.m_content); }
    void reset() noexcept
    {
        delete m_content;
        m_content = nullptr;
    }
    bool empty() const noexcept { return m_content == nullptr; }
    const std::type_info& type() const { return m_content ? m_content->type() : typeid(void); }

private:
    template<typename T> friend T& any_cast(any& operand);

    placeholder* m_content = nullptr;
};

template<typename T> T& any_cast(any& operand)
{
    VALIDATE(operand.type() == typeid(T));
    return static_cast<holder<T>*>(operand.m_content)->held;
}

template<typename T> const T& any_cast(const any& operand)
{
    return any_cast<T>(const_cast<any&>(operand));
}

} // namespace stdext
