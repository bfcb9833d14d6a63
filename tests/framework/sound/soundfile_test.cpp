#include "support/sound/soundtesting.h"

#include <framework/sound/soundfile.h>
#include <framework/sound/soundmanager.h>
#include <framework/sound/soundsource.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>

#include <support/capture.h>

#include <AL/al.h>

#include <gmock/gmock.h>

using ::testing::HasSubstr;

struct LayoutCase
{
    int channels;
    int rate;
    int format;
};

class SoundFileLayoutTest : public SoundTest, public ::testing::WithParamInterface<LayoutCase>
{
};

// Our reader must give the very samples that the system's decoder gives for
// the same file, and announce their layout.
TEST_P(SoundFileLayoutTest, DecodesWhatOggdecDecodes)
{
    const LayoutCase c = GetParam();
    const std::string file = sine("tone", c.channels, c.rate, 1.5, 0.5f);
    const SoundFilePtr sound = g_sounds.loadSoundFile(file);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->getChannels(), c.channels);
    EXPECT_EQ(sound->getRate(), c.rate);
    EXPECT_EQ(sound->getBps(), 16);
    EXPECT_EQ(sound->getSampleFormat(), c.format);
    const int frames = static_cast<int>(1.5 * c.rate);
    EXPECT_EQ(sound->getSize(), frames * 2 * c.channels);
    EXPECT_EQ(sound->getName(), file);

    std::string ours(static_cast<std::size_t>(sound->getSize()) + 4096, '\0');
    ours.resize(static_cast<std::size_t>(sound->read(ours.data(), static_cast<int>(ours.size()))));
    const std::string raw = tmp.file("tone.raw");
    commandOutput("oggdec -Q -R -b 16 -e 0 -s 1 -o '" + raw + "' '" + tmp.file("sounds/tone.ogg") + "'");
    EXPECT_EQ(ours.size(), static_cast<std::size_t>(sound->getSize()));
    EXPECT_TRUE(ours == fileContents(raw)) << "decoded samples differ from oggdec's";

    // reset goes back to the first sample.
    std::string again(1000, '\0');
    sound->reset();
    ASSERT_EQ(sound->read(again.data(), 1000), 1000);
    EXPECT_EQ(again, ours.substr(0, 1000));
}

INSTANTIATE_TEST_SUITE_P(Layouts, SoundFileLayoutTest,
                         ::testing::Values(LayoutCase{1, 22050, AL_FORMAT_MONO16},
                                           LayoutCase{2, 44100, AL_FORMAT_STEREO16}));

struct HostileCase
{
    const char* what;
    // Makes the file from a valid one; answers the bytes to store.
    std::function<std::string(const std::string& valid)> bytes;
    // Thrown by loading; empty when loading answers null and logs instead.
    const char* thrown;
    const char* logged;
};

class HostileSoundFileTest : public SoundTest, public ::testing::WithParamInterface<HostileCase>
{
};

// Broken files end in the texts the callers report, never in a crash: a
// preload throws to its caller, a play logs on the worker and stops its source.
TEST_P(HostileSoundFileTest, FailsWithItsError)
{
    const HostileCase c = GetParam();
    sine("valid", 1, 22050, 0.5, 0.5f);
    const std::string file =
        c.bytes ? writeFile("bad.ogg", c.bytes(fileContents(tmp.file("sounds/valid.ogg")))) : "/sounds/bad.ogg";
    const std::string expected = c.thrown ? stdext::format(c.thrown, file) : stdext::format(c.logged, file);

    const std::string loadLog = stdoutOf([&] {
        if (c.thrown) {
            try {
                g_sounds.preload(file);
                ADD_FAILURE() << "preload did not throw";
            } catch (const stdext::exception& e) {
                EXPECT_EQ(std::string(e.what()), expected);
            }
        } else {
            EXPECT_FALSE(g_sounds.loadSoundFile(file));
        }
    });
    if (!c.thrown) {
        EXPECT_THAT(loadLog, HasSubstr(expected));
    }

    SoundSourcePtr source;
    const std::string playLog = stdoutOf([&] {
        source = g_sounds.play(file);
        finishLoads();
        run(0.3);
    });
    ASSERT_TRUE(source) << "a stream source stands in while the file opens";
    EXPECT_THAT(playLog, HasSubstr(expected));
    EXPECT_FALSE(source->isPlaying());
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileSoundFileTest,
    ::testing::Values(
        HostileCase{"missing", nullptr, "unable to open %s", nullptr},
        HostileCase{"empty", [](const std::string&) { return std::string(); }, "unknown sound file format %s", nullptr},
        HostileCase{"short", [](const std::string&) { return std::string("Og"); }, "unknown sound file format %s",
                    nullptr},
        HostileCase{"wave", [](const std::string&) { return std::string("RIFF\x24\0\0\0WAVEfmt ", 16); },
                    "unknown sound file format %s", nullptr},
        HostileCase{"ogg magic only", [](const std::string&) { return std::string("OggS"); }, nullptr,
                    "ogg file not supported: %s"},
        HostileCase{"truncated headers", [](const std::string& v) { return v.substr(0, 120); }, nullptr,
                    "ogg file not supported: %s"},
        HostileCase{"garbage after magic", [](const std::string&) { return "OggS" + std::string(5000, '\x5a'); },
                    nullptr, "ogg file not supported: %s"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name) {
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

// A file cut off in its audio data opens; what the decoder makes of the
// rest stays within the announced size, and the stream ends by itself.
TEST_F(SoundTest, TruncatedAudioEndsQuietly)
{
    sine("valid", 1, 22050, 4, 0.5f);
    const std::string valid = fileContents(tmp.file("sounds/valid.ogg"));
    const std::string file = writeFile("cut.ogg", valid.substr(0, valid.size() / 2));

    const SoundFilePtr sound = g_sounds.loadSoundFile(file);
    ASSERT_TRUE(sound);
    std::string pcm(static_cast<std::size_t>(sound->getSize()) + 4096, '\0');
    const int got = sound->read(pcm.data(), static_cast<int>(pcm.size()));
    EXPECT_GE(got, 0);
    EXPECT_LE(got, sound->getSize());

    const SoundSourcePtr source = g_sounds.play(file);
    finishLoads();
    run(4);
    EXPECT_FALSE(source->isPlaying());
}

// Layouts OpenAL has no format for stay silent with the texts of the buffer
// and the stream, and the stream ends instead of failing at every poll.
TEST_F(SoundTest, ThreeChannelFileIsRefused)
{
    writeOgg(tmp.file("sounds/three.ogg"), 3, 22050, 10000, [](int, int64 i) { return 0.3f * ((i / 20) % 2); });
    const std::string preloadLog = stdoutOf([] { g_sounds.preload("/sounds/three"); });
    EXPECT_THAT(preloadLog, HasSubstr("unable to determine sample format for '/sounds/three.ogg'"));

    SoundSourcePtr source;
    const std::string playLog = stdoutOf([&] {
        source = g_sounds.play("/sounds/three");
        finishLoads();
        run(1);
    });
    EXPECT_THAT(playLog, HasSubstr("unable to refill audio buffer for '/sounds/three.ogg'"));
    EXPECT_FALSE(source->isPlaying());
}
