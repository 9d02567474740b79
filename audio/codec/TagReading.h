#pragma once

#include <optional>

#include "audio/codec/TrackTags.h"

class SourceFile;

// The tags and pictures of a source in a format TagLib knows (MP3, FLAC, Ogg
// Vorbis and Opus, WAV, MP4/M4A, WMA), read at positions of its own so that
// the sound's reader is not disturbed; none for a format TagLib does not
// know, whose tags only FFmpeg reads. A damaged or lying tag gives what could
// be read of it, often nothing.
std::optional<TrackTags> ReadTrackTags(const SourceFile& file);
