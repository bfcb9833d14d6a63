#pragma once

#include <string>
#include <typeinfo>

namespace stdext {

// Readable name of a type as the compiler's demangler gives it, with the
// standard string spelled std::string.
std::string demangle_name(const char* mangled);

template<typename T> std::string demangle_type()
{
    return demangle_name(typeid(T).name());
}

// The bare (namespace-qualified) class name; Lua class names are these.
std::string demangle_class_name(const std::type_info& type);
template<typename T> std::string demangle_class()
{
    return demangle_class_name(typeid(T));
}

} // namespace stdext
