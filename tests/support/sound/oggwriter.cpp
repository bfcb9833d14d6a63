/*
 * Encodes generated samples into an Ogg Vorbis file. writeOgg asks a sample function for the value
 * of each channel and frame, feeds them to the encoder in chunks, and moves the finished packets
 * through the Ogg stream to writePages, which puts them on disk. writeSine supplies such a
 * function for a tone. The header packets must enter the stream before any audio.
 */
#include "support/sound/oggwriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

// Without flush only pages that libogg considers full go out, and the rest waits in the stream;
// with flush a partly filled page is written too.
void writePages(std::ofstream& out, ogg_stream_state& stream, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        out.write(reinterpret_cast<const char*>(page.header), page.header_len);
        out.write(reinterpret_cast<const char*>(page.body), page.body_len);
    }
}

} // namespace

void writeOgg(const std::string& path, int channels, int rate, int64 frames, const SampleFunction& sample)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.5f) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("libvorbisenc refused the layout of " + path);
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    // Vorbis requires audio to begin on a fresh page, so the headers are flushed out first.
    writePages(out, stream, true);

    const int64 chunk = 4096;
    // The condition is <= so that one extra pass runs with n at 0: vorbis_analysis_wrote with 0
    // marks the end of the stream and releases the last blocks. With 5000 frames the passes take
    // 4096, 904 and 0; the last one adds 1 to done, which ends the loop.
    for (int64 done = 0; done <= frames;) {
        const int64 n = std::min(chunk, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (int c = 0; c < channels; ++c)
                for (int64 i = 0; i < n; ++i)
                    buffer[c][i] = sample(c, done + i);
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        done += n > 0 ? n : 1;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                writePages(out, stream, false);
            }
        }
    }
    writePages(out, stream, true);

    // The block and the encoder state go before the info, which the encoder state still refers to.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
}

void writeSine(const std::string& path, int channels, int rate, double seconds, float amplitude)
{
    // A fraction of a frame is cut off. The amplitude is the peak, so the RMS over whole periods
    // is amplitude / sqrt(2).
    writeOgg(path, channels, rate, static_cast<int64>(seconds * rate), [=](int c, int64 i) {
        const double frequency = c == 0 ? 440.0 : 660.0;
        return amplitude * static_cast<float>(std::sin(2 * M_PI * frequency * static_cast<double>(i) / rate));
    });
}
