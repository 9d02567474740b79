/*
 * Lays out an icon file in memory: a directory, one entry per image, then the images themselves.
 * Each image is encoded before the directory is written, because an entry states its image's size
 * and offset. Numbers go out low byte first, whatever the machine's own order.
 */
#include "image/codec/IconFile.h"

#include <algorithm>

namespace
{
// Must stay in descending order, since IconSides copies it as it stands.
constexpr unsigned kStandardSides[] = {256, 128, 64, 48, 32, 24, 16};

// The directory is three 16-bit values; an entry is four single bytes, two 16-bit values and two
// 32-bit ones. Both sizes must match what IconFileBytes writes, or the offsets miss the images.
constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint32_t kDibHeaderSize = 40;

void Put16(std::vector<std::uint8_t>& bytes, unsigned value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

// The header with the height of colour and mask together, the colour rows
// from the bottom as FreeImage stores them, then the mask: one bit a pixel,
// set where the pixel is fully transparent, rows padded to 32 bits.
std::vector<std::uint8_t> DibOf(FIBITMAP* image)
{
    const unsigned side = FreeImage_GetWidth(image);
    // Rounds up to whole 32-bit words: a side of 48 needs two words, so 8 bytes a row.
    const unsigned maskRow = (side + 31) / 32 * 4;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kDibHeaderSize + side * side * 4 + maskRow * side);
    Put32(bytes, kDibHeaderSize);
    Put32(bytes, side);
    Put32(bytes, side * 2);
    Put16(bytes, 1);
    Put16(bytes, 32);
    // These 24 zero bytes complete the 40 that the header declares.
    for (int i = 0; i < 6; ++i)
        Put32(bytes, 0);
    for (unsigned y = 0; y < side; ++y)
    {
        const BYTE* row = FreeImage_GetScanLine(image, y);
        for (unsigned x = 0; x < side; ++x)
        {
            // FreeImage's channel order depends on the platform, so the channels are picked by
            // index and written as blue, green, red, alpha.
            bytes.push_back(row[4 * x + FI_RGBA_BLUE]);
            bytes.push_back(row[4 * x + FI_RGBA_GREEN]);
            bytes.push_back(row[4 * x + FI_RGBA_RED]);
            bytes.push_back(row[4 * x + FI_RGBA_ALPHA]);
        }
    }
    for (unsigned y = 0; y < side; ++y)
    {
        const BYTE* row = FreeImage_GetScanLine(image, y);
        std::vector<std::uint8_t> mask(maskRow, 0);
        for (unsigned x = 0; x < side; ++x)
            if (row[4 * x + FI_RGBA_ALPHA] == 0)
                mask[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        bytes.insert(bytes.end(), mask.begin(), mask.end());
    }
    return bytes;
}

// DibOf relies on this check: it takes the width for both sides and reads four bytes a pixel.
bool IsIconImage(FIBITMAP* image)
{
    const unsigned side = FreeImage_GetWidth(image);
    return FreeImage_GetImageType(image) == FIT_BITMAP && FreeImage_GetBPP(image) == 32 &&
           FreeImage_GetHeight(image) == side && side >= 1 && side <= kLargestIconSide;
}
} // namespace

std::vector<unsigned> IconSides(unsigned largest)
{
    std::vector<unsigned> sides{largest};
    // The strict comparison keeps the largest side from appearing twice: 256 is followed by 128,
    // while 100 is followed by 64. At 16 or below, the largest stands alone.
    for (const unsigned side : kStandardSides)
        if (side < largest)
            sides.push_back(side);
    return sides;
}

std::optional<std::vector<std::uint8_t>> IconFileBytes(const std::vector<FIBITMAP*>& images)
{
    std::vector<std::vector<std::uint8_t>> encoded;
    for (FIBITMAP* image : images)
    {
        if (!IsIconImage(image))
            return std::nullopt;
        encoded.push_back(DibOf(image));
    }
    std::vector<std::uint8_t> file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, static_cast<unsigned>(images.size()));
    // The first image follows all the entries: with two images it starts at 6 + 32 = 38.
    std::size_t offset = kDirectorySize + kEntrySize * images.size();
    for (std::size_t i = 0; i < images.size(); ++i)
    {
        // A side of 256 is written as 0: the field holds one byte.
        const unsigned side = FreeImage_GetWidth(images[i]) % kLargestIconSide;
        file.push_back(static_cast<std::uint8_t>(side));
        file.push_back(static_cast<std::uint8_t>(side));
        file.push_back(0); // no palette
        file.push_back(0);
        Put16(file, 1);  // planes
        Put16(file, 32); // bits per pixel
        Put32(file, static_cast<std::uint32_t>(encoded[i].size()));
        Put32(file, static_cast<std::uint32_t>(offset));
        offset += encoded[i].size();
    }
    // Same order as the entries and nothing in between, as the offsets were summed that way.
    for (const std::vector<std::uint8_t>& image : encoded)
        file.insert(file.end(), image.begin(), image.end());
    return file;
}
