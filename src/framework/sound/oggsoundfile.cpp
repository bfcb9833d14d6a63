/*
 * Decodes Ogg Vorbis to 16-bit samples, with libvorbisfile doing its reads and seeks on a
 * FileStream through four C callbacks. prepareOgg must succeed first: it opens the decoder and
 * sets channels, rate and size, and until then read returns -1 and reset does nothing. The decoder
 * keeps a bare pointer to the stream, so m_file has to live as long as the decoder is open.
 */
#include "oggsoundfile.h"

#include <framework/core/logger.h>
#include <framework/stdext/format.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// libvorbisfile reads through these; a stream failure must become a decoder
// error, never an exception crossing the C library.
size_t cbRead(void* ptr, size_t size, size_t nmemb, void* source)
{
    try {
        FileStream* file = static_cast<FileStream*>(source);
        const size_t limit = std::numeric_limits<uint32>::max();
        return file->read(ptr, static_cast<uint32>(std::min(size, limit)), static_cast<uint32>(std::min(nmemb, limit)));
    } catch (const std::exception&) {
        return 0;
    }
}

int cbSeek(void* source, ogg_int64_t offset, int whence)
{
    try {
        FileStream* file = static_cast<FileStream*>(source);
        int64 target;
        switch (whence) {
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = static_cast<int64>(file->tell()) + offset;
            break;
        case SEEK_END:
            // The sum is signed and 64 bits wide, so a negative offset works: -10 on a 100 byte
            // file gives 90.
            target = static_cast<int64>(file->size()) + offset;
            break;
        default:
            return -1;
        }
        // Checked before the cast to uint32, where a negative target would wrap; the position just
        // past the last byte is allowed.
        if (target < 0 || target > static_cast<int64>(file->size()))
            return -1;
        file->seek(static_cast<uint32>(target));
        return 0;
    } catch (const std::exception&) {
        return -1;
    }
}

int cbClose(void* source)
{
    try {
        static_cast<FileStream*>(source)->close();
        return 0;
    } catch (const std::exception&) {
        return EOF;
    }
}

long cbTell(void* source)
{
    try {
        return static_cast<long>(static_cast<FileStream*>(source)->tell());
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace

OggSoundFile::OggSoundFile(const FileStreamPtr& fileStream) : SoundFile(fileStream) {}

OggSoundFile::~OggSoundFile()
{
    // ov_clear calls cbClose, so it must run while the base class still holds the stream.
    if (m_opened)
        ov_clear(&m_vorbisFile);
}

bool OggSoundFile::prepareOgg()
{
    const ov_callbacks callbacks = {cbRead, cbSeek, cbClose, cbTell};
    // A failed open has already released the decoder's state itself.
    m_opened = ov_open_callbacks(m_file.get(), &m_vorbisFile, nullptr, 0, callbacks) == 0;
    vorbis_info* info = m_opened ? ov_info(&m_vorbisFile, -1) : nullptr;
    if (!info) {
        g_logger.error(stdext::format("ogg file not supported: %s", getName()));
        return false;
    }

    m_channels = info->channels;
    m_rate = static_cast<int>(std::min<long>(info->rate, std::numeric_limits<int>::max()));
    m_bps = 16;
    // The total comes from the file's last granule position, which any file
    // can set as it likes: it is only ever a bound on what gets read.
    const int64 samples = std::max<int64>(ov_pcm_total(&m_vorbisFile, -1), 0);
    // For stereo the limit is 536870911 samples per channel, which make 2147483644 bytes and still
    // fit an int.
    const int64 limit = std::numeric_limits<int>::max() / 2 / std::max(m_channels, 1);
    m_size = static_cast<int>(std::min(samples, limit) * 2 * m_channels);
    return true;
}

int OggSoundFile::read(void* buffer, int bytes)
{
    if (!m_opened)
        return -1;
    char* out = static_cast<char*>(buffer);
    int done = 0;
    // ov_read may hand out less than asked for, so the buffer is filled in a loop; the end of the
    // data or a decoding error stops it, and the count so far is returned.
    while (done < bytes) {
        int section;
        const long got = ov_read(&m_vorbisFile, out + done, bytes - done, 0, 2, 1, &section);
        if (got <= 0)
            break;
        done += static_cast<int>(got);
    }
    return done;
}

void OggSoundFile::reset()
{
    if (m_opened)
        ov_pcm_seek(&m_vorbisFile, 0);
}
