#include "image/codec/PngRows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

#include "image/codec/PngImageData.h"

namespace
{
struct Reader
{
    const SourceFile* file = nullptr;
    std::uint64_t position = 0;
};

// A short read fails the file, as FreeImage's reader does.
void ReadBytes(png_structp png, png_bytep into, png_size_t size)
{
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (reader->file->ReadAt(reader->position, into, size) != size)
        png_error(png, "truncated");
    reader->position += size;
}

struct MemoryReader
{
    const std::vector<std::uint8_t>& bytes;
    std::size_t position = 0;
};

void ReadMemory(png_structp png, png_bytep into, png_size_t size)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->bytes.size() - reader->position < size)
        png_error(png, "truncated");
    std::memcpy(into, reader->bytes.data() + reader->position, size);
    reader->position += size;
}

// The headers before the pixels are read again only within a sane length.
constexpr std::uint64_t kLargestHeaders = 16 << 20;

// libpng's own handler prints every error before it jumps back.
void JumpBack(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void Quiet(png_structp, png_const_charp) {}

// How libpng hands over each row, and so how it becomes 24-bit.
enum class Layout
{
    Colour,      // three bytes a pixel, already in FreeImage's order
    ColourAlpha, // four, flattened onto white
    Indexed,     // one, a palette's index or a grey level
};

// FreeImage_Composite onto white, by its own rounding.
std::uint8_t OntoWhite(std::uint8_t value, std::uint8_t alpha)
{
    if (alpha == 0)
        return 0xFF;
    if (alpha == 0xFF)
        return value;
    return std::uint8_t((alpha * unsigned(value) + (0xFFu - alpha) * 0xFFu) >> 8);
}

// FreeImage's PNG loader puts texts after the pixels on the bitmap too.
constexpr char kXmpKeyword[] = "XML:com.adobe.xmp";
constexpr char kXmpTagKey[] = "XMLPacket";

struct TagDelete
{
    void operator()(FITAG* tag) const { FreeImage_DeleteTag(tag); }
};
using Tag = std::unique_ptr<FITAG, TagDelete>;

void PutText(FIBITMAP* bitmap, const png_text& text)
{
    const Tag tag(FreeImage_CreateTag());
    if (!tag)
        return;
    const auto length = DWORD(std::max(text.text_length, text.itxt_length));
    FreeImage_SetTagLength(tag.get(), length);
    FreeImage_SetTagCount(tag.get(), length);
    FreeImage_SetTagType(tag.get(), FIDT_ASCII);
    FreeImage_SetTagValue(tag.get(), text.text);
    const bool xmp = std::strcmp(text.key, kXmpKeyword) == 0;
    FreeImage_SetTagKey(tag.get(), xmp ? kXmpTagKey : text.key);
    FreeImage_SetMetadata(xmp ? FIMD_XMP : FIMD_COMMENTS, bitmap, FreeImage_GetTagKey(tag.get()), tag.get());
}

// The modification time, as FreeImage writes it into the EXIF model.
constexpr WORD kExifDateTime = 0x0132;

void PutTime(FIBITMAP* bitmap, const png_time& time)
{
    const Tag tag(FreeImage_CreateTag());
    if (!tag)
        return;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%4d:%02d:%02d %2d:%02d:%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    const auto length = DWORD(std::strlen(stamp) + 1);
    FreeImage_SetTagLength(tag.get(), length);
    FreeImage_SetTagCount(tag.get(), length);
    FreeImage_SetTagType(tag.get(), FIDT_ASCII);
    FreeImage_SetTagID(tag.get(), kExifDateTime);
    FreeImage_SetTagValue(tag.get(), stamp);
    FreeImage_SetTagKey(tag.get(), "DateTime");
    FreeImage_SetMetadata(FIMD_EXIF_MAIN, bitmap, FreeImage_GetTagKey(tag.get()), tag.get());
}

std::uint8_t Paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    const int pa = std::abs(int(b) - int(c));
    const int pb = std::abs(int(a) - int(c));
    const int pc = std::abs(int(a) + int(b) - 2 * int(c));
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// One row's filter undone against the row above it (zeros above the first);
// false for a filter type PNG does not have, which libpng refuses too.
bool Unfilter(const std::uint8_t* filtered, const std::uint8_t* above, std::uint8_t* out, std::size_t length,
              unsigned pixelBytes)
{
    const std::uint8_t* in = filtered + 1;
    switch (filtered[0])
    {
    case 0:
        std::memcpy(out, in, length);
        return true;
    case 1:
        for (std::size_t i = 0; i < length; ++i)
            out[i] = std::uint8_t(in[i] + (i >= pixelBytes ? out[i - pixelBytes] : 0));
        return true;
    case 2:
        for (std::size_t i = 0; i < length; ++i)
            out[i] = std::uint8_t(in[i] + above[i]);
        return true;
    case 3:
        for (std::size_t i = 0; i < length; ++i)
            out[i] = std::uint8_t(in[i] + ((i >= pixelBytes ? out[i - pixelBytes] : 0) + above[i]) / 2);
        return true;
    case 4:
        for (std::size_t i = 0; i < pixelBytes && i < length; ++i)
            out[i] = std::uint8_t(in[i] + above[i]);
        for (std::size_t i = pixelBytes; i < length; ++i)
            out[i] = std::uint8_t(in[i] + Paeth(out[i - pixelBytes], above[i], above[i - pixelBytes]));
        return true;
    default:
        return false;
    }
}

// Whether libpng leaves the samples as they are under FreeImage's gamma
// correction for a screen of 2.2: it skips a correction within 5 % of none,
// and a narrower margin keeps clear of its rounding.
bool GammaLeavesSamples(png_structp png, png_infop info)
{
    png_fixed_point gamma = 0;
    if (!png_get_gAMA_fixed(png, info, &gamma))
        return true;
    return std::abs(2.2 * gamma - 100000.0) < 4000.0;
}
} // namespace

struct PngRows::Decoder
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    Reader reader;
    Layout layout = Layout::Colour;
    int type = 0;
    PixelSize size;
    // Where the samples need none of libpng's transformations, the image
    // data is inflated on one thread and unfiltered on another, instead of
    // both by libpng on one.
    std::unique_ptr<PngImageData> data;
    std::uint64_t dataStart = 0;
    std::vector<std::uint8_t> above, samples;
    // The chunks after the pixels, read by libpng after the headers again.
    png_structp late = nullptr;
    png_infop lateInfo = nullptr;
    unsigned next = 0; // the next row to decode, from the top
    // One row as libpng hands it over, where it is not yet 24-bit.
    std::vector<std::uint8_t> row;
    // The 24-bit colour of each index, in FreeImage's order of channels.
    std::array<std::uint8_t, 256 * 3> colours{};

    ~Decoder()
    {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (late)
            png_destroy_read_struct(&late, lateInfo ? &lateInfo : nullptr, nullptr);
    }

    // libpng reports errors by a long jump back into this function, so it
    // holds no object that needs destroying between setjmp and the jump.
    bool Start(const SourceFile& file, bool ahead)
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpBack, Quiet);
        if (!png || !(info = png_create_info_struct(png)))
            return false;
        reader.file = &file;
        if (setjmp(png_jmpbuf(png)))
            return false;
        png_set_read_fn(png, &reader, ReadBytes);
        png_read_info(png, info);
        if (!SetUp())
            return false;
        if (TakesSamplesAsStored())
            return ReadsImageData(file, ahead);
        return SetUpTransformations();
    }

    // Colour with a tRNS colour becomes RGBA in libpng, and only palettes
    // keep their samples under gamma correction.
    bool TakesSamplesAsStored() const
    {
        const bool tRNS = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
        return !(type == PNG_COLOR_TYPE_RGB && tRNS) &&
               (type == PNG_COLOR_TYPE_PALETTE || GammaLeavesSamples(png, info));
    }

    // libpng has read the headers up to the first IDAT's type, and no
    // further.
    bool ReadsImageData(const SourceFile& file, bool ahead)
    {
        std::uint8_t chunk[8];
        if (reader.position < 8 || file.ReadAt(reader.position - 8, chunk, 8) != 8 ||
            std::memcmp(chunk + 4, "IDAT", 4) != 0)
            return false;
        const std::uint32_t length =
            std::uint32_t(chunk[0]) << 24 | std::uint32_t(chunk[1]) << 16 | std::uint32_t(chunk[2]) << 8 | chunk[3];
        const std::size_t rowBytes = std::size_t(size.width) * png_get_channels(png, info);
        dataStart = reader.position;
        data = std::make_unique<PngImageData>(file, dataStart, length, rowBytes + 1, size.height, ahead);
        above.assign(rowBytes, 0);
        samples.resize(rowBytes);
        return true;
    }

    // The kinds taken here, and how their rows come.
    bool SetUp()
    {
        if (png_get_bit_depth(png, info) != 8 || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
            return false;
        type = png_get_color_type(png, info);
        size = {png_get_image_width(png, info), png_get_image_height(png, info)};
        const bool tRNS = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
        switch (type)
        {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            layout = Layout::Indexed;
            break;
        case PNG_COLOR_TYPE_RGB:
            layout = tRNS ? Layout::ColourAlpha : Layout::Colour;
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
        case PNG_COLOR_TYPE_RGB_ALPHA:
            layout = Layout::ColourAlpha;
            break;
        default:
            return false;
        }
        return true;
    }

    // The transformations of FreeImage's loader, for the kinds taken here.
    bool SetUpTransformations()
    {
        if (type == PNG_COLOR_TYPE_RGB && png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png);
        if (type == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        if (FI_RGBA_RED == 2 && (type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_RGB_ALPHA))
            png_set_bgr(png);
        if (double gamma = 0; png_get_gAMA(png, info, &gamma))
            png_set_gamma(png, 2.2, gamma);
        png_read_update_info(png, info);
        png_set_benign_errors(png, 1);
        row.resize(png_get_rowbytes(png, info));
        return row.size() == std::size_t(size.width) * BytesPerPixel();
    }

    unsigned BytesPerPixel() const
    {
        switch (layout)
        {
        case Layout::Colour:
            return 3;
        case Layout::ColourAlpha:
            return 4;
        case Layout::Indexed:
            return 1;
        }
        return 0;
    }

    // The bitmap FreeImage's loader makes of the same file has the depth of
    // these rows, its size and, for indexed pixels, their colours.
    bool Matches(FIBITMAP* header)
    {
        if (FreeImage_GetImageType(header) != FIT_BITMAP || FreeImage_GetBPP(header) != BytesPerPixel() * 8 ||
            FreeImage_GetWidth(header) != size.width || FreeImage_GetHeight(header) != size.height)
            return false;
        if (layout != Layout::Indexed)
            return true;
        const RGBQUAD* palette = FreeImage_GetPalette(header);
        const BYTE* alpha = FreeImage_GetTransparencyTable(header);
        if (!palette || !alpha)
            return false;
        const bool transparent = FreeImage_IsTransparent(header) != 0;
        for (unsigned i = 0; i < 256; ++i)
        {
            const BYTE a = transparent ? alpha[i] : 0xFF;
            colours[i * 3 + FI_RGBA_RED] = OntoWhite(palette[i].rgbRed, a);
            colours[i * 3 + FI_RGBA_GREEN] = OntoWhite(palette[i].rgbGreen, a);
            colours[i * 3 + FI_RGBA_BLUE] = OntoWhite(palette[i].rgbBlue, a);
        }
        return true;
    }

    bool Read(unsigned count, std::uint8_t* const* rows)
    {
        if (count > size.height - next)
            return false;
        if (data)
            return ReadStored(count, rows);
        if (setjmp(png_jmpbuf(png)))
            return false;
        for (unsigned r = 0; r < count; ++r)
        {
            if (layout == Layout::Colour)
            {
                png_read_row(png, rows[r], nullptr);
                continue;
            }
            png_read_row(png, row.data(), nullptr);
            if (layout == Layout::Indexed)
                ColoursOf(row.data(), rows[r]);
            else
                FlattenInto(rows[r]);
        }
        next += count;
        // FreeImage's loader reads on to the end, and fails a file whose
        // end is broken.
        if (next == size.height)
            png_read_end(png, info);
        return true;
    }

    bool ReadStored(unsigned count, std::uint8_t* const* rows)
    {
        const unsigned pixelBytes = png_get_channels(png, info);
        for (unsigned r = 0; r < count; ++r)
        {
            const std::uint8_t* filtered = data->Next();
            if (!filtered || !Unfilter(filtered, above.data(), samples.data(), samples.size(), pixelBytes))
                return false;
            StoredInto(rows[r]);
            above.swap(samples);
        }
        next += count;
        return next < size.height || ReadLateChunks();
    }

    // libpng reads them as FreeImage's loader would after the pixels: behind
    // the same headers, in one stream that stops at an IDAT of none.
    bool ReadLateChunks()
    {
        const std::vector<std::uint8_t>& chunks = data->LateChunks();
        if (chunks.empty())
            return true;
        const std::uint64_t headers = dataStart - 8;
        if (headers > kLargestHeaders)
            return false;
        std::vector<std::uint8_t> stream(static_cast<std::size_t>(headers));
        if (reader.file->ReadAt(0, stream.data(), stream.size()) != stream.size())
            return false;
        stream.insert(stream.end(), chunks.begin(), chunks.end());
        stream.insert(stream.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T'});
        return ReadHeadersAgain(stream);
    }

    bool ReadHeadersAgain(const std::vector<std::uint8_t>& stream)
    {
        late = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpBack, Quiet);
        if (!late || !(lateInfo = png_create_info_struct(late)))
            return false;
        MemoryReader memory{stream};
        if (setjmp(png_jmpbuf(late)))
            return false;
        png_set_read_fn(late, &memory, ReadMemory);
        png_set_benign_errors(late, 1);
        png_read_info(late, lateInfo);
        return true;
    }

    // The samples as FreeImage's load and the program's preparation make
    // them: colour in FreeImage's order, alpha flattened onto white.
    void StoredInto(std::uint8_t* out) const
    {
        const std::uint8_t* in = samples.data();
        switch (type)
        {
        case PNG_COLOR_TYPE_RGB:
            for (unsigned x = 0; x < size.width; ++x, in += 3, out += 3)
            {
                out[FI_RGBA_RED] = in[0];
                out[FI_RGBA_GREEN] = in[1];
                out[FI_RGBA_BLUE] = in[2];
            }
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            for (unsigned x = 0; x < size.width; ++x, in += 4, out += 3)
            {
                out[FI_RGBA_RED] = OntoWhite(in[0], in[3]);
                out[FI_RGBA_GREEN] = OntoWhite(in[1], in[3]);
                out[FI_RGBA_BLUE] = OntoWhite(in[2], in[3]);
            }
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            for (unsigned x = 0; x < size.width; ++x, in += 2, out += 3)
                out[0] = out[1] = out[2] = OntoWhite(in[0], in[1]);
            break;
        default:
            ColoursOf(in, out);
        }
    }

    void ColoursOf(const std::uint8_t* indices, std::uint8_t* out) const
    {
        for (unsigned x = 0; x < size.width; ++x, out += 3)
            std::memcpy(out, &colours[indices[x] * 3u], 3);
    }

    void FlattenInto(std::uint8_t* out) const
    {
        const std::uint8_t* in = row.data();
        for (unsigned x = 0; x < size.width; ++x, in += 4, out += 3)
        {
            out[0] = OntoWhite(in[0], in[FI_RGBA_ALPHA]);
            out[1] = OntoWhite(in[1], in[FI_RGBA_ALPHA]);
            out[2] = OntoWhite(in[2], in[FI_RGBA_ALPHA]);
        }
    }
};

std::unique_ptr<PngRows> PngRows::Open(const SourceFile& file, FIBITMAP* header, bool ahead)
{
    auto decoder = std::make_unique<Decoder>();
    if (!decoder->Start(file, ahead) || !decoder->Matches(header))
        return nullptr;
    return std::unique_ptr<PngRows>(new PngRows(std::move(decoder)));
}

PngRows::PngRows(std::unique_ptr<Decoder> decoder) : m_decoder(std::move(decoder)) {}

PngRows::~PngRows() = default;

PixelSize PngRows::Size() const
{
    return m_decoder->size;
}

bool PngRows::Read(unsigned count, std::uint8_t* const* rows)
{
    return m_decoder->Read(count, rows);
}

void PngRows::PutTextsOn(FIBITMAP* bitmap) const
{
    png_structp png = m_decoder->late ? m_decoder->late : m_decoder->png;
    png_infop info = m_decoder->late ? m_decoder->lateInfo : m_decoder->info;
    png_textp texts = nullptr;
    int count = 0;
    if (png_get_text(png, info, &texts, &count) > 0)
        for (int i = 0; i < count; ++i)
            PutText(bitmap, texts[i]);
    if (png_timep time = nullptr; png_get_tIME(png, info, &time))
        PutTime(bitmap, *time);
}
