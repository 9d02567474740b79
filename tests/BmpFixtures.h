#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// BMPs with version 4 and 5 headers, as GIMP and ImageMagick write them,
// made from a classic one: FreeImage writes only the classic header.
namespace fixtures
{
inline std::uint32_t Get32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

inline void Put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    std::memcpy(&bytes[at], &value, 4);
}

struct BmpHeader
{
    std::uint32_t infoSize;
    bool bitFields;
    bool topDown;
};

// The classic BMP `classic` rewritten with a larger header: the classic
// header's 40 bytes, then the masks (standard byte order, alpha in the top
// byte), an sRGB colour space and zeros; rows from the top when asked.
inline std::string WithLargerHeader(const std::string& classic, BmpHeader header)
{
    const std::uint32_t pixelsAt = Get32(classic, 10);
    const std::uint32_t width = Get32(classic, 18);
    const auto height = static_cast<std::int32_t>(Get32(classic, 22));
    const std::uint16_t bpp = static_cast<std::uint16_t>(classic[28] | classic[29] << 8);
    const bool classicMasks = Get32(classic, 30) == 3;
    const std::size_t restAt = 54 + (classicMasks ? 12 : 0);

    std::string extra(header.infoSize - 40, '\0');
    const std::uint32_t masks[] = {0x00FF0000, 0x0000FF00, 0x000000FF, bpp == 32 ? 0xFF000000u : 0};
    for (int i = 0; i < 4; ++i)
        Put32(extra, 4 * i, masks[i]);
    extra.replace(16, 4, "BGRs");

    std::string pixels = classic.substr(pixelsAt);
    if (header.topDown)
    {
        const std::size_t stride = (width * bpp + 31) / 32 * 4;
        std::string flipped;
        for (std::int32_t row = height - 1; row >= 0; --row)
            flipped += pixels.substr(row * stride, stride);
        pixels = flipped;
    }
    std::string result = classic.substr(0, 54) + extra + classic.substr(restAt, pixelsAt - restAt) + pixels;
    Put32(result, 2, static_cast<std::uint32_t>(result.size()));
    Put32(result, 10, pixelsAt - static_cast<std::uint32_t>(restAt) + 14 + header.infoSize);
    Put32(result, 14, header.infoSize);
    Put32(result, 22, static_cast<std::uint32_t>(header.topDown ? -height : height));
    Put32(result, 30, header.bitFields ? 3 : 0);
    return result;
}
} // namespace fixtures
