#pragma once

#include "appearancefiles.h"

#include <string>

// The client layer's benchmark environment. Files live in one temporary
// directory for the whole process; the managers (Lua with the game's script
// interface, the resource manager over that directory with the benchmarks'
// own cipher key, g_things) live for one benchmark in a Session, so the
// benchmarks after it in the same process find them as they were.
namespace benchclient {

extern const std::string Key;
extern const std::string Iv;

// The temporary directory that a session mounts as the data root.
const std::string& dir();
// The plain bytes enciphered with the benchmarks' key, as a file of the data
// root ("/items.kdpx" lands at dir() + "/items.kdpx").
void writeThingFile(const std::string& path, const std::string& plain);

class Session
{
public:
    // The client version and the features the files' layout depends on.
    explicit Session(const appearance::Layout& layout);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

} // namespace benchclient
