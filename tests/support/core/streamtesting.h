#pragma once

#include <framework/core/filestream.h>

#include <string>

// A stream in caching mode over a copy of the bytes, as the deciphering
// reader makes them, named "mem.bin" in its errors.
FileStreamPtr memoryStream(const std::string& bytes);
