#include "image/codec/PngWriter.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <png.h>

#include "common/OutputFile.h"
#include "image/codec/HelperThreads.h"
#include "image/codec/SplitDeflate.h"

namespace
{
// How the bitmap's rows become the file's, as FreeImage's writer decides:
// the colour type, the bytes of a pixel on either side (a 32-bit bitmap
// without transparency loses its alpha) and the filters libpng may choose
// from for each row.
struct RowLayout
{
    int colourType;
    unsigned bitmapBytes;
    unsigned fileBytes;
    unsigned filters;
};

// FreeImage lets libpng try these three on colour pictures; grey ones get
// libpng's default, all five, and palette ones none.
constexpr unsigned kColourFilters = PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_PAETH;

bool IsTransparent(FIBITMAP* bitmap)
{
    return FreeImage_IsTransparent(bitmap) && FreeImage_GetTransparencyCount(bitmap) > 0;
}

std::optional<RowLayout> LayoutOf(FIBITMAP* bitmap)
{
    if (FreeImage_GetImageType(bitmap) != FIT_BITMAP)
        return std::nullopt;
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    if (bpp == 24)
        return RowLayout{PNG_COLOR_TYPE_RGB, 3, 3, kColourFilters};
    const FREE_IMAGE_COLOR_TYPE type = FreeImage_GetColorType(bitmap);
    if (bpp == 32 && type == FIC_RGBALPHA)
        return RowLayout{PNG_COLOR_TYPE_RGB_ALPHA, 4, 4, kColourFilters};
    if (bpp == 32 && type == FIC_RGB)
        return RowLayout{PNG_COLOR_TYPE_RGB, 4, 3, kColourFilters};
    if (bpp != 8)
        return std::nullopt;
    // A transparent grey picture is written with its palette.
    const bool transparent = IsTransparent(bitmap);
    if (type == FIC_MINISBLACK && !transparent)
        return RowLayout{PNG_COLOR_TYPE_GRAY, 1, 1, PNG_ALL_FILTERS};
    if (type == FIC_PALETTE || transparent)
        return RowLayout{PNG_COLOR_TYPE_PALETTE, 1, 1, PNG_FILTER_NONE};
    return std::nullopt;
}

int LevelOf(int flags)
{
    const int level = flags & 0x0F;
    if (level >= 1 && level <= 9)
        return level;
    return (flags & PNG_Z_NO_COMPRESSION) == PNG_Z_NO_COMPRESSION ? Z_NO_COMPRESSION : Z_DEFAULT_COMPRESSION;
}

// --- The rows, filtered ---------------------------------------------------

// The file's bytes of the bitmap's row `row` counted from the top.
void FileRow(FIBITMAP* bitmap, const RowLayout& layout, unsigned row, std::uint8_t* out)
{
    const unsigned width = FreeImage_GetWidth(bitmap);
    const BYTE* pixel = FreeImage_GetScanLine(bitmap, int(FreeImage_GetHeight(bitmap) - 1 - row));
    if (layout.bitmapBytes == 1)
    {
        std::memcpy(out, pixel, width);
        return;
    }
    for (unsigned x = 0; x < width; ++x, pixel += layout.bitmapBytes, out += layout.fileBytes)
    {
        out[0] = pixel[FI_RGBA_RED];
        out[1] = pixel[FI_RGBA_GREEN];
        out[2] = pixel[FI_RGBA_BLUE];
        if (layout.fileBytes == 4)
            out[3] = pixel[FI_RGBA_ALPHA];
    }
}

// The cost libpng gives a filtered byte: its distance from zero, read as a
// signed number.
inline std::size_t Cost(std::uint8_t value)
{
    return value < 128 ? value : 256 - value;
}

inline int Paeth(int left, int above, int aboveLeft)
{
    const int p = above - aboveLeft;
    const int q = left - aboveLeft;
    const int pa = std::abs(p);
    const int pb = std::abs(q);
    const int pc = std::abs(p + q);
    return pa <= pb && pa <= pc ? left : pb <= pc ? above : aboveLeft;
}

// One filter's bytes of `row` (the row above is `above`, `bpp` bytes a
// pixel) into `out`, and their cost, from `predict`(left, above, above
// left). It stops early, with a cost above `limit`, once it cannot win; it
// looks only now and then, so that the loop stays simple enough for the
// compiler to vectorise.
template <typename Predict>
std::size_t Filter(const std::uint8_t* row, const std::uint8_t* above, std::size_t length, unsigned bpp,
                   std::size_t limit, std::uint8_t* out, Predict predict)
{
    constexpr std::size_t kStretch = 1024;
    std::size_t cost = 0;
    std::size_t i = 0;
    for (; i < bpp && i < length; ++i)
    {
        out[i] = std::uint8_t(row[i] - predict(0, above[i], 0));
        cost += Cost(out[i]);
    }
    while (i < length && cost <= limit)
        for (const std::size_t end = std::min(length, i + kStretch); i < end; ++i)
        {
            out[i] = std::uint8_t(row[i] - predict(row[i - bpp], above[i], above[i - bpp]));
            cost += Cost(out[i]);
        }
    return cost;
}

std::size_t Filter(unsigned filter, const std::uint8_t* row, const std::uint8_t* above, std::size_t length,
                   unsigned bpp, std::size_t limit, std::uint8_t* out)
{
    switch (filter)
    {
    case PNG_FILTER_SUB:
        return Filter(row, above, length, bpp, limit, out, [](int left, int, int) { return left; });
    case PNG_FILTER_UP:
        return Filter(row, above, length, bpp, limit, out, [](int, int up, int) { return up; });
    case PNG_FILTER_AVG:
        return Filter(row, above, length, bpp, limit, out, [](int left, int up, int) { return (left + up) / 2; });
    default:
        return Filter(row, above, length, bpp, limit, out, Paeth);
    }
}

// The filters in the order libpng tries them, with the type byte each
// gives a row.
struct FilterType
{
    unsigned filter;
    std::uint8_t type;
};
constexpr FilterType kFilterTypes[] = {
    {PNG_FILTER_SUB, 1}, {PNG_FILTER_UP, 2}, {PNG_FILTER_AVG, 3}, {PNG_FILTER_PAETH, 4}};

// `row` filtered into `out` (its type byte first) as libpng chooses: of the
// filters allowed, the one whose bytes cost least, the earliest of equals.
void FilterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t length, const RowLayout& layout,
               std::vector<std::uint8_t>& trial, std::uint8_t* out)
{
    out[0] = 0;
    std::memcpy(out + 1, row, length);
    if (layout.filters == PNG_FILTER_NONE)
        return;
    std::size_t best = 0;
    for (std::size_t i = 0; i < length; ++i)
        best += Cost(row[i]);
    for (const FilterType& type : kFilterTypes)
    {
        if ((layout.filters & type.filter) == 0)
            continue;
        const std::size_t cost = Filter(type.filter, row, above, length, layout.fileBytes, best, trial.data());
        if (cost < best)
        {
            best = cost;
            out[0] = type.type;
            std::memcpy(out + 1, trial.data(), length);
        }
    }
}

// Rows first to first + count - 1 filtered into `out`, a band of rows on
// each thread at a time.
void FilterRows(FIBITMAP* bitmap, const RowLayout& layout, unsigned first, unsigned count, unsigned threads,
                std::uint8_t* out)
{
    constexpr unsigned kBandRows = 16;
    const std::size_t length = std::size_t(FreeImage_GetWidth(bitmap)) * layout.fileBytes;
    const unsigned bands = (count + kBandRows - 1) / kBandRows;
    RunOnThreads(std::min(threads, bands), bands, [&](unsigned band) {
        std::vector<std::uint8_t> above(length, 0);
        std::vector<std::uint8_t> row(length);
        std::vector<std::uint8_t> trial(length);
        const unsigned start = first + band * kBandRows;
        const unsigned end = std::min(first + count, start + kBandRows);
        if (start > 0)
            FileRow(bitmap, layout, start - 1, above.data());
        for (unsigned y = start; y < end; ++y)
        {
            FileRow(bitmap, layout, y, row.data());
            FilterRow(row.data(), above.data(), length, layout, trial, out + (y - first) * (length + 1));
            above.swap(row);
        }
    });
}

// --- The chunks -----------------------------------------------------------

void WriteToOutput(png_structp png, png_bytep data, png_size_t size)
{
    static_cast<OutputFile*>(png_get_io_ptr(png))->Write(data, size);
}

void NoFlush(png_structp) {}

void JumpBack(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void Quiet(png_structp, png_const_charp) {}

// libpng's write and info structures, destroyed together.
class PngWrite
{
public:
    explicit PngWrite(OutputFile& output)
    {
        m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpBack, Quiet);
        if (m_png)
            m_info = png_create_info_struct(m_png);
        if (m_info)
            png_set_write_fn(m_png, &output, WriteToOutput, NoFlush);
    }
    ~PngWrite() { png_destroy_write_struct(&m_png, m_info ? &m_info : nullptr); }
    PngWrite(const PngWrite&) = delete;
    PngWrite& operator=(const PngWrite&) = delete;

    bool Ready() const { return m_info != nullptr; }
    png_structp Png() const { return m_png; }
    png_infop Info() const { return m_info; }

private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

void SetText(png_structp png, png_infop info, const char* key, FITAG* tag)
{
    png_text text{};
    text.compression = PNG_ITXT_COMPRESSION_NONE;
    text.key = const_cast<char*>(key);
    text.text = static_cast<char*>(const_cast<void*>(FreeImage_GetTagValue(tag)));
    text.text_length = FreeImage_GetTagLength(tag);
    text.itxt_length = FreeImage_GetTagLength(tag);
    png_set_text(png, info, &text, 1);
}

// The bitmap's comments and XMP as text chunks, and its EXIF date as the
// time of last change, as FreeImage writes them.
void SetMetadata(png_structp png, png_infop info, FIBITMAP* bitmap)
{
    FITAG* tag = nullptr;
    if (FIMETADATA* comments = FreeImage_FindFirstMetadata(FIMD_COMMENTS, bitmap, &tag))
    {
        do
            SetText(png, info, FreeImage_GetTagKey(tag), tag);
        while (FreeImage_FindNextMetadata(comments, &tag));
        FreeImage_FindCloseMetadata(comments);
    }
    tag = nullptr;
    if (FreeImage_GetMetadata(FIMD_XMP, bitmap, "XMLPacket", &tag) && tag && FreeImage_GetTagLength(tag))
        SetText(png, info, "XML:com.adobe.xmp", tag);
    tag = nullptr;
    png_time time{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (FreeImage_GetMetadata(FIMD_EXIF_MAIN, bitmap, "DateTime", &tag) && tag && FreeImage_GetTagLength(tag) &&
        std::sscanf(static_cast<const char*>(FreeImage_GetTagValue(tag)), "%4d:%02d:%02d %2d:%02d:%02d", &year, &month,
                    &day, &hour, &minute, &second) == 6)
    {
        time = {png_uint_16(year), png_byte(month), png_byte(day), png_byte(hour), png_byte(minute), png_byte(second)};
        png_set_tIME(png, info, &time);
    }
}

void SetPalette(png_structp png, png_infop info, FIBITMAP* bitmap)
{
    png_color palette[256];
    const RGBQUAD* colours = FreeImage_GetPalette(bitmap);
    for (int i = 0; i < 256; ++i)
        palette[i] = {colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue};
    png_set_PLTE(png, info, palette, 256);
}

void SetBackground(png_structp png, png_infop info, FIBITMAP* bitmap)
{
    RGBQUAD colour{};
    if (!FreeImage_HasBackgroundColor(bitmap) || !FreeImage_GetBackgroundColor(bitmap, &colour))
        return;
    png_color_16 background{};
    background.index = colour.rgbReserved;
    background.red = colour.rgbRed;
    background.green = colour.rgbGreen;
    background.blue = colour.rgbBlue;
    png_set_bKGD(png, info, &background);
}

// Everything before the pixels, in the order and with the content
// FreeImage's writer gives it. libpng reports errors by a long jump back
// into the function that armed it, so the functions that arm it hold no
// object that needs destroying.
bool WriteHeader(png_structp png, png_infop info, FIBITMAP* bitmap, const RowLayout& layout)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    const png_uint_32 dotsX = FreeImage_GetDotsPerMeterX(bitmap);
    const png_uint_32 dotsY = FreeImage_GetDotsPerMeterY(bitmap);
    if (dotsX > 0 && dotsY > 0)
        png_set_pHYs(png, info, dotsX, dotsY, PNG_RESOLUTION_METER);
    png_set_IHDR(png, info, FreeImage_GetWidth(bitmap), FreeImage_GetHeight(bitmap), 8, layout.colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (layout.colourType == PNG_COLOR_TYPE_PALETTE)
        SetPalette(png, info, bitmap);
    const FIICCPROFILE* profile = FreeImage_GetICCProfile(bitmap);
    if (profile->size && profile->data)
    {
        png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
        png_set_iCCP(png, info, "Embedded Profile", 0, static_cast<png_const_bytep>(profile->data),
                     png_uint_32(profile->size));
    }
    SetMetadata(png, info, bitmap);
    if (IsTransparent(bitmap))
        png_set_tRNS(png, info, FreeImage_GetTransparencyTable(bitmap), int(FreeImage_GetTransparencyCount(bitmap)),
                     nullptr);
    SetBackground(png, info, bitmap);
    png_write_info(png, info);
    return true;
}

bool WriteChunk(png_structp png, const char* name, const std::uint8_t* data, std::size_t size)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_write_chunk(png, reinterpret_cast<png_const_bytep>(name), data, size);
    return true;
}

// The stream goes out in IDAT chunks of the size libpng writes, 8 KiB, the
// last with what is left; whatever does not fill a chunk yet stays in
// `stream` for the next part.
constexpr std::size_t kIdatBytes = 8192;

bool WriteIdats(png_structp png, std::vector<std::uint8_t>& stream, bool last)
{
    std::size_t written = 0;
    while (stream.size() - written >= kIdatBytes || (last && written < stream.size()))
    {
        const std::size_t size = std::min(kIdatBytes, stream.size() - written);
        if (!WriteChunk(png, "IDAT", stream.data() + written, size))
            return false;
        written += size;
    }
    stream.erase(stream.begin(), stream.begin() + std::ptrdiff_t(written));
    return true;
}

// The filtered rows are compressed and written a part at a time, so the
// whole picture is never held twice. A part is many blocks, enough to keep
// every thread busy.
constexpr std::size_t kPartBytes = 32 * SplitDeflate::kBlockSize;

bool WritePixels(png_structp png, FIBITMAP* bitmap, const RowLayout& layout, int flags, unsigned threads)
{
    const std::size_t rowBytes = std::size_t(FreeImage_GetWidth(bitmap)) * layout.fileBytes + 1;
    const unsigned height = FreeImage_GetHeight(bitmap);
    const unsigned partRows = unsigned(std::clamp<std::size_t>(kPartBytes / rowBytes, 1, height));
    // Zlib as FreeImage sets it: filtered data for colour pictures.
    SplitDeflate deflate(LevelOf(flags), FreeImage_GetBPP(bitmap) >= 16 ? Z_FILTERED : Z_DEFAULT_STRATEGY, threads);
    // The part being written follows the end of the one before, which its
    // first blocks reach back into.
    const std::size_t history = SplitDeflate::kWindow;
    std::vector<std::uint8_t> rows(history + std::size_t(partRows) * rowBytes);
    std::vector<std::uint8_t> compressed;
    std::size_t kept = 0;
    for (unsigned first = 0; first < height; first += partRows)
    {
        const unsigned count = std::min(partRows, height - first);
        const std::size_t size = std::size_t(count) * rowBytes;
        std::uint8_t* part = rows.data() + history;
        FilterRows(bitmap, layout, first, count, threads, part);
        const bool last = first + count == height;
        if (!deflate.Compress(part, size, last, compressed) || !WriteIdats(png, compressed, last))
            return false;
        kept = std::min(size, history);
        std::memmove(part - kept, part + size - kept, kept);
    }
    return true;
}
} // namespace

bool WritesAsPng(FIBITMAP* bitmap, int flags)
{
    return (flags & PNG_INTERLACED) != PNG_INTERLACED && LayoutOf(bitmap).has_value();
}

bool WritePng(FIBITMAP* bitmap, int flags, unsigned threads, OutputFile& output)
{
    const std::optional<RowLayout> layout = LayoutOf(bitmap);
    if (!layout || (flags & PNG_INTERLACED) == PNG_INTERLACED)
        return false;
    PngWrite write(output);
    return write.Ready() && WriteHeader(write.Png(), write.Info(), bitmap, *layout) &&
           WritePixels(write.Png(), bitmap, *layout, flags, threads) && WriteChunk(write.Png(), "IEND", nullptr, 0);
}
