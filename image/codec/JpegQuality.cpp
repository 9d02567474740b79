#include "image/codec/JpegQuality.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace
{
// The JPEG standard's example tables (its Annex K), which libjpeg scales by
// its quality setting.
constexpr std::array<int, 64> kLuminance = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99,
};
constexpr std::array<int, 64> kChrominance = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// The sum of a standard table as libjpeg scales it for `quality`, with its
// entries kept within baseline's 1 to 255.
long ScaledSum(const std::array<int, 64>& table, int quality)
{
    const long scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    long sum = 0;
    for (const int entry : table)
        sum += std::clamp((entry * scale + 50) / 100, 1L, 255L);
    return sum;
}

constexpr std::uint8_t kDefineTables = 0xDB;
constexpr std::uint8_t kStartOfScan = 0xDA;
// The headers before the first scan are a few kilobytes, a few hundred with
// a large profile or preview.
constexpr std::uint64_t kHeaderLimit = 16 << 20;

// The sums of the tables numbered 0 to 3 that the header defines; 0 for a
// table it does not.
std::array<long, 4> TableSums(const std::vector<std::uint8_t>& header)
{
    std::array<long, 4> sums{};
    std::size_t at = 2;
    while (at + 4 <= header.size() && header[at] == 0xFF)
    {
        const std::uint8_t marker = header[at + 1];
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
        {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == kStartOfScan)
            break;
        const std::size_t length = std::size_t(header[at + 2]) << 8 | header[at + 3];
        const std::size_t end = std::min(header.size(), at + 2 + length);
        for (std::size_t table = at + 4; marker == kDefineTables && table < end;)
        {
            // Precision (8 or 16 bits) and number, then 64 entries.
            const bool wide = header[table] >> 4 != 0;
            const unsigned number = header[table] & 0x0F;
            const std::size_t size = 64 * (wide ? 2 : 1);
            if (number > 3 || table + 1 + size > end)
                break;
            long sum = 0;
            for (std::size_t i = 0; i < 64; ++i)
                sum += wide ? long(header[table + 1 + 2 * i]) << 8 | header[table + 2 + 2 * i] : header[table + 1 + i];
            sums[number] = sum;
            table += 1 + size;
        }
        at += 2 + length;
    }
    return sums;
}
} // namespace

std::optional<int> EstimateJpegQuality(const ReadAt& read)
{
    const std::optional<JpegScanHeader> scan = FirstJpegScanHeader(read);
    if (!scan || scan->start > kHeaderLimit)
        return std::nullopt;
    std::vector<std::uint8_t> header(static_cast<std::size_t>(scan->start));
    if (read(0, header.data(), header.size()) != header.size())
        return std::nullopt;
    const std::array<long, 4> sums = TableSums(header);
    if (sums[0] == 0)
        return std::nullopt;
    // Grey pictures have the luminance table alone.
    const bool chroma = sums[1] != 0;
    const long sum = sums[0] + sums[1];
    for (int quality = 100; quality > 1; --quality)
    {
        const long standard = ScaledSum(kLuminance, quality) + (chroma ? ScaledSum(kChrominance, quality) : 0);
        if (standard >= sum)
            return quality;
    }
    return 1;
}
