#pragma once

#include <memory>

#include "audio/codec/FrameSource.h"

// The sound of a file libsndfile does not read, decoded by FFmpeg from the
// open file alone: AAC and ALAC in MP4/M4A, WMA, AAC in ADTS, Opus in MP4 or
// WebM. Null when the file is none of these or is damaged beyond opening.
// file must outlive the result.
std::unique_ptr<FrameSource> OpenFfmpegSource(SourceFile& file);

// The Vorbis sound of an Ogg file, through FFmpeg's Vorbis decoder, which
// takes about half the time libvorbis does and gives the same samples within
// its float rounding. Null when the file is no Ogg Vorbis FFmpeg opens, or
// FFmpeg or its Vorbis decoder is missing. file must outlive the result.
std::unique_ptr<FrameSource> OpenFfmpegVorbisSource(SourceFile& file);
