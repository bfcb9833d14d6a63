#pragma once

#include "declarations.h"

#include <framework/stdext/types.h>

#include <AL/alc.h>

#include <future>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// Sound output over one OpenAL device and context: effects and music from
// Ogg Vorbis files, small ones decoded once into shared buffers, the rest
// streamed. Everything runs on the main thread with this context current,
// except that streamed files are opened on the task queue's worker.
class SoundManager
{
public:
    enum { MAX_CACHE_SIZE = 100000, POLL_DELAY = 100 };

    // Opens the default device; failures are logged and leave the manager
    // silent.
    void init();
    // Takes over an open device (a loopback device, for one) and makes its
    // context with the given attribute list, which may be null.
    void init(ALCdevice* device, const ALCint* contextAttributes);
    // Waits for pending loads, drops everything and closes the device.
    void terminate();
    // Called every loop turn; its work runs at most every 100 ms.
    void poll();

    void setAudioEnabled(bool enable);
    void enableAudio() { m_audioEnabled = true; }
    bool isAudioEnabled() const { return m_device && m_context && m_audioEnabled; }

    // Throws "unable to open %s" and "unknown sound file format %s".
    void preload(std::string file);
    // A gain of exactly 0 stands for 1.0.
    SoundSourcePtr play(const std::string& file, float fadeTime = 0, float gain = 0);
    // As play, with the gain taken as it stands, 0 included.
    SoundSourcePtr playAtGain(const std::string& file, float fadeTime, float gain);
    SoundChannelPtr getChannel(int channel);
    void stopAll();

    std::string resolveSoundFile(const std::string& file);
    // Throws "unable to open %s" and "unknown sound file format %s"; null
    // when the decoder refuses the file (logged). Safe on the worker for
    // resolved names.
    SoundFilePtr loadSoundFile(const std::string& file);

private:
    SoundSourcePtr createSoundSource(const std::string& name);
    void ensureContext();

    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    std::map<StreamSoundSourcePtr, std::future<SoundFilePtr>> m_streamFiles;
    std::unordered_map<std::string, SoundBufferPtr> m_buffers;
    std::vector<SoundSourcePtr> m_sources;
    bool m_audioEnabled = true;
    std::unordered_map<int, SoundChannelPtr> m_channels;
    ticks_t m_lastUpdate = 0;
};

extern SoundManager g_sounds;
