#pragma once

#include <functional>
#include <string>

// The text of the stdext::exception the call throws; "no error" when it
// throws none. Any other exception goes on to the test.
std::string thrownMessage(const std::function<void()>& call);
