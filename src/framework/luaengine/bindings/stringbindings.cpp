/*
 * Registers address and text helpers as script globals.
 */
#include "bindings.h"

#include <framework/luaengine/luabindings.h>
#include <framework/stdext/net.h>
#include <framework/stdext/string.h>

namespace {
// Takes the text by value because stdext::ucwords edits in place, while a bound function has to
// return its result.
std::string ucwordsCopy(std::string text)
{
    stdext::ucwords(text);
    return text;
}
} // namespace

void registerStringBindings()
{
    LuaGlobals()
        .function("stringtoip", &stdext::string_to_ip)
        .function("iptostring", &stdext::ip_to_string)
        .function("listSubnetAddresses", &stdext::listSubnetAddresses)
        .function("ucwords", &ucwordsCopy);
}
