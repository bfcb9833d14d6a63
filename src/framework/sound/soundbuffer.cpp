/*
 * Holds one OpenAL buffer from construction to destruction and fills it with decoded samples. The
 * file form of fillBuffer reads the whole sound into memory and passes it to the raw form; both
 * log and return false on failure.
 */
#include "soundbuffer.h"
#include "soundfile.h"

#include <framework/core/logger.h>
#include <framework/stdext/assert.h>
#include <framework/stdext/format.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <vector>

SoundBuffer::SoundBuffer()
{
    alGenBuffers(1, &m_bufferId);
    VALIDATE(alGetError() == AL_NO_ERROR);
}

SoundBuffer::~SoundBuffer()
{
    // A buffer outliving the sound system has nothing left to delete it from.
    if (!alcGetCurrentContext())
        return;
    // OpenAL refuses to delete a buffer still attached to a source, so sources must let go of it
    // first.
    alDeleteBuffers(1, &m_bufferId);
    VALIDATE(alGetError() == AL_NO_ERROR);
}

bool SoundBuffer::fillBuffer(const SoundFilePtr& soundFile)
{
    const int format = soundFile->getSampleFormat();
    if (format == AL_INVALID_ENUM) {
        g_logger.error(stdext::format("unable to determine sample format for '%s'", soundFile->getName()));
        return false;
    }

    std::vector<char> samples(static_cast<std::size_t>(soundFile->getSize()));
    const int bytes = samples.empty() ? 0 : soundFile->read(samples.data(), soundFile->getSize());
    if (bytes <= 0) {
        g_logger.error(stdext::format("unable to fill audio buffer data for '%s'", soundFile->getName()));
        return false;
    }
    // The count really read is passed on, not getSize(), which may be larger; OpenAL copies the
    // data, so samples may go when this returns.
    return fillBuffer(format, samples.data(), bytes, soundFile->getRate());
}

bool SoundBuffer::fillBuffer(int format, const void* data, int size, int rate)
{
    alBufferData(m_bufferId, format, data, size, rate);
    const ALenum err = alGetError();
    if (err != AL_NO_ERROR) {
        g_logger.error(stdext::format("unable to fill audio buffer data: %s", alGetString(err)));
        return false;
    }
    return true;
}
