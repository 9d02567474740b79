#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "TempFolder.h"

// Photos stored the way cameras and phones store them: the rows as the
// sensor read them, and a tag that tells viewers how to turn them upright.
namespace fixtures
{
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kResolutionUnitTag = 0x0128;

struct TiffEntry
{
    std::uint16_t tag, type;
    std::uint32_t count, value; // a short value sits in the first two bytes
};

class TiffWriter
{
public:
    explicit TiffWriter(bool bigEndian) : m_big(bigEndian) {}

    void Put16(std::uint16_t v) { m_bytes += m_big ? Pair(v >> 8, v) : Pair(v, v >> 8); }
    void Put32(std::uint32_t v)
    {
        if (m_big)
        {
            Put16(std::uint16_t(v >> 16));
            Put16(std::uint16_t(v));
        }
        else
        {
            Put16(std::uint16_t(v));
            Put16(std::uint16_t(v >> 16));
        }
    }
    void Header(std::uint32_t firstDirectory)
    {
        m_bytes += m_big ? std::string("MM\0*", 4) : std::string("II*\0", 4);
        Put32(firstDirectory);
    }
    // One directory of entries, in the order given, and no next directory.
    void Directory(const std::vector<TiffEntry>& entries)
    {
        Put16(std::uint16_t(entries.size()));
        for (const TiffEntry& e : entries)
        {
            Put16(e.tag);
            Put16(e.type);
            Put32(e.count);
            if (e.type == kShort && e.count == 1)
            {
                Put16(std::uint16_t(e.value));
                Put16(0);
            }
            else
                Put32(e.value);
        }
        Put32(0);
    }
    std::string& Bytes() { return m_bytes; }

private:
    static std::string Pair(unsigned first, unsigned second) { return {char(first & 0xFF), char(second & 0xFF)}; }

    bool m_big;
    std::string m_bytes;
};

// The body of an EXIF block: a TIFF header and one directory.
inline std::string ExifBody(const std::vector<TiffEntry>& entries, bool bigEndian = false)
{
    TiffWriter writer(bigEndian);
    writer.Header(8);
    writer.Directory(entries);
    return writer.Bytes();
}

// The orientation and one more field that outputs should carry over.
inline std::string CameraExif(int orientation, bool bigEndian = false)
{
    return ExifBody({{kOrientationTag, kShort, 1, std::uint32_t(orientation)}, {kResolutionUnitTag, kShort, 1, 3}},
                    bigEndian);
}

// The JPEG with an APP1 EXIF segment right after its start marker, where
// cameras write it.
inline std::string WithExif(const std::string& jpeg, const std::string& exifBody)
{
    const std::string payload = std::string("Exif\0\0", 6) + exifBody;
    const std::size_t length = payload.size() + 2;
    const std::string segment = std::string("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

// A JPEG of the bitmap whose EXIF says the given orientation.
inline void WriteOrientedJpeg(FIBITMAP* stored, int orientation, const wxString& path, int flags = JPEG_QUALITYSUPERB)
{
    SaveAs(stored, FIF_JPEG, path, flags);
    WriteBytes(path, WithExif(FileBytes(path), CameraExif(orientation)));
}

// The CRC that ends every PNG chunk (ISO 3309, as PNG defines it).
inline std::uint32_t PngCrc(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes)
    {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline std::string PngChunk(const char* type, const std::string& data)
{
    const auto bigEndian = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
    };
    const std::string typed = type + data;
    return bigEndian(static_cast<std::uint32_t>(data.size())) + typed + bigEndian(PngCrc(typed));
}

// A PNG of the bitmap with an eXIf chunk that says the given orientation,
// before the pixels or, as later writers may put it, after them.
inline void WriteOrientedPng(FIBITMAP* stored, int orientation, const wxString& path, bool afterPixels = false)
{
    SaveAs(stored, FIF_PNG, path);
    const std::string png = FileBytes(path);
    const std::size_t at = afterPixels ? png.size() - 12 : 8 + 25; // before IEND, or after IHDR
    WriteBytes(path, png.substr(0, at) + PngChunk("eXIf", CameraExif(orientation)) + png.substr(at));
}

// An uncompressed RGB TIFF of a 24-bit bitmap, one strip, rows from the top,
// with the given Orientation tag. FreeImage's own writer always writes 1.
inline void WriteOrientedTiff(FIBITMAP* stored, int orientation, const wxString& path)
{
    const unsigned width = FreeImage_GetWidth(stored), height = FreeImage_GetHeight(stored);
    const std::uint32_t pixelBytes = width * height * 3;
    const std::uint32_t bitsOffset = 8, pixelsOffset = 16;
    const std::uint32_t directory = pixelsOffset + pixelBytes;
    TiffWriter writer(false);
    writer.Header(directory);
    for (int i = 0; i < 3; ++i)
        writer.Put16(8); // bits per sample, pointed at by the directory
    writer.Put16(0);
    for (unsigned y = 0; y < height; ++y)
    {
        const BYTE* row = FreeImage_GetScanLine(stored, height - 1 - y);
        for (unsigned x = 0; x < width; ++x)
            writer.Bytes() +=
                {char(row[3 * x + FI_RGBA_RED]), char(row[3 * x + FI_RGBA_GREEN]), char(row[3 * x + FI_RGBA_BLUE])};
    }
    writer.Directory({
        {256, kLong, 1, width},
        {257, kLong, 1, height},
        {258, kShort, 3, bitsOffset},
        {259, kShort, 1, 1}, // no compression
        {262, kShort, 1, 2}, // RGB
        {273, kLong, 1, pixelsOffset},
        {kOrientationTag, kShort, 1, std::uint32_t(orientation)},
        {277, kShort, 1, 3},
        {278, kLong, 1, height},
        {279, kLong, 1, pixelBytes},
    });
    WriteBytes(path, writer.Bytes());
}

// A picture whose every turn and mirror image looks different: blue, with a
// red block in the top-left corner, a quarter of each side.
inline FreeImageBitmap RedCorner(unsigned width, unsigned height)
{
    FreeImageBitmap bitmap = Solid(width, height, 24, Rgba(0, 0, 255));
    Paint(bitmap.get(), 0, 0, width / 4, height / 4, Rgba(255, 0, 0));
    return bitmap;
}

enum class Corner
{
    TopLeft,
    TopRight,
    BottomRight,
    BottomLeft,
};

// The colour in the middle of the block at each corner of an upright picture.
inline RGBQUAD CornerColour(FIBITMAP* bitmap, Corner corner)
{
    const unsigned width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
    const bool right = corner == Corner::TopRight || corner == Corner::BottomRight;
    const bool bottom = corner == Corner::BottomLeft || corner == Corner::BottomRight;
    const unsigned x = right ? width - 1 - width / 8 : width / 8;
    const unsigned y = bottom ? height - 1 - height / 8 : height / 8;
    return PixelAt(bitmap, x, y);
}

// Which corner holds the red block; the others must be blue.
inline std::string RedCornerOf(FIBITMAP* bitmap)
{
    const char* names[] = {"top-left", "top-right", "bottom-right", "bottom-left"};
    std::string found;
    for (int corner = 0; corner < 4; ++corner)
    {
        const RGBQUAD colour = CornerColour(bitmap, Corner(corner));
        if (Near(colour, Rgba(255, 0, 0), 48))
            found += found.empty() ? names[corner] : std::string(" and ") + names[corner];
        else if (!Near(colour, Rgba(0, 0, 255), 48))
            return "unexpected " + Describe(colour) + " at " + names[corner];
    }
    return found.empty() ? "none" : found;
}
} // namespace fixtures
