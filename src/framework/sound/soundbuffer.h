#pragma once

#include "declarations.h"

#include <framework/stdext/types.h>

// One OpenAL buffer, owned for the life of the object. Made and released on
// the main thread with the sound manager's context current.
class SoundBuffer : public stdext::shared_object
{
public:
    SoundBuffer();
    ~SoundBuffer() override;

    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // The whole file decoded into the buffer; false (logged) on failure.
    bool fillBuffer(const SoundFilePtr& soundFile);
    bool fillBuffer(int format, const void* data, int size, int rate);

    uint32 getBufferId() const { return m_bufferId; }

private:
    uint32 m_bufferId = 0;
};
