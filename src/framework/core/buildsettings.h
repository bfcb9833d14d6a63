#pragma once

#include <framework/stdext/types.h>

#include <array>

// Settings supplied by the build's key-material file, never by the sources.
enum { LoginClientTokenBytes = 48 };

// The 48 bytes the login-server request carries; zeros when the key-material
// file names none.
std::array<uint8, LoginClientTokenBytes> buildLoginClientToken();
