#include "streamsoundsource.h"
#include "soundbuffer.h"
#include "soundfile.h"

#include <framework/core/logger.h>
#include <framework/stdext/format.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <vector>

namespace {
// One piece at a time is decoded, always on the main thread, so every stream
// shares this and a refill allocates nothing.
std::vector<char>& streamScratch()
{
    static std::vector<char> scratch(StreamSoundSource::STREAM_BUFFER_SIZE);
    return scratch;
}
} // namespace

StreamSoundSource::StreamSoundSource()
{
    for (SoundBufferPtr& buffer : m_buffers)
        buffer = SoundBufferPtr(new SoundBuffer);
}

StreamSoundSource::~StreamSoundSource()
{
    m_playing = false;
    // The buffers cannot be deleted while the source still holds them.
    if (!m_waitingFile && alcGetCurrentContext()) {
        SoundSource::stop();
        unqueueBuffers();
    }
    for (SoundBufferPtr& buffer : m_buffers)
        buffer = nullptr;
    m_soundFile = nullptr;
}

void StreamSoundSource::setSoundFile(const SoundFilePtr& soundFile)
{
    m_soundFile = soundFile;
}

void StreamSoundSource::play()
{
    m_playing = true;
    if (!m_soundFile) {
        m_waitingFile = true;
        return;
    }
    if (m_waitingFile) {
        m_waitingFile = false;
        restartFadeIn();
    }

    // Playing again restarts from what is decoded next, never from pieces
    // already heard.
    int queued = 0;
    alGetSourcei(m_sourceId, AL_BUFFERS_QUEUED, &queued);
    if (queued > 0) {
        SoundSource::stop();
        unqueueBuffers();
    }
    if (m_eof) {
        m_soundFile->reset();
        m_eof = false;
    }
    queueBuffers();
    SoundSource::play();
}

void StreamSoundSource::stop()
{
    m_playing = false;
    if (m_waitingFile) {
        m_waitingFile = false;
        return;
    }
    SoundSource::stop();
    unqueueBuffers();
}

void StreamSoundSource::setFading(FadeState state, float fadeTime)
{
    if (m_waitingFile && state == FadingOff) {
        stop();
        return;
    }
    SoundSource::setFading(state, fadeTime);
}

void StreamSoundSource::queueBuffers()
{
    int queued = 0;
    alGetSourcei(m_sourceId, AL_BUFFERS_QUEUED, &queued);
    for (int i = 0; i < STREAM_FRAGMENTS - queued; ++i) {
        if (!fillBufferAndQueue(m_buffers[i]->getBufferId()))
            break;
    }
}

void StreamSoundSource::unqueueBuffers()
{
    int queued = 0;
    alGetSourcei(m_sourceId, AL_BUFFERS_QUEUED, &queued);
    for (int i = 0; i < queued; ++i) {
        ALuint buffer;
        alSourceUnqueueBuffers(m_sourceId, 1, &buffer);
    }
    alGetError();
}

bool StreamSoundSource::fillBufferAndQueue(uint32 buffer)
{
    if (m_waitingFile || !m_soundFile)
        return false;

    std::vector<char>& scratch = streamScratch();
    const int bytes = m_soundFile->read(scratch.data(), STREAM_BUFFER_SIZE);
    if (bytes < STREAM_BUFFER_SIZE)
        m_eof = true;
    if (bytes <= 0)
        return false;

    alBufferData(buffer, m_soundFile->getSampleFormat(), scratch.data(), bytes, m_soundFile->getRate());
    ALenum err = alGetError();
    if (err != AL_NO_ERROR) {
        g_logger.error(
            stdext::format("unable to refill audio buffer for '%s': %s", m_soundFile->getName(), alGetString(err)));
        // Samples OpenAL refuses once it refuses every time: the stream ends
        // here instead of failing again at every poll.
        m_eof = true;
        return false;
    }

    alSourceQueueBuffers(m_sourceId, 1, &buffer);
    err = alGetError();
    if (err != AL_NO_ERROR) {
        g_logger.error(
            stdext::format("unable to queue audio buffer for '%s': %s", m_soundFile->getName(), alGetString(err)));
        m_eof = true;
        return false;
    }
    ++m_queuedNow;
    return bytes == STREAM_BUFFER_SIZE && !m_eof;
}

void StreamSoundSource::update()
{
    if (m_waitingFile)
        return;

    SoundSource::update();

    m_queuedNow = 0;
    int processed = 0;
    alGetSourcei(m_sourceId, AL_BUFFERS_PROCESSED, &processed);
    int unqueued = 0;
    while (unqueued < processed) {
        ALuint buffer;
        alSourceUnqueueBuffers(m_sourceId, 1, &buffer);
        if (alGetError() != AL_NO_ERROR)
            break;
        ++unqueued;
        if (!fillBufferAndQueue(buffer))
            break;
    }

    if (isBuffering() || !m_playing)
        return;
    // OpenAL stopped the source. With the file at its end and nothing new
    // queued the sound is over; otherwise the queue ran dry before the
    // refill, and a stopped source counts every queued piece as processed,
    // so only starting it again brings the refilled pieces to the ear.
    if (m_eof && m_queuedNow == 0) {
        stop();
        return;
    }
    g_logger.traceError("audio buffer underrun");
    if (m_queuedNow == 0) {
        play();
        return;
    }
    // Pieces already heard still stand in front of the fresh ones.
    for (int i = unqueued; i < processed; ++i) {
        ALuint buffer;
        alSourceUnqueueBuffers(m_sourceId, 1, &buffer);
    }
    alGetError();
    SoundSource::play();
}
