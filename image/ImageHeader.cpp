#include "image/ImageHeader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A JPEG has a handful of segments before its frame header: APPn blocks
// (ICC profiles split over many APP2 segments among them), tables and
// comments. A file that goes on much longer than this is not worth reading.
constexpr int kMaxJpegSegments = 1024;

// A TIFF's first directory has a few dozen entries.
constexpr unsigned kMaxDirectoryEntries = 1024;

constexpr std::uint16_t kOrientationTagId = 0x0112;
constexpr std::uint16_t kShortType = 3;
constexpr char kExifPrefix[] = {'E', 'x', 'i', 'f', 0, 0};

bool ReadExactly(const ReadAt& read, std::uint64_t offset, void* into, std::size_t size)
{
    // An empty segment has nothing to read, and no buffer to read into.
    return size == 0 || read(offset, into, size) == size;
}

std::uint16_t BigEndian16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

// The byte order a TIFF structure declares for every number in it.
struct ByteOrder
{
    bool little = true;

    std::uint16_t Get16(const std::uint8_t* bytes) const
    {
        return little ? static_cast<std::uint16_t>(bytes[1] << 8 | bytes[0]) : BigEndian16(bytes);
    }
    std::uint32_t Get32(const std::uint8_t* bytes) const
    {
        const std::uint32_t high = Get16(bytes + (little ? 2 : 0));
        const std::uint32_t low = Get16(bytes + (little ? 0 : 2));
        return high << 16 | low;
    }
};

std::optional<ByteOrder> ReadTiffByteOrder(const std::uint8_t (&header)[8])
{
    if (std::memcmp(header, "II*\0", 4) == 0)
        return ByteOrder{true};
    if (std::memcmp(header, "MM\0*", 4) == 0)
        return ByteOrder{false};
    return std::nullopt;
}

Orientation Normalised(Orientation value)
{
    return value >= 1 && value <= 8 ? value : kUpright;
}

ReadAt ReadFromMemory(const std::uint8_t* data, std::size_t size)
{
    return [data, size](std::uint64_t offset, void* into, std::size_t wanted) -> std::size_t {
        if (offset >= size)
            return 0;
        const std::size_t count = std::min<std::uint64_t>(wanted, size - offset);
        std::memcpy(into, data + offset, count);
        return count;
    };
}

// The orientation in an APP1 segment's payload, when it is an EXIF block.
std::optional<Orientation> ExifOrientation(const std::vector<std::uint8_t>& payload)
{
    if (payload.size() < sizeof kExifPrefix ||
        std::memcmp(payload.data(), kExifPrefix, sizeof kExifPrefix) != 0)
        return std::nullopt;
    const std::uint8_t* tiff = payload.data() + sizeof kExifPrefix;
    return ReadTiffOrientation(ReadFromMemory(tiff, payload.size() - sizeof kExifPrefix));
}

bool IsFrameHeader(std::uint8_t marker)
{
    // SOF0 to SOF15, except DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool HasNoLength(std::uint8_t marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}
} // namespace

bool SwapsSides(Orientation orientation)
{
    return orientation >= 5 && orientation <= 8;
}

PixelSize UprightSize(PixelSize stored, Orientation orientation)
{
    return SwapsSides(orientation) ? PixelSize{stored.height, stored.width} : stored;
}

std::optional<OrientationTag> FindOrientationTag(const ReadAt& read)
{
    std::uint8_t header[8];
    if (!ReadExactly(read, 0, header, sizeof header))
        return std::nullopt;
    const std::optional<ByteOrder> order = ReadTiffByteOrder(header);
    if (!order)
        return std::nullopt;
    const std::uint64_t directory = order->Get32(header + 4);
    std::uint8_t countBytes[2];
    if (!ReadExactly(read, directory, countBytes, sizeof countBytes))
        return std::nullopt;
    const unsigned entries = std::min<unsigned>(order->Get16(countBytes), kMaxDirectoryEntries);
    for (unsigned i = 0; i < entries; ++i)
    {
        const std::uint64_t at = directory + 2 + 12 * std::uint64_t(i);
        std::uint8_t entry[12];
        if (!ReadExactly(read, at, entry, sizeof entry))
            return std::nullopt;
        if (order->Get16(entry) != kOrientationTagId)
            continue;
        // A count of one short keeps the value in the entry itself.
        if (order->Get16(entry + 2) != kShortType || order->Get32(entry + 4) != 1)
            return std::nullopt;
        return OrientationTag{order->Get16(entry + 8), at + 8};
    }
    return std::nullopt;
}

Orientation ReadTiffOrientation(const ReadAt& read)
{
    const std::optional<OrientationTag> tag = FindOrientationTag(read);
    return tag ? Normalised(tag->value) : kUpright;
}

std::optional<JpegHeader> ReadJpegHeader(const ReadAt& read)
{
    std::uint8_t start[2];
    if (!ReadExactly(read, 0, start, sizeof start) || start[0] != 0xFF || start[1] != 0xD8)
        return std::nullopt;
    std::optional<Orientation> orientation;
    std::uint64_t position = 2;
    for (int segment = 0; segment < kMaxJpegSegments; ++segment)
    {
        std::uint8_t marker[2];
        if (!ReadExactly(read, position, marker, sizeof marker) || marker[0] != 0xFF)
            return std::nullopt;
        if (marker[1] == 0xFF)
        {
            // A fill byte before the marker.
            ++position;
            continue;
        }
        position += 2;
        if (HasNoLength(marker[1]))
            continue;
        std::uint8_t lengthBytes[2];
        if (!ReadExactly(read, position, lengthBytes, sizeof lengthBytes))
            return std::nullopt;
        const std::uint16_t length = BigEndian16(lengthBytes);
        if (length < 2)
            return std::nullopt;
        if (IsFrameHeader(marker[1]))
        {
            // Precision, then height and width.
            std::uint8_t frame[5];
            if (length < 2 + sizeof frame || !ReadExactly(read, position + 2, frame, sizeof frame))
                return std::nullopt;
            const PixelSize stored{BigEndian16(frame + 3), BigEndian16(frame + 1)};
            // A height of 0 is given later, after the pixels; not worth the search.
            if (stored.width == 0 || stored.height == 0)
                return std::nullopt;
            return JpegHeader{stored, orientation.value_or(kUpright)};
        }
        // The pixels, or the end, before any frame header.
        if (marker[1] == 0xDA || marker[1] == 0xD9 || marker[1] == 0xD8)
            return std::nullopt;
        if (marker[1] == 0xE1 && !orientation)
        {
            std::vector<std::uint8_t> payload(length - 2u);
            if (!ReadExactly(read, position + 2, payload.data(), payload.size()))
                return std::nullopt;
            orientation = ExifOrientation(payload);
        }
        position += length;
    }
    return std::nullopt;
}

std::optional<PixelSize> ReadXpmSize(const ReadAt& read)
{
    std::string start(kXpmHeaderLimit, '\0');
    start.resize(read(0, start.data(), start.size()));
    const std::size_t brace = start.find('{');
    const std::size_t open = start.find('"', brace == std::string::npos ? brace : brace + 1);
    const std::size_t close = open == std::string::npos ? open : start.find('"', open + 1);
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream values(start.substr(open + 1, close - open - 1));
    // Numbers FreeImage's reader, which reads them as int, would take.
    long width = 0, height = 0, colours = 0, charactersPerPixel = 0;
    if (!(values >> width >> height >> colours >> charactersPerPixel) || width <= 0 || height <= 0 ||
        width > INT_MAX || height > INT_MAX)
        return std::nullopt;
    return PixelSize{static_cast<unsigned>(width), static_cast<unsigned>(height)};
}

bool MarkExifUpright(std::uint8_t* exif, std::size_t size)
{
    if (size >= sizeof kExifPrefix && std::memcmp(exif, kExifPrefix, sizeof kExifPrefix) == 0)
    {
        exif += sizeof kExifPrefix;
        size -= sizeof kExifPrefix;
    }
    std::uint8_t header[8];
    if (size < sizeof header)
        return false;
    std::memcpy(header, exif, sizeof header);
    const std::optional<ByteOrder> order = ReadTiffByteOrder(header);
    const std::optional<OrientationTag> tag = FindOrientationTag(ReadFromMemory(exif, size));
    if (!order || !tag)
        return false;
    // The tag's value bytes were read, so they lie inside the block.
    exif[tag->offset + (order->little ? 0 : 1)] = kUpright;
    exif[tag->offset + (order->little ? 1 : 0)] = 0;
    return true;
}
