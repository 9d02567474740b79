#pragma once

#include <cstdint>
#include <memory>

#include "audio/codec/TrackTags.h"

class SourceFile;

// What a reader found in a source.
struct SoundDescription
{
    int channels = 0;
    int sampleRate = 0;
    // How many frames the source says it holds, for progress; 0 when it does
    // not say. The frames read are what count.
    std::int64_t frames = 0;
    // The tags the reader itself found; only FFmpeg reports any, for the
    // formats TagLib does not know.
    TrackTags tags;
};

// A source's sound as interleaved float frames in -1..1, read front to back.
// The conversion copies from one of these whichever library decodes the file.
class FrameSource
{
public:
    virtual ~FrameSource() = default;
    virtual const SoundDescription& Description() const = 0;
    // Reads up to frames frames into into (frames x channels floats) and
    // returns how many it read: 0 once the sound has ended or reading failed.
    virtual std::int64_t Read(float* into, std::int64_t frames) = 0;
    // Whether reading ended on a damaged source rather than at its end.
    virtual bool Failed() const = 0;
};

// The sound in file: libsndfile reads every file it knows, FFmpeg the others
// (MP4/M4A, WMA, ADTS AAC, WebM) and, where it has its Vorbis decoder, Ogg
// Vorbis, which it decodes faster; libsndfile alone unless `mayUseFfmpeg`.
// Null when neither reads it. file must outlive the result.
std::unique_ptr<FrameSource> OpenFrameSource(SourceFile& file, bool mayUseFfmpeg);

// Loads what OpenFrameSource may need from outside the process (FFmpeg's
// libraries), which a worker that has given up opening files cannot; a
// process that never calls this loads them on first need.
void LoadFrameSourceLibraries();
