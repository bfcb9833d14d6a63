#pragma once

#include <framework/stdext/types.h>

#include <functional>
#include <string>

// One sample of channel c at frame i, in -1..1.
typedef std::function<float(int c, int64 i)> SampleFunction;

// An Ogg Vorbis file made with libvorbisenc; throws std::runtime_error when
// the encoder refuses the layout.
void writeOgg(const std::string& path, int channels, int rate, int64 frames, const SampleFunction& sample);
// A 440 Hz sine (the second channel at 660 Hz).
void writeSine(const std::string& path, int channels, int rate, double seconds, float amplitude);
