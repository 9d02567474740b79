#include "image/codec/ClassicBmp.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kClassicInfoSize = 40;
// The info header sizes that begin with the classic header and keep at least
// the three colour masks after it.
constexpr std::uint32_t kLargerInfoSizes[] = {52, 56, 108, 124};
// The red, green and blue masks, right after the classic header's 40 bytes.
constexpr std::uint32_t kMasksSize = 12;

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

std::uint32_t Little32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

void PutLittle32(std::uint8_t* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
} // namespace

std::optional<ClassicBmpHead> ClassicBmpHeadFor(const ReadAt& read)
{
    std::uint8_t header[kFileHeaderSize + kClassicInfoSize + kMasksSize];
    if (read(0, header, sizeof header) != sizeof header || header[0] != 'B' || header[1] != 'M')
        return std::nullopt;
    const std::uint32_t infoSize = Little32(header + 14);
    if (std::find(std::begin(kLargerInfoSizes), std::end(kLargerInfoSizes), infoSize) == std::end(kLargerInfoSizes))
        return std::nullopt;
    const std::uint32_t compression = Little32(header + 30);
    if (compression != kRgb && compression != kRle8 && compression != kRle4 && compression != kBitFields)
        return std::nullopt;
    const std::uint32_t pixelsAt = Little32(header + 10);
    if (pixelsAt < kFileHeaderSize + infoSize)
        return std::nullopt;

    // A classic header keeps its masks after itself only with bit fields.
    const std::uint32_t masks = compression == kBitFields ? kMasksSize : 0;
    const std::uint32_t removed = infoSize - kClassicInfoSize - masks;
    ClassicBmpHead rewritten;
    rewritten.head.assign(header, header + kFileHeaderSize + kClassicInfoSize + masks);
    PutLittle32(rewritten.head.data() + 2, Little32(header + 2) - std::min(removed, Little32(header + 2)));
    PutLittle32(rewritten.head.data() + 10, pixelsAt - removed);
    PutLittle32(rewritten.head.data() + 14, kClassicInfoSize);
    rewritten.resumeAt = kFileHeaderSize + infoSize;
    return rewritten;
}
