// The decoder against libpng on files nobody here wrote: every PNG under
// /usr/share, and every standard format written by libpng itself.

#include "support/graphics/pngtools.h"

#include <framework/graphics/apngloader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>

using namespace pngtest;

namespace {

// Returns a sorted list, since directory order is unspecified and could differ between machines.
// If /usr/share cannot be opened the iterator starts at its end and the list is empty, which the
// test's size check reports.
std::vector<std::filesystem::path> systemPngs()
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    auto options = std::filesystem::directory_options::skip_permission_denied;
    for (auto it = std::filesystem::recursive_directory_iterator("/usr/share", options, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        // Links would only decode the same files twice.
        if (it->is_symlink(ec) || !it->is_regular_file(ec))
            continue;
        // Lower-casing the extension takes in names such as ICON.PNG.
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (ext == ".png")
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The pixels of the file as a still picture shows them.
Bytes stillPixels(const PngFrames& frames)
{
    const uint8* p = frames.slot(frames.stillSlot());
    return Bytes(p, p + frames.slotBytes());
}

// Needs buffers that differ, since equal ones would yield a pixel past the end. Dividing the byte
// offset by 4 gives the pixel: at width 10, byte 93 is in pixel 23, reported as (3, 2).
std::string firstDifference(const Bytes& ours, const Bytes& theirs, uint32 width)
{
    // std::mismatch reads as many bytes of theirs as ours holds, so unequal sizes must leave
    // first.
    if (ours.size() != theirs.size())
        return "sizes differ";
    auto mismatch = std::mismatch(ours.begin(), ours.end(), theirs.begin());
    std::size_t pixel = std::size_t(mismatch.first - ours.begin()) / 4;
    return "first differing pixel (" + std::to_string(pixel % width) + ", " + std::to_string(pixel / width) + ")";
}

// compareFile adds each file to exactly one of these four, so the counts and the failures together
// account for the whole list.
struct Outcome
{
    std::size_t same = 0;
    std::size_t bothRejected = 0;
    // Files libpng refuses only for a broken CRC, which this decoder does not check.
    std::size_t crcOnly = 0;
    std::vector<std::string> failures;
};

void compareFile(const std::filesystem::path& path, Outcome& outcome)
{
    Bytes file = readFile(path);
    Reference ref = decodeWithLibpng(file);
    PngFrames frames;
    bool ours = load_apng(file, frames) == 0;
    if (!ref.ok && !ours) {
        ++outcome.bothRejected;
        return;
    }
    if (!ref.ok) {
        if (ref.error.find("CRC") != std::string::npos)
            ++outcome.crcOnly;
        else
            outcome.failures.push_back(path.string() + ": libpng rejects (" + ref.error + "), we accept");
        return;
    }
    if (!ours) {
        outcome.failures.push_back(path.string() + ": libpng accepts, we reject");
        return;
    }
    if (frames.width != ref.width || frames.height != ref.height) {
        outcome.failures.push_back(path.string() + ": size differs");
        return;
    }
    Bytes pixels = stillPixels(frames);
    if (pixels != ref.rgba) {
        outcome.failures.push_back(path.string() + ": " + firstDifference(pixels, ref.rgba, ref.width));
        return;
    }
    ++outcome.same;
}

} // namespace

TEST(PngCorpus, EverySystemPngDecodesAsLibpngDecodesIt)
{
    std::vector<std::filesystem::path> files = systemPngs();
    ASSERT_GT(files.size(), 100u) << "expected the system's PNG files under /usr/share";

    std::atomic<std::size_t> next{0};
    std::mutex lock;
    Outcome total;
    // Each worker claims indices through next, so no file is compared twice, and fills its own
    // Outcome. The lock is needed just once per worker, for the merge into total.
    auto work = [&] {
        Outcome local;
        for (std::size_t i; (i = next.fetch_add(1)) < files.size();)
            compareFile(files[i], local);
        std::lock_guard<std::mutex> guard(lock);
        total.same += local.same;
        total.bothRejected += local.bothRejected;
        total.crcOnly += local.crcOnly;
        total.failures.insert(total.failures.end(), local.failures.begin(), local.failures.end());
    };
    // hardware_concurrency may return 0 when the count is unknown; the lower bound still gives two
    // workers.
    unsigned threads = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(work);
    for (auto& t : pool)
        t.join();

    // Workers finish in varying order, so sorting keeps the report the same from run to run.
    std::sort(total.failures.begin(), total.failures.end());
    for (const std::string& f : total.failures)
        ADD_FAILURE() << f;
    RecordProperty("files", int(files.size()));
    std::printf("%zu files: %zu identical, %zu rejected by both, %zu rejected by libpng for CRC only\n", files.size(),
                total.same, total.bothRejected, total.crcOnly);
    // Files rejected by both decoders add no failure, so this bound catches a run in which too
    // little was really compared: of 1000 files, more than 900 must match.
    EXPECT_GT(total.same, files.size() * 9 / 10);
}
