#pragma once

#include <exception>
#include <string>

namespace stdext {

// Root of every error the framework throws; handlers for it see them all.
class exception : public std::exception
{
public:
    exception() = default;
    explicit exception(std::string what) : m_what(std::move(what)) {}
    ~exception() noexcept override = default;

    const char* what() const noexcept override { return m_what.c_str(); }

protected:
    std::string m_what;
};

[[noreturn]] inline void throw_exception(const std::string& what)
{
    throw exception(what);
}

} // namespace stdext
