#pragma once

#include "soundsource.h"

#include <array>

// Plays a sound file by decoding it piece by piece into a ring of OpenAL
// buffers that the manager's poll keeps queued. The file is opened on the
// worker thread and handed over by the poll; until then the source waits.
class StreamSoundSource : public SoundSource
{
public:
    enum { STREAM_BUFFER_SIZE = 1024 * 100, STREAM_FRAGMENTS = 4 };

    StreamSoundSource();
    ~StreamSoundSource() override;

    void play() override;
    // Also cancels a start still waiting for the file.
    void stop() override;
    bool isPlaying() override { return m_playing; }
    // A fade-out asked for before anything was heard is a stop.
    void setFading(FadeState state, float fadeTime) override;
    void update() override;

    void setSoundFile(const SoundFilePtr& soundFile);
    const SoundFilePtr& getSoundFile() const { return m_soundFile; }
    bool isWaitingForFile() const { return m_waitingFile; }

private:
    void queueBuffers();
    void unqueueBuffers();
    // Decodes the next piece into the buffer and queues it; false when the
    // stream cannot give a whole piece more.
    bool fillBufferAndQueue(uint32 buffer);

    SoundFilePtr m_soundFile;
    std::array<SoundBufferPtr, STREAM_FRAGMENTS> m_buffers;
    bool m_playing = false;
    bool m_eof = false;
    bool m_waitingFile = false;
    // Pieces queued by the update in progress.
    int m_queuedNow = 0;
};
