#include "image/codec/JxlImage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "image/codec/DecodedPicture.h"
#include "image/codec/PictureLibraries.h"

namespace
{
// Called only once an entry point below has found libjxl loaded.
const JxlFunctions& Libjxl()
{
    return *Jxl();
}

// libjxl reads the file a chunk at a time; the picture's header is in the
// first few hundred bytes.
constexpr std::size_t kChunk = 1 << 20;
// An EXIF block of a JPEG is at most 64 KiB; this bound leaves room for
// other writers without letting a file claim memory with a huge box.
constexpr std::size_t kLargestExif = 16 << 20;

struct DecoderDestroy
{
    void operator()(JxlDecoder* decoder) const { Libjxl().JxlDecoderDestroy(decoder); }
};
struct RunnerDestroy
{
    void operator()(void* runner) const { Libjxl().JxlThreadParallelRunnerDestroy(runner); }
};

// Hands libjxl the file's bytes as it asks for them: what it has not used
// of the last chunk, then the next one.
class Feed
{
public:
    Feed(const SourceFile& file, JxlDecoder* decoder) : m_file(file), m_decoder(decoder) {}

    // False at the end of the file, which is then closed to the decoder.
    bool More()
    {
        const std::size_t unused = m_buffer.empty() ? 0 : Libjxl().JxlDecoderReleaseInput(m_decoder);
        if (unused > 0)
            std::memmove(m_buffer.data(), m_buffer.data() + m_buffer.size() - unused, unused);
        m_buffer.resize(unused + kChunk);
        const std::size_t read = m_file.ReadAt(m_offset, m_buffer.data() + unused, kChunk);
        m_offset += read;
        m_buffer.resize(unused + read);
        if (Libjxl().JxlDecoderSetInput(m_decoder, m_buffer.data(), m_buffer.size()) != JXL_DEC_SUCCESS)
            return false;
        if (read < kChunk)
            Libjxl().JxlDecoderCloseInput(m_decoder);
        return read > 0;
    }

private:
    const SourceFile& m_file;
    JxlDecoder* m_decoder;
    std::vector<std::uint8_t> m_buffer;
    std::uint64_t m_offset = 0;
};

// The first EXIF box's content, collected as libjxl hands it out.
class ExifBox
{
public:
    explicit ExifBox(JxlDecoder* decoder) : m_decoder(decoder) {}

    // At each box: finishes the one before, and starts collecting the first
    // EXIF one.
    bool AtBox()
    {
        Finish();
        JxlBoxType type;
        if (m_found || Libjxl().JxlDecoderGetBoxType(m_decoder, type, JXL_TRUE) != JXL_DEC_SUCCESS ||
            std::memcmp(type, "Exif", 4) != 0)
            return true;
        m_found = m_collecting = true;
        m_bytes.resize(64 * 1024);
        return Libjxl().JxlDecoderSetBoxBuffer(m_decoder, m_bytes.data(), m_bytes.size()) == JXL_DEC_SUCCESS;
    }
    // The box is larger than the room given it: twice the room.
    bool Grow()
    {
        const std::size_t used = m_bytes.size() - Libjxl().JxlDecoderReleaseBoxBuffer(m_decoder);
        if (m_bytes.size() >= kLargestExif)
            return false;
        m_bytes.resize(std::min(kLargestExif, m_bytes.size() * 2));
        return Libjxl().JxlDecoderSetBoxBuffer(m_decoder, m_bytes.data() + used, m_bytes.size() - used) ==
               JXL_DEC_SUCCESS;
    }
    void Finish()
    {
        if (!m_collecting)
            return;
        m_bytes.resize(m_bytes.size() - Libjxl().JxlDecoderReleaseBoxBuffer(m_decoder));
        m_collecting = false;
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    JxlDecoder* m_decoder;
    std::vector<std::uint8_t> m_bytes;
    bool m_found = false;
    bool m_collecting = false;
};

bool IsSrgb(const JxlColorEncoding& encoding)
{
    return encoding.color_space == JXL_COLOR_SPACE_RGB && encoding.white_point == JXL_WHITE_POINT_D65 &&
           encoding.primaries == JXL_PRIMARIES_SRGB && encoding.transfer_function == JXL_TRANSFER_FUNCTION_SRGB;
}

// A lossy picture (in libjxl's own XYB space) comes out in the colour space
// it was made from when that is one libjxl names; made from another
// profile, it would come out in linear sRGB, whose dark tones 8 bits band:
// it is asked for in sRGB instead.
void ChooseOutputColours(JxlDecoder* decoder, const JxlBasicInfo& info)
{
    JxlColorEncoding original;
    if (info.uses_original_profile ||
        Libjxl().JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &original) ==
            JXL_DEC_SUCCESS)
        return;
    JxlColorEncoding srgb;
    Libjxl().JxlColorEncodingSetToSRGB(&srgb, info.num_color_channels == 1);
    Libjxl().JxlDecoderSetPreferredColorProfile(decoder, &srgb);
}

// The profile of the decoded pixels; empty for sRGB, which viewers assume.
std::vector<std::uint8_t> OutputProfile(JxlDecoder* decoder)
{
    JxlColorEncoding encoding;
    if (Libjxl().JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding) ==
            JXL_DEC_SUCCESS &&
        IsSrgb(encoding))
        return {};
    std::size_t size = 0;
    if (Libjxl().JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) != JXL_DEC_SUCCESS)
        return {};
    std::vector<std::uint8_t> profile(size);
    if (Libjxl().JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, profile.data(),
                                                size) != JXL_DEC_SUCCESS)
        return {};
    return profile;
}

std::optional<PixelSize> UprightSize(const JxlBasicInfo& info)
{
    // libjxl gives the size turned upright, as it decodes the picture.
    if (info.xsize == 0 || info.ysize == 0)
        return std::nullopt;
    return PixelSize{info.xsize, info.ysize};
}

// One decode of the file, as far as its events take it.
class Decode
{
public:
    Decode(const SourceFile& file, int events)
        : m_decoder(Libjxl().JxlDecoderCreate(nullptr)), m_feed(file, m_decoder.get()), m_exif(m_decoder.get())
    {
        if (m_decoder)
            m_ready = Libjxl().JxlDecoderSubscribeEvents(m_decoder.get(), events) == JXL_DEC_SUCCESS;
    }

    // The next event the caller subscribed to, after feeding libjxl what it
    // asks for and collecting the EXIF box on the way; JXL_DEC_ERROR for a
    // file that ends too soon.
    JxlDecoderStatus Next()
    {
        if (!m_ready)
            return JXL_DEC_ERROR;
        for (;;)
        {
            const JxlDecoderStatus status = Libjxl().JxlDecoderProcessInput(m_decoder.get());
            if (status == JXL_DEC_BOX || status == JXL_DEC_BOX_NEED_MORE_OUTPUT)
            {
                if (!(status == JXL_DEC_BOX ? m_exif.AtBox() : m_exif.Grow()))
                    return JXL_DEC_ERROR;
                continue;
            }
            if (status != JXL_DEC_NEED_MORE_INPUT)
                return status;
            if (m_ended)
                return JXL_DEC_ERROR;
            m_ended = !m_feed.More();
        }
    }

    JxlDecoder* Get() const { return m_decoder.get(); }
    // The EXIF block met so far, once the decode is done with it.
    const std::vector<std::uint8_t>& Exif()
    {
        m_exif.Finish();
        return m_exif.Bytes();
    }

private:
    std::unique_ptr<JxlDecoder, DecoderDestroy> m_decoder;
    Feed m_feed;
    ExifBox m_exif;
    bool m_ready = false;
    bool m_ended = false;
};

std::optional<JxlBasicInfo> BasicInfo(Decode& decode)
{
    JxlBasicInfo info;
    if (decode.Next() != JXL_DEC_BASIC_INFO || Libjxl().JxlDecoderGetBasicInfo(decode.Get(), &info) != JXL_DEC_SUCCESS)
        return std::nullopt;
    return info;
}

struct Picture
{
    std::vector<std::uint8_t> pixels;
    unsigned width = 0, height = 0;
    bool alpha = false;
    // Empty for sRGB.
    std::vector<std::uint8_t> profile;
};

// Runs the decode to its end (the EXIF box may follow the picture), or to
// the next frame of an animation, which is not wanted.
bool DecodeFirstFrame(Decode& decode, const JxlBasicInfo& info, Picture& picture)
{
    const JxlPixelFormat format{picture.alpha ? 4u : 3u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    bool decoded = false;
    for (;;)
    {
        switch (decode.Next())
        {
        case JXL_DEC_COLOR_ENCODING:
            ChooseOutputColours(decode.Get(), info);
            picture.profile = OutputProfile(decode.Get());
            break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
            if (decoded)
                return true;
            if (Libjxl().JxlDecoderSetImageOutBuffer(decode.Get(), &format, picture.pixels.data(),
                                                     picture.pixels.size()) != JXL_DEC_SUCCESS)
                return false;
            break;
        case JXL_DEC_FULL_IMAGE:
            decoded = true;
            break;
        case JXL_DEC_SUCCESS:
            return decoded;
        default:
            return false;
        }
    }
}
} // namespace

bool IsJxl(const SourceFile& file)
{
    if (!Jxl())
        return false;
    std::uint8_t start[12];
    const std::size_t read = file.ReadAt(0, start, sizeof start);
    const JxlSignature signature = Libjxl().JxlSignatureCheck(start, read);
    return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

std::optional<PixelSize> ReadJxlSize(const SourceFile& file)
{
    if (!Jxl())
        return std::nullopt;
    Decode decode(file, JXL_DEC_BASIC_INFO);
    const std::optional<JxlBasicInfo> info = BasicInfo(decode);
    return info ? UprightSize(*info) : std::nullopt;
}

FreeImageBitmap DecodeJxl(const SourceFile& file, std::uint64_t maxPixels, unsigned threads)
{
    if (!Jxl())
        return nullptr;
    Decode decode(file, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE | JXL_DEC_BOX);
    const std::unique_ptr<void, RunnerDestroy> runner(Libjxl().JxlThreadParallelRunnerCreate(
        nullptr, threads ? threads : Libjxl().JxlThreadParallelRunnerDefaultNumWorkerThreads()));
    if (!decode.Get() || !runner ||
        Libjxl().JxlDecoderSetParallelRunner(decode.Get(), Libjxl().JxlThreadParallelRunner, runner.get()) !=
            JXL_DEC_SUCCESS ||
        Libjxl().JxlDecoderSetUnpremultiplyAlpha(decode.Get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
        Libjxl().JxlDecoderSetDecompressBoxes(decode.Get(), JXL_TRUE) != JXL_DEC_SUCCESS)
        return nullptr;
    const std::optional<JxlBasicInfo> info = BasicInfo(decode);
    const std::optional<PixelSize> size = info ? UprightSize(*info) : std::nullopt;
    if (!size || std::uint64_t(size->width) * size->height > maxPixels)
        return nullptr;
    Picture picture;
    picture.width = size->width;
    picture.height = size->height;
    picture.alpha = info->alpha_bits > 0;
    picture.pixels.resize(std::size_t(size->width) * size->height * (picture.alpha ? 4 : 3));
    if (!DecodeFirstFrame(decode, *info, picture))
        return nullptr;
    FreeImageBitmap bitmap =
        BitmapFromRgbRows(picture.pixels.data(), std::size_t(picture.width) * (picture.alpha ? 4 : 3), picture.width,
                          picture.height, picture.alpha);
    if (!bitmap)
        return bitmap;
    if (!picture.profile.empty())
        FreeImage_CreateICCProfile(bitmap.get(), picture.profile.data(), static_cast<long>(picture.profile.size()));
    const std::vector<std::uint8_t>& exif = decode.Exif();
    AttachUprightExif(bitmap.get(), exif.data(), exif.size());
    return bitmap;
}
