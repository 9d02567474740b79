#include "image/codec/PngRows.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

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
} // namespace

struct PngRows::Decoder
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    Reader reader;
    Layout layout = Layout::Colour;
    PixelSize size;
    unsigned next = 0; // the next row to decode, from the top
    // One row as libpng hands it over, where it is not yet 24-bit.
    std::vector<std::uint8_t> row;
    // The 24-bit colour of each index, in FreeImage's order of channels.
    std::array<std::uint8_t, 256 * 3> colours{};

    ~Decoder() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }

    // libpng reports errors by a long jump back into this function, so it
    // holds no object that needs destroying between setjmp and the jump.
    bool Start(const SourceFile& file)
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpBack, Quiet);
        if (!png || !(info = png_create_info_struct(png)))
            return false;
        reader.file = &file;
        if (setjmp(png_jmpbuf(png)))
            return false;
        png_set_read_fn(png, &reader, ReadBytes);
        png_read_info(png, info);
        return SetUp();
    }

    // The transformations of FreeImage's loader, for the kinds taken here.
    bool SetUp()
    {
        if (png_get_bit_depth(png, info) != 8 || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
            return false;
        const int type = png_get_color_type(png, info);
        const bool tRNS = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
        switch (type)
        {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            layout = Layout::Indexed;
            break;
        case PNG_COLOR_TYPE_RGB:
            layout = tRNS ? Layout::ColourAlpha : Layout::Colour;
            if (tRNS)
                png_set_tRNS_to_alpha(png);
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            layout = Layout::ColourAlpha;
            png_set_gray_to_rgb(png);
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            layout = Layout::ColourAlpha;
            break;
        default:
            return false;
        }
        if (FI_RGBA_RED == 2 && (type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_RGB_ALPHA))
            png_set_bgr(png);
        if (double gamma = 0; png_get_gAMA(png, info, &gamma))
            png_set_gamma(png, 2.2, gamma);
        png_read_update_info(png, info);
        png_set_benign_errors(png, 1);
        size = {png_get_image_width(png, info), png_get_image_height(png, info)};
        if (png_get_rowbytes(png, info) != std::size_t(size.width) * BytesPerPixel())
            return false;
        if (layout != Layout::Colour)
            row.resize(png_get_rowbytes(png, info));
        return true;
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
                ColoursOf(rows[r]);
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

    void ColoursOf(std::uint8_t* out) const
    {
        for (unsigned x = 0; x < size.width; ++x, out += 3)
            std::memcpy(out, &colours[row[x] * 3u], 3);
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

std::unique_ptr<PngRows> PngRows::Open(const SourceFile& file, FIBITMAP* header)
{
    auto decoder = std::make_unique<Decoder>();
    if (!decoder->Start(file) || !decoder->Matches(header))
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
    png_textp texts = nullptr;
    int count = 0;
    if (png_get_text(m_decoder->png, m_decoder->info, &texts, &count) > 0)
        for (int i = 0; i < count; ++i)
            PutText(bitmap, texts[i]);
    if (png_timep time = nullptr; png_get_tIME(m_decoder->png, m_decoder->info, &time))
        PutTime(bitmap, *time);
}
