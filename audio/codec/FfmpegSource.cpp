#include "audio/codec/FfmpegSource.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "audio/codec/FfmpegLibrary.h"
#include "common/SourceFile.h"

namespace
{
// The containers and codecs a reading may use, and nothing else: the Windows
// build of FFmpeg holds exactly these, and Debian's much larger one is held to
// them so that both read the same files and no other parser sees a hostile
// file.
struct Reading
{
    const char* demuxers;
    const char* decoders;
    // Whether the tags FFmpeg finds count; TagLib reads Ogg's itself.
    bool tags;
    // Whether the sound ends where the container says, the decoder's own
    // trimming left aside. An Ogg stream whose sound fits in one page has
    // FFmpeg cut its start instead of its end; libvorbis, like the last
    // page's position, counts from the first sample.
    bool endsAtStatedLength;
    // Beyond two channels FFmpeg's Vorbis decoder hands them out in its own
    // order, not the file's as libvorbis does; 0 for no limit.
    int maxChannels;
};
constexpr Reading kOthers{"mov,asf,aac,matroska", "aac,alac,wmav1,wmav2,wmapro,opus", true, false, 0};
constexpr Reading kOggVorbis{"ogg", "vorbis", false, true, 2};
constexpr int kIoBufferBytes = 64 * 1024;

// Called only once OpenFfmpegSource has found FFmpeg loaded.
const FfmpegFunctions& Av()
{
    return *Ffmpeg();
}

struct IoCloser
{
    void operator()(AVIOContext* io) const
    {
        Av().av_freep(&io->buffer);
        Av().avio_context_free(&io);
    }
};
struct FormatCloser
{
    void operator()(AVFormatContext* format) const { Av().avformat_close_input(&format); }
};
struct CodecCloser
{
    void operator()(AVCodecContext* codec) const { Av().avcodec_free_context(&codec); }
};
struct FrameCloser
{
    void operator()(AVFrame* frame) const { Av().av_frame_free(&frame); }
};
struct PacketCloser
{
    void operator()(AVPacket* packet) const { Av().av_packet_free(&packet); }
};

// FFmpeg reads the source through these, never by a name or URL.
int ReadBytes(void* user, std::uint8_t* into, int size)
{
    const std::size_t read = static_cast<SourceFile*>(user)->Read(into, static_cast<std::size_t>(size));
    return read == 0 ? AVERROR_EOF : static_cast<int>(read);
}

std::int64_t SeekBytes(void* user, std::int64_t offset, int whence)
{
    SourceFile& file = *static_cast<SourceFile*>(user);
    if (whence & AVSEEK_SIZE)
        return file.Size() >= 0 ? file.Size() : AVERROR(ENOSYS);
    whence &= ~AVSEEK_FORCE;
    const std::int64_t base = whence == SEEK_CUR ? file.Tell() : whence == SEEK_END ? file.Size() : 0;
    return base >= 0 && file.Seek(base + offset) ? file.Tell() : AVERROR(EINVAL);
}

template <typename Sample>
void CopyPlanar(const AVFrame& frame, int channels, int first, int count, float scale, float* into)
{
    for (int channel = 0; channel < channels; ++channel)
    {
        const Sample* plane = reinterpret_cast<const Sample*>(frame.extended_data[channel]) + first;
        for (int i = 0; i < count; ++i)
            into[i * channels + channel] = static_cast<float>(plane[i]) * scale;
    }
}

template <typename Sample>
void CopyInterleaved(const AVFrame& frame, int channels, int first, int count, float scale, float* into)
{
    const Sample* samples = reinterpret_cast<const Sample*>(frame.extended_data[0]) + first * channels;
    std::transform(samples, samples + count * channels, into,
                   [scale](Sample sample) { return static_cast<float>(sample) * scale; });
}

// Integers are scaled as libsndfile scales them, so a lossless source gives
// the same floats through either reader.
constexpr float kFrom16 = 1.0f / 32768;
constexpr float kFrom32 = 1.0f / 2147483648.0f;

// Samples first .. first + count of the frame as interleaved floats; false for
// a sample format none of the decoders above gives.
bool CopySamples(const AVFrame& frame, int channels, int first, int count, float* into)
{
    switch (frame.format)
    {
    case AV_SAMPLE_FMT_FLTP:
        CopyPlanar<float>(frame, channels, first, count, 1.0f, into);
        return true;
    case AV_SAMPLE_FMT_FLT:
        CopyInterleaved<float>(frame, channels, first, count, 1.0f, into);
        return true;
    case AV_SAMPLE_FMT_S16P:
        CopyPlanar<std::int16_t>(frame, channels, first, count, kFrom16, into);
        return true;
    case AV_SAMPLE_FMT_S16:
        CopyInterleaved<std::int16_t>(frame, channels, first, count, kFrom16, into);
        return true;
    case AV_SAMPLE_FMT_S32P:
        CopyPlanar<std::int32_t>(frame, channels, first, count, kFrom32, into);
        return true;
    case AV_SAMPLE_FMT_S32:
        CopyInterleaved<std::int32_t>(frame, channels, first, count, kFrom32, into);
        return true;
    default:
        return false;
    }
}

std::string PictureType(AVCodecID codec)
{
    switch (codec)
    {
    case AV_CODEC_ID_MJPEG:
        return "image/jpeg";
    case AV_CODEC_ID_PNG:
        return "image/png";
    default:
        return "";
    }
}

class FfmpegSource final : public FrameSource
{
public:
    FfmpegSource(SourceFile& file, const Reading& reading) : m_file(file), m_reading(reading) {}

    bool Open();
    const SoundDescription& Description() const override { return m_description; }
    std::int64_t Read(float* into, std::int64_t frames) override;
    bool Failed() const override { return m_failed; }

private:
    bool OpenContainer();
    bool OpenDecoder();
    TrackTags Tags() const;
    bool NextFrame();
    bool SendNextPacket();
    bool Fail()
    {
        m_failed = true;
        return false;
    }

    SourceFile& m_file;
    const Reading& m_reading;
    // Freed in the reverse of this order: the container reads through the
    // I/O context, so it must go first.
    std::unique_ptr<AVIOContext, IoCloser> m_io;
    std::unique_ptr<AVFormatContext, FormatCloser> m_format;
    std::unique_ptr<AVCodecContext, CodecCloser> m_codec;
    std::unique_ptr<AVFrame, FrameCloser> m_frame;
    std::unique_ptr<AVPacket, PacketCloser> m_packet;
    int m_stream = -1;
    // Samples of m_frame already handed out.
    int m_used = 0;
    // Frames still to hand out where the container's length ends the sound;
    // -1 where the decoder's end does.
    std::int64_t m_left = -1;
    bool m_flushed = false;
    bool m_failed = false;
    SoundDescription m_description;
};

bool FfmpegSource::OpenContainer()
{
    auto* buffer = static_cast<unsigned char*>(Av().av_malloc(kIoBufferBytes));
    if (!buffer)
        return false;
    m_io.reset(Av().avio_alloc_context(buffer, kIoBufferBytes, 0, &m_file, ReadBytes, nullptr, SeekBytes));
    if (!m_io)
    {
        Av().av_free(buffer);
        return false;
    }
    AVFormatContext* format = Av().avformat_alloc_context();
    if (!format)
        return false;
    format->pb = m_io.get();
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    Av().av_dict_set(&options, "format_whitelist", m_reading.demuxers, 0);
    Av().av_dict_set(&options, "codec_whitelist", m_reading.decoders, 0);
    // No protocol at all: a container that names another file or a URL
    // (MP4 data references, for one) cannot have it opened.
    Av().av_dict_set(&options, "protocol_whitelist", "none", 0);
    const int opened = Av().avformat_open_input(&format, nullptr, nullptr, &options);
    Av().av_dict_free(&options);
    if (opened < 0)
        return false; // avformat_open_input freed the context
    m_format.reset(format);
    return Av().avformat_find_stream_info(format, nullptr) >= 0;
}

bool FfmpegSource::OpenDecoder()
{
    const AVCodec* decoder = nullptr;
    m_stream = Av().av_find_best_stream(m_format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (m_stream < 0 || !decoder)
        return false;
    m_codec.reset(Av().avcodec_alloc_context3(decoder));
    if (!m_codec || Av().avcodec_parameters_to_context(m_codec.get(), m_format->streams[m_stream]->codecpar) < 0)
        return false;
    AVDictionary* options = nullptr;
    Av().av_dict_set(&options, "codec_whitelist", m_reading.decoders, 0);
    if (m_reading.endsAtStatedLength)
        m_codec->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
    const int opened = Av().avcodec_open2(m_codec.get(), decoder, &options);
    Av().av_dict_free(&options);
    return opened >= 0;
}

bool FfmpegSource::Open()
{
    Av().av_log_set_level(AV_LOG_QUIET);
    m_file.Seek(0);
    if (!OpenContainer() || !OpenDecoder())
        return false;
    m_frame.reset(Av().av_frame_alloc());
    m_packet.reset(Av().av_packet_alloc());
    const int channels = m_codec->ch_layout.nb_channels;
    const int rate = m_codec->sample_rate;
    if (!m_frame || !m_packet || channels <= 0 || rate <= 0 ||
        (m_reading.maxChannels > 0 && channels > m_reading.maxChannels))
        return false;

    const AVStream& stream = *m_format->streams[m_stream];
    std::int64_t frames = 0;
    if (stream.duration != AV_NOPTS_VALUE)
        frames = Av().av_rescale_q(stream.duration, stream.time_base, AVRational{1, rate});
    else if (m_format->duration != AV_NOPTS_VALUE)
        frames = Av().av_rescale_q(m_format->duration, AV_TIME_BASE_Q, AVRational{1, rate});
    m_description = {channels, rate, std::max<std::int64_t>(frames, 0), m_reading.tags ? Tags() : TrackTags{}};
    if (m_reading.endsAtStatedLength && frames > 0)
        m_left = frames;
    return true;
}

// Some containers keep their tags on the file, others on the sound's stream;
// pictures come as streams of one frame each.
TrackTags FfmpegSource::Tags() const
{
    TrackTags tags;
    for (const TrackField& field : TrackFields())
        for (const AVDictionary* metadata : {m_format->metadata, m_format->streams[m_stream]->metadata})
            if (const AVDictionaryEntry* entry = Av().av_dict_get(metadata, field.ffmpegName, nullptr, 0))
            {
                AddTrackField(tags, field.key, entry->value);
                break;
            }
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
    {
        const AVStream& stream = *m_format->streams[i];
        const std::string type = PictureType(stream.codecpar->codec_id);
        if ((stream.disposition & AV_DISPOSITION_ATTACHED_PIC) && !type.empty() && stream.attached_pic.data)
            AddTrackPicture(tags, {type, tags.pictures.empty() ? 3 : 0, "",
                                   std::string(reinterpret_cast<const char*>(stream.attached_pic.data),
                                               static_cast<std::size_t>(stream.attached_pic.size))});
    }
    return tags;
}

bool FfmpegSource::SendNextPacket()
{
    if (m_flushed)
        return false;
    for (;;)
    {
        const int read = Av().av_read_frame(m_format.get(), m_packet.get());
        if (read == AVERROR_EOF)
        {
            // The decoder hands out what it still holds, then ends.
            m_flushed = true;
            return Av().avcodec_send_packet(m_codec.get(), nullptr) >= 0 || Fail();
        }
        if (read < 0)
            return Fail();
        if (m_packet->stream_index != m_stream)
        {
            Av().av_packet_unref(m_packet.get());
            continue;
        }
        const int sent = Av().avcodec_send_packet(m_codec.get(), m_packet.get());
        Av().av_packet_unref(m_packet.get());
        return sent >= 0 || Fail();
    }
}

// Decodes the next frame into m_frame; false at the end or on damage.
bool FfmpegSource::NextFrame()
{
    Av().av_frame_unref(m_frame.get());
    m_used = 0;
    for (;;)
    {
        const int received = Av().avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (received == 0)
        {
            // A stream that changes its layout part way cannot be copied into
            // one output; a hostile file may try.
            const bool same = m_frame->ch_layout.nb_channels == m_description.channels &&
                              m_frame->sample_rate == m_description.sampleRate;
            return same || Fail();
        }
        if (received == AVERROR_EOF)
            return false;
        if (received != AVERROR(EAGAIN))
            return Fail();
        if (!SendNextPacket())
            return false;
    }
}

std::int64_t FfmpegSource::Read(float* into, std::int64_t frames)
{
    if (m_left >= 0)
        frames = std::min(frames, m_left);
    const int channels = m_description.channels;
    std::int64_t done = 0;
    while (done < frames && !m_failed)
    {
        if (m_used < m_frame->nb_samples)
        {
            const int count = static_cast<int>(std::min<std::int64_t>(m_frame->nb_samples - m_used, frames - done));
            if (!CopySamples(*m_frame, channels, m_used, count, into + done * channels))
            {
                Fail();
                break;
            }
            m_used += count;
            done += count;
        }
        else if (!NextFrame())
            break;
    }
    if (m_left >= 0)
        m_left -= done;
    return m_failed ? 0 : done;
}
} // namespace

namespace
{
std::unique_ptr<FrameSource> Open(SourceFile& file, const Reading& reading)
{
    if (!Ffmpeg())
        return nullptr;
    auto source = std::make_unique<FfmpegSource>(file, reading);
    if (!source->Open())
        return nullptr;
    return source;
}
} // namespace

std::unique_ptr<FrameSource> OpenFfmpegSource(SourceFile& file)
{
    return Open(file, kOthers);
}

std::unique_ptr<FrameSource> OpenFfmpegVorbisSource(SourceFile& file)
{
    return Open(file, kOggVorbis);
}
