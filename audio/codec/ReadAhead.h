#pragma once

#include <memory>

#include "audio/codec/FrameSource.h"

// Reads source on a thread of its own, a few blocks ahead of the copy:
// decoding and resampling then run on one core while the encoder runs on
// another, as a pipe between two programs would. Memory stays a few blocks.
std::unique_ptr<FrameSource> ReadAhead(std::unique_ptr<FrameSource> source);
