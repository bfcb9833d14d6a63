#include "bindings.h"

#include <framework/luaengine/luabindings.h>
#include <framework/stdext/cast.h>

namespace {
// From text, falling back to the type's default; a failure is reported on the
// standard error stream by the cast itself.
template<typename T> T fromText(const std::string& text)
{
    return stdext::unsafe_cast<T>(text, T());
}
template<typename T> std::string toText(const T& value)
{
    return stdext::unsafe_cast<std::string>(value, std::string());
}
} // namespace

void registerGeometryBindings()
{
    LuaGlobals()
        .function("torect", &fromText<Rect>)
        .function("topoint", &fromText<Point>)
        .function("tocolor", &fromText<Color>)
        .function("tosize", &fromText<Size>)
        .function("recttostring", &toText<Rect>)
        .function("pointtostring", &toText<Point>)
        .function("colortostring", &toText<Color>)
        .function("sizetostring", &toText<Size>);
}
