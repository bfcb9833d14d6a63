/*
 * Ends the process with a message when a condition fails.
 */
#pragma once

#include <cstdio>
#include <cstdlib>

inline void check(bool ok, const char* what) { if (!ok) { std::fprintf(stderr, "check failed: %s\n", what); std::abort(); } }
