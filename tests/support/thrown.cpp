/*
 * Runs a call and turns the exception it throws into comparable text.
 */
#include "thrown.h"

#include <framework/stdext/exception.h>

std::string thrownMessage(const std::function<void()>& call)
{
    try {
        call();
    } catch (const stdext::exception& e) {
        return e.what();
    }
    return "no error";
}
