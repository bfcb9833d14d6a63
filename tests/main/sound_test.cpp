#include "kestrunerun.h"

#include <support/sound/oggwriter.h>

#include <support/tempdir.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

const std::string Fixtures = KESTRUNE_TEST_DATA "/main";

uint32_t le32(const std::string& bytes, std::size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// The 16-bit samples of a RIFF wave file. The data chunk may run to the end
// of the file when the writer did not get to patch its size.
std::vector<int16_t> waveSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GE(bytes.size(), 12u);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        ADD_FAILURE() << "not a wave file";
        return {};
    }
    int bits = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::size_t size = std::min<std::size_t>(le32(bytes, at + 4), bytes.size() - at - 8);
        if (id == "fmt " && size >= 16)
            bits = static_cast<unsigned char>(bytes[at + 8 + 14]) | static_cast<unsigned char>(bytes[at + 8 + 15]) << 8;
        if (id == "data") {
            EXPECT_EQ(bits, 16);
            const std::size_t count = (bytes.size() - at - 8) / 2;
            std::vector<int16_t> samples(count);
            std::memcpy(samples.data(), bytes.data() + at + 8, count * 2);
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << "no data chunk";
    return {};
}

// The loudest RMS of any 100 ms window, in full scale.
double loudestWindow(const std::vector<int16_t>& samples, std::size_t window)
{
    double loudest = 0;
    for (std::size_t at = 0; at + window <= samples.size(); at += window) {
        double sum = 0;
        for (std::size_t i = at; i < at + window; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        loudest = std::max(loudest, std::sqrt(sum / static_cast<double>(window)) / 32768.0);
    }
    return loudest;
}

// OpenAL Soft of the program writes its output to a wave file of the test's.
class SoundOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::ofstream(m_dir.file("alsoft.conf")) << "[general]\n"
                                                    "drivers = wave\n"
                                                    "channels = stereo\n"
                                                    "sample-type = int16\n"
                                                    "frequency = 44100\n"
                                                    "[wave]\n"
                                                    "file = "
                                                 << m_dir.file("out.wav") << "\n";
        setenv("ALSOFT_CONF", m_dir.file("alsoft.conf").c_str(), 1);
    }
    void TearDown() override { unsetenv("ALSOFT_CONF"); }

    TempDir m_dir;
};

} // namespace

TEST_F(SoundOutputTest, AModulesSoundIsHeard)
{
    const fs::path plain = m_dir.path() / "plain";
    fs::copy(Fixtures, plain, fs::copy_options::recursive);
    fs::create_directories(plain / "jingle");
    std::ofstream(plain / "jingle" / "jingle.kgx") << R"(Module
  name: jingle
  autoload: true
  autoload-priority: 800
  dependencies: [ client ]
  @onLoad: |
    local source = g_sounds.play('/sounds/tone')
    g_logger.info('jingle playing ' .. tostring(source ~= nil))
    -- Callbacks are held weakly, so the module keeps its own.
    Jingle = { close = function() g_app.exit() end }
    g_dispatcher.scheduleEvent(Jingle.close, 1500)
)";
    buildDataDirectory(plain.string(), m_dir.file("data"));
    // Sound files are read as they stand, not deciphered.
    writeSine(m_dir.file("data/sounds/tone.ogg"), 1, 22050, 1.0, 0.5f);

    KestruneRun run(m_dir.path().string(), {});
    ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
    EXPECT_NE(run.out().find("jingle playing true"), std::string::npos) << run.out();

    const std::vector<int16_t> samples = waveSamples(m_dir.file("out.wav"));
    // At least the second of the tone, in stereo at 44.1 kHz.
    ASSERT_GE(samples.size(), 44100u * 2) << run.out();
    // A centred mono sine of amplitude 0.5 is near 0.25 RMS on each side.
    EXPECT_GT(loudestWindow(samples, 4410 * 2), 0.1) << run.out();
}
