#pragma once

#include <framework/stdext/types.h>

#include <array>

// Settings supplied by the build (its key-material file, its CMake cache),
// never by the sources.
enum { LoginClientTokenBytes = 48 };

// The 48 bytes the login-server request carries; zeros when the key-material
// file names none.
std::array<uint8, LoginClientTokenBytes> buildLoginClientToken();

// The number that names this client build to the login server
// (KESTRUNE_LOGIN_CLIENT_ID in CMake).
uint32 buildLoginClientId();
