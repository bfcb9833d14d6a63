#pragma once

// The PNG encoder of screenshots and saved images: one 8-bit RGBA image, the
// smaller of an unfiltered and an adaptively filtered deflate stream.

#include <framework/stdext/types.h>

#include <iosfwd>
#include <span>

// Encodes width x height RGBA pixels (rows top first) as an 8-bit RGBA PNG and
// writes it to `out`. Writes nothing and returns false when the pixels are
// fewer than the size needs, the size is empty or too large, or a work buffer
// cannot be had; otherwise returns whether the stream took every byte.
bool save_png(std::ostream& out, uint32 width, uint32 height, std::span<const uint8> pixels);
