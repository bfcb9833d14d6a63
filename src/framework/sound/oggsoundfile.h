#pragma once

#include "soundfile.h"

#include <vorbis/vorbisfile.h>

// Ogg Vorbis through libvorbisfile, read from a file stream of ours. The
// stream belongs to the thread that uses the file: the worker while the
// headers are parsed, the main thread once sample data is decoded.
class OggSoundFile : public SoundFile
{
public:
    explicit OggSoundFile(const FileStreamPtr& fileStream);
    ~OggSoundFile() override;

    OggSoundFile(const OggSoundFile&) = delete;
    OggSoundFile& operator=(const OggSoundFile&) = delete;

    // Opens the decoder and reads the layout; false (logged) when the bytes
    // are not a Vorbis stream it can play.
    bool prepareOgg();

    int read(void* buffer, int bytes) override;
    void reset() override;

private:
    OggVorbis_File m_vorbisFile{};
    bool m_opened = false;
};
