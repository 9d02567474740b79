#pragma once

#include <memory>

#include "audio/codec/FrameSource.h"

// The sound of source at another sample rate, converted block by block as it
// is read (one of libsamplerate's sinc converters), so memory does not grow with
// the sound's length. Null when the converter cannot be set up.
std::unique_ptr<FrameSource> Resampled(std::unique_ptr<FrameSource> source, int sampleRate);
