/*
 * Turns a file name into an OpenAL source and keeps that source alive and updated until it stops.
 * playAtGain uses a shared buffer if preload has made one for the resolved name; otherwise it
 * returns a stream source at once, while a task opens the file. poll hands finished loads to their
 * sources, updates the sources, drops the stopped ones and then lets the channels advance. Loads
 * cross threads as futures in m_streamFiles, a map the worker does not touch. Without a device and
 * context from init, playing returns null.
 */
#include "soundmanager.h"
#include "oggsoundfile.h"
#include "soundbuffer.h"
#include "soundchannel.h"
#include "soundgain.h"
#include "streamsoundsource.h"

#include <framework/core/asyncdispatcher.h>
#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>

#include <AL/al.h>

#include <chrono>
#include <cstring>

SoundManager g_sounds;

namespace {

std::string alcErrorText(ALCdevice* device)
{
    return alcGetString(device, alcGetError(device));
}

// The worker's half of a streamed start: a failure is told here, where its
// text is known, and reaches the poll as no file.
SoundFilePtr loadSoundFileAsync(const std::string& file)
{
    try {
        return g_sounds.loadSoundFile(file);
    } catch (const std::exception& e) {
        g_logger.error(e.what());
        return nullptr;
    }
}

bool isReady(const std::future<SoundFilePtr>& future)
{
    // A zero timeout only asks for the state, so poll does not hold up the main thread on a slow
    // load.
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// A load dropped by a stopped task queue breaks its promise; that is a
// cancelled load, not an error.
SoundFilePtr takeResult(std::future<SoundFilePtr>& future)
{
    try {
        return future.get();
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

void SoundManager::init()
{
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        g_logger.error("unable to open audio device");
        return;
    }
    init(device, nullptr);
}

void SoundManager::init(ALCdevice* device, const ALCint* contextAttributes)
{
    m_device = device;
    m_lastUpdate = 0;
    m_context = alcCreateContext(m_device, contextAttributes);
    // The device stays open for terminate to close; with no context, isAudioEnabled stays false.
    if (!m_context) {
        g_logger.error(stdext::format("unable to create audio context: %s", alcErrorText(m_device)));
        return;
    }
    if (alcMakeContextCurrent(m_context) == ALC_FALSE)
        g_logger.error(stdext::format("unable to make context current: %s", alcErrorText(m_device)));
}

void SoundManager::terminate()
{
    ensureContext();

    // A stopped task queue runs nothing more, so a load it has not finished
    // never will: waiting for it would hang the shut-down.
    const bool workerRunning = g_asyncDispatcher.isRunning();
    for (auto& [source, future] : m_streamFiles) {
        if (workerRunning)
            future.wait();
        if (isReady(future))
            takeResult(future);
    }
    m_streamFiles.clear();

    // These go while the context is still current, because a source's destructor stops and deletes
    // its OpenAL source only then. A source still referenced elsewhere finds no current context
    // later and skips those calls.
    m_sources.clear();
    m_buffers.clear();
    m_channels.clear();

    m_audioEnabled = false;
    alcMakeContextCurrent(nullptr);
    if (m_context) {
        alcDestroyContext(m_context);
        m_context = nullptr;
    }
    if (m_device) {
        alcCloseDevice(m_device);
        m_device = nullptr;
    }
}

void SoundManager::poll()
{
    const ticks_t now = g_clock.millis();
    if (now - m_lastUpdate < POLL_DELAY)
        return;
    m_lastUpdate = now;

    ensureContext();

    for (auto it = m_streamFiles.begin(); it != m_streamFiles.end();) {
        if (!isReady(it->second)) {
            ++it;
            continue;
        }
        // Copied because the erase below destroys the map's key, which may be the last other
        // reference to the source.
        const StreamSoundSourcePtr source = it->first;
        const SoundFilePtr file = takeResult(it->second);
        it = m_streamFiles.erase(it);
        if (file) {
            source->setSoundFile(file);
            // A source stopped during the load no longer waits, so it receives its file but stays
            // silent.
            if (source->isWaitingForFile())
                source->play();
        } else {
            // Clears the waiting and playing flags, so the loop over m_sources drops the source in
            // this same poll.
            source->stop();
        }
    }

    for (auto it = m_sources.begin(); it != m_sources.end();) {
        const SoundSourcePtr source = *it;
        source->update();
        if (!source->isPlaying())
            it = m_sources.erase(it);
        else
            ++it;
    }

    // Runs after the loop over m_sources, since a channel starting its next entry appends to that
    // vector. It also lets a channel see at once that its sound has just ended.
    for (auto& [id, channel] : m_channels)
        channel->update();

    if (m_context)
        alcProcessContext(m_context);
}

void SoundManager::setAudioEnabled(bool enable)
{
    if (m_audioEnabled == enable)
        return;
    m_audioEnabled = enable;
    // Stopped sources stay in m_sources until the next poll removes them. Enabling again does not
    // revive them, but channels kept their playlists and go on from there.
    if (!enable) {
        ensureContext();
        for (const SoundSourcePtr& source : m_sources)
            source->stop();
    }
}

void SoundManager::preload(std::string file)
{
    if (!m_device || !m_context)
        return;
    file = resolveSoundFile(file);
    if (m_buffers.count(file))
        return;

    ensureContext();
    const SoundFilePtr soundFile = loadSoundFile(file);
    // The limit applies to decoded PCM, not to the file's size on disk: 100000 bytes of 16-bit
    // stereo at 44100 Hz last about 0.57 seconds. Anything longer is left uncached and streams
    // when played.
    if (soundFile && soundFile->getSize() <= MAX_CACHE_SIZE) {
        const SoundBufferPtr buffer(new SoundBuffer);
        if (buffer->fillBuffer(soundFile))
            m_buffers[file] = buffer;
    }
}

SoundSourcePtr SoundManager::play(const std::string& file, float fadeTime, float gain)
{
    return playAtGain(file, fadeTime, gain == 0 ? 1.0f : gain);
}

SoundSourcePtr SoundManager::playAtGain(const std::string& file, float fadeTime, float gain)
{
    if (!isAudioEnabled())
        return nullptr;

    ensureContext();
    const std::string name = resolveSoundFile(file);
    const SoundSourcePtr source = createSoundSource(name);
    if (!source) {
        g_logger.error(stdext::format("unable to play '%s'", name));
        return nullptr;
    }

    source->setName(name);
    source->setRelative(true);
    source->setGain(gain);
    // Set before play, so a cached sound is already silent when it starts. A streamed one has its
    // fade-in restarted when the file arrives, so loading time does not use it up.
    if (fadeTime > 0)
        source->setFading(SoundSource::FadingOn, fadeTime);
    source->play();

    // This reference keeps the sound going when the caller ignores the returned source, and it is
    // what gets the source updated by poll.
    m_sources.push_back(source);
    return source;
}

SoundChannelPtr SoundManager::getChannel(int channel)
{
    SoundChannelPtr& entry = m_channels[channel];
    if (!entry)
        entry = SoundChannelPtr(new SoundChannel(channel));
    return entry;
}

void SoundManager::stopAll()
{
    ensureContext();
    for (const SoundSourcePtr& source : m_sources)
        source->stop();
    // Channels must be stopped as well, or the next poll would start the next entry of their
    // playlists.
    for (auto& [id, channel] : m_channels)
        channel->stop(0);
}

std::string SoundManager::resolveSoundFile(const std::string& file)
{
    // The result is also the key of m_buffers, so preload and playback have to resolve names the
    // same way to meet at one entry.
    return g_resources.resolvePath(g_resources.guessFilePath(file, "ogg"));
}

SoundFilePtr SoundManager::loadSoundFile(const std::string& file)
{
    // The whole file is read at once, so the decoder works from memory and
    // the stream needs no file handle between refills.
    FileStreamPtr stream;
    try {
        stream = FileStreamPtr(new FileStream(file, g_resources.readFileContents(file)));
    } catch (const stdext::exception&) {
        stdext::throw_exception(stdext::format("unable to open %s", file));
    }

    char magic[4] = {};
    const bool whole = stream->read(magic, 4) == 1;
    // The decoder receives this same stream and has to find it at its first byte.
    stream->seek(0);
    if (!whole || std::memcmp(magic, "OggS", 4) != 0)
        stdext::throw_exception(stdext::format("unknown sound file format %s", file));

    const stdext::shared_object_ptr<OggSoundFile> oggFile(new OggSoundFile(stream));
    if (!oggFile->prepareOgg())
        return nullptr;
    return oggFile;
}

SoundSourcePtr SoundManager::createSoundSource(const std::string& name)
{
    try {
        const auto cached = m_buffers.find(name);
        if (cached != m_buffers.end()) {
            const SoundSourcePtr source(new SoundSource);
            source->setBuffer(cached->second);
            return source;
        }
        const StreamSoundSourcePtr source(new StreamSoundSource);
        // The name is captured by value because the task may run after this call has returned.
        // Only poll hands the file over, on the main thread, so playAtGain has finished setting up
        // the source by then.
        m_streamFiles.emplace(source, g_asyncDispatcher.schedule([name] { return loadSoundFileAsync(name); }));
        return source;
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("failed to load sound source: '%s'", e.what()));
        return nullptr;
    }
}

void SoundManager::ensureContext()
{
    if (m_context)
        alcMakeContextCurrent(m_context);
}
