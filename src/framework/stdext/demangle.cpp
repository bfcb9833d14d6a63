#include "demangle.h"

#include <cxxabi.h>
#include <cstdlib>

namespace stdext {

namespace {
void replaceAll(std::string& s, const std::string& what, const std::string& with)
{
    for (std::size_t pos = 0; (pos = s.find(what, pos)) != std::string::npos; pos += with.size())
        s.replace(pos, what.size(), with);
}
} // namespace

std::string demangle_name(const char* mangled)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && readable) ? readable : mangled;
    std::free(readable);
    replaceAll(name, "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >", "std::string");
    replaceAll(name, "std::__cxx11::", "std::");
    return name;
}

std::string demangle_class_name(const std::type_info& type) { return demangle_name(type.name()); }

} // namespace stdext
