// Feeds arbitrary bytes to the PNG and animated PNG decoder under tight size
// limits: no crash, read past the input or allocation beyond the limits; a
// decoded file is consistent, and its still picture survives the encoder and
// the decoder again unchanged.

#include "fuzzcheck.h"

#include <framework/graphics/apngloader.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PngLimits limits;
    limits.maxWidth = 1024;
    limits.maxHeight = 1024;
    limits.maxPixels = 1 << 18;
    limits.maxFrames = 64;
    limits.maxTotalBytes = 16 << 20;

    PngFrames frames;
    if (load_apng({data, size}, frames, limits) != 0) {
        check(frames.pixels.empty() && frames.delays.empty(), "frames.pixels.empty() && frames.delays.empty()");
        return 0;
    }
    check(frames.width >= 1 && frames.width <= limits.maxWidth, "frames.width >= 1 && frames.width <= limits.maxWidth");
    check(frames.height >= 1 && frames.height <= limits.maxHeight,
          "frames.height >= 1 && frames.height <= limits.maxHeight");
    check(frames.pixels.size() <= limits.maxTotalBytes, "frames.pixels.size() <= limits.maxTotalBytes");
    check(frames.slotCount() >= 1 && frames.pixels.size() == frames.slotCount() * frames.slotBytes(),
          "frames.slotCount() >= 1 && frames.pixels.size() == frames.slotCount() * frames.slotBytes()");
    check(frames.delays.empty() || frames.delays.size() + 1 == frames.slotCount(),
          "frames.delays.empty() || frames.delays.size() + 1 == frames.slotCount()");
    check(frames.stillSlot() < frames.slotCount(), "frames.stillSlot() < frames.slotCount()");

    // The encoder is slow on purpose (two deflate streams at level 9), so only
    // small pictures make the round trip.
    if (frames.slotBytes() <= 64 * 1024) {
        const uint8_t* still = frames.slot(frames.stillSlot());
        std::ostringstream out;
        check(save_png(out, frames.width, frames.height, {still, frames.slotBytes()}),
              "save_png(out, frames.width, frames.height, {still, frames.slotBytes()})");
        const std::string encoded = out.str();
        PngFrames again;
        check(load_apng({reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size()}, again, limits) == 0,
              "load_apng({reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size()}, again, limits) == 0");
        check(again.slotCount() == 1 && again.width == frames.width && again.height == frames.height,
              "again.slotCount() == 1 && again.width == frames.width && again.height == frames.height");
        check(std::memcmp(again.pixels.data(), still, frames.slotBytes()) == 0,
              "std::memcmp(again.pixels.data(), still, frames.slotBytes()) == 0");
    }
    return 0;
}
