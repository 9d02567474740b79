#include "audio/codec/FrameSource.h"

#include <cstring>
#include <memory>
#include <utility>

#include "audio/codec/FfmpegLibrary.h"
#include "audio/codec/FfmpegSource.h"
#include "audio/codec/SndFile.h"
#include "audio/codec/WavChunks.h"

namespace
{
class SndFileSource final : public FrameSource
{
public:
    SndFileSource(SndFile file, const SF_INFO& info)
        : m_file(std::move(file)), m_description{info.channels, info.samplerate, info.frames, {}}
    {
    }
    const SoundDescription& Description() const override { return m_description; }
    std::int64_t Read(float* into, std::int64_t frames) override { return sf_readf_float(m_file.get(), into, frames); }
    // A damaged source ends its reads with 0 frames exactly as a healthy one
    // does; only the handle's error tells them apart.
    bool Failed() const override { return sf_error(m_file.get()) != SF_ERR_NO_ERROR; }

private:
    SndFile m_file;
    SoundDescription m_description;
};

// Whether the file's first Ogg page opens a Vorbis stream: its one packet,
// after the page's 27-byte header and its table of segment sizes, is
// Vorbis's identification header.
bool StartsOggVorbis(SourceFile& file)
{
    constexpr char kPage[] = "OggS";
    constexpr char kVorbis[] = "\x01vorbis";
    unsigned char start[27 + 255 + 7];
    const std::size_t read = file.ReadAt(0, start, sizeof start);
    if (read < 27 || std::memcmp(start, kPage, 4) != 0)
        return false;
    const std::size_t packet = 27 + start[26];
    return read >= packet + 7 && std::memcmp(start + packet, kVorbis, 7) == 0;
}
} // namespace

std::unique_ptr<FrameSource> OpenFrameSource(SourceFile& file, bool mayUseFfmpeg)
{
    // Neither library is given a file that would hang libsndfile.
    if (!WavTagChunksFit(file))
        return nullptr;
    // libsndfile reads Ogg Vorbis where FFmpeg or its decoder is missing.
    if (mayUseFfmpeg && StartsOggVorbis(file))
        if (std::unique_ptr<FrameSource> vorbis = OpenFfmpegVorbisSource(file))
            return vorbis;
    SF_INFO info{};
    if (SndFile sound = OpenSndFileSource(file, info))
        return std::make_unique<SndFileSource>(std::move(sound), info);
    return mayUseFfmpeg ? OpenFfmpegSource(file) : nullptr;
}

void LoadFrameSourceLibraries()
{
    Ffmpeg();
}
