#pragma once

// The program's own PNG and animated PNG codec. zlib only inflates and
// deflates; chunks, filters, colour conversion and frame composition are
// ours. This is its decoder; the encoder (save_png) has pngencoder.h, which
// comes along so that the codec's users need one include.

#include "pngencoder.h"

#include <framework/stdext/types.h>

#include <cstddef>
#include <span>
#include <vector>

// Bounds a decode keeps whatever the file claims, so that a few hostile bytes
// can never make the decoder allocate or work without end.
struct PngLimits
{
    uint32 maxWidth = 16384;
    uint32 maxHeight = 16384;
    // Pixels of one canvas (256 MiB of RGBA at the default).
    uint64 maxPixels = uint64(64) << 20;
    // Animation frames, the default image not counted.
    uint32 maxFrames = 4096;
    // Bytes of all frame slots together.
    uint64 maxTotalBytes = uint64(512) << 20;
};

// The decoded file: slot 0 is the canvas before the animation, slot k >= 1 the
// whole canvas after animation frame k - 1 was drawn. Every slot is
// width x height RGBA pixels, rows top first.
struct PngFrames
{
    std::vector<uint8> pixels;
    uint32 width = 0;
    uint32 height = 0;
    // 1 when the default image is the first animation frame; slot 0 then
    // stays transparent.
    uint32 first = 0;
    // fcTL chunks read, including one whose frame could not be completed.
    uint32 frameControls = 0;
    uint8 bpp = 4;
    uint8 colorType = 6;
    // Animation frames delivered in slots 1 and on (1 for a file without acTL).
    uint32 frames = 1;
    uint32 plays = 0;
    // Milliseconds per delivered animation frame; empty without acTL.
    std::vector<uint16> delays;
    // Why the decode failed, for the caller's message; null after a success.
    const char* error = nullptr;

    std::size_t slotBytes() const { return std::size_t(width) * height * 4; }
    std::size_t slotCount() const { return slotBytes() ? pixels.size() / slotBytes() : 0; }
    const uint8* slot(std::size_t k) const { return pixels.data() + k * slotBytes(); }
    // The slot a still picture of the file shows: the first animation frame
    // when the default image belongs to the animation, else the default image.
    std::size_t stillSlot() const { return first && slotCount() > 1 ? 1 : 0; }
};

// Decodes a PNG or APNG file held in memory. Returns 0 and fills `frames` on
// success, -1 on failure (then `frames` is left empty but for its error).
int load_apng(std::span<const uint8> data, PngFrames& frames, const PngLimits& limits = PngLimits());
