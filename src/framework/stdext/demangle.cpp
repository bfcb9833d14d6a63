#include "demangle.h"

#include "string.h"

#include <cxxabi.h>
#include <cstdlib>

namespace stdext {

std::string demangle_name(const char* mangled)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && readable) ? readable : mangled;
    std::free(readable);
    replace_all(name, "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >", "std::string");
    replace_all(name, "std::__cxx11::", "std::");
    return name;
}

std::string demangle_class_name(const std::type_info& type)
{
    return demangle_name(type.name());
}

} // namespace stdext
