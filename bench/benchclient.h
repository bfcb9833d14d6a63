#pragma once

#include "appearancefiles.h"

#include <string>

// The client layer's benchmark environment, made on first use and kept for
// the process: Lua with the game's script interface, the resource manager
// over a temporary directory with the benchmarks' own cipher key (the
// build's key material plays no part), and g_things initialised.
namespace benchclient {

extern const std::string Key;
extern const std::string Iv;

// The temporary directory mounted as the data root.
const std::string& dir();
// The plain bytes enciphered with the benchmarks' key, as a file of the data
// root ("/items.kdpx" lands at dir() + "/items.kdpx").
void writeThingFile(const std::string& path, const std::string& plain);
// The client version and the features the files' layout depends on.
void useLayout(const appearance::Layout& layout);

} // namespace benchclient
