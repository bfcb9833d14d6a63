#pragma once

#include "declarations.h"

#include <framework/core/filestream.h>

// Decoded PCM from one sound file. Subclasses decode a format; the base keeps
// the stream and the layout of the samples.
class SoundFile : public stdext::shared_object
{
public:
    explicit SoundFile(const FileStreamPtr& fileStream) : m_file(fileStream) {}
    ~SoundFile() override = default;

    // Up to bytes bytes of PCM; how many were placed, -1 when nothing can be read.
    virtual int read(void* buffer, int bytes) { return -1; }
    // Back to the first sample.
    virtual void reset() {}

    // The OpenAL format of the samples, or AL_INVALID_ENUM for a layout
    // OpenAL cannot take.
    int getSampleFormat() const;

    int getChannels() const { return m_channels; }
    int getRate() const { return m_rate; }
    int getBps() const { return m_bps; }
    // Total PCM bytes the file announces; never negative.
    int getSize() const { return m_size; }
    std::string getName() const { return m_file ? m_file->name() : std::string(); }

protected:
    FileStreamPtr m_file;
    int m_channels = 0;
    int m_rate = 0;
    int m_bps = 0;
    int m_size = 0;
};
