/*
 * Maps channel count and bits per sample to an OpenAL format; only 8 and 16-bit mono or stereo
 * have one.
 */
#include "soundfile.h"

#include <AL/al.h>

int SoundFile::getSampleFormat() const
{
    if (m_channels == 2) {
        if (m_bps == 16)
            return AL_FORMAT_STEREO16;
        if (m_bps == 8)
            return AL_FORMAT_STEREO8;
    } else if (m_channels == 1) {
        if (m_bps == 16)
            return AL_FORMAT_MONO16;
        if (m_bps == 8)
            return AL_FORMAT_MONO8;
    }
    return AL_INVALID_ENUM;
}
