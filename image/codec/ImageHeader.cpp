#include "image/codec/ImageHeader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A TIFF's first directory has a few dozen entries.
constexpr unsigned kMaxDirectoryEntries = 1024;

constexpr std::uint16_t kOrientationTagId = 0x0112;
constexpr std::uint16_t kShortType = 3;
constexpr std::uint16_t kLongType = 4;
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
    if (payload.size() < sizeof kExifPrefix || std::memcmp(payload.data(), kExifPrefix, sizeof kExifPrefix) != 0)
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

bool StartsAsJpeg(const ReadAt& read)
{
    std::uint8_t start[2];
    return ReadExactly(read, 0, start, sizeof start) && start[0] == 0xFF && start[1] == 0xD8;
}

// One marker segment: its marker, where its payload (after the two length
// bytes) starts, how long that is, and where the next marker starts.
struct JpegSegment
{
    std::uint8_t marker;
    std::uint64_t payload;
    std::uint16_t length;
    std::uint64_t end;
};

// The first segment with a length at or after `position`, past fill bytes
// and markers without one; none at the image's end, a second image's start
// or bytes that are no marker.
std::optional<JpegSegment> NextJpegSegment(const ReadAt& read, std::uint64_t position)
{
    for (;;)
    {
        std::uint8_t marker[2];
        if (!ReadExactly(read, position, marker, sizeof marker) || marker[0] != 0xFF)
            return std::nullopt;
        if (marker[1] == 0xFF)
        {
            ++position;
            continue;
        }
        position += 2;
        if (HasNoLength(marker[1]))
            continue;
        if (marker[1] == 0xD9 || marker[1] == 0xD8)
            return std::nullopt;
        std::uint8_t lengthBytes[2];
        if (!ReadExactly(read, position, lengthBytes, sizeof lengthBytes))
            return std::nullopt;
        const std::uint16_t length = BigEndian16(lengthBytes);
        if (length < 2)
            return std::nullopt;
        return JpegSegment{marker[1], position + 2, static_cast<std::uint16_t>(length - 2), position + length};
    }
}

constexpr std::uint8_t kStartOfScan = 0xDA;

// The first '"' at or after `from` that is not inside a C comment, as a C
// compiler (and libXpm) would see the XPM's strings; npos when none.
std::size_t FirstQuoteOutsideComments(const std::string& text, std::size_t from)
{
    for (std::size_t at = from; at < text.size(); ++at)
    {
        if (text[at] == '"')
            return at;
        if (text.compare(at, 2, "/*") == 0)
        {
            at = text.find("*/", at + 2);
            if (at == std::string::npos)
                return at;
            ++at;
        }
    }
    return std::string::npos;
}

constexpr char kPngSignature[] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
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
        // One value, short as the standard has it or long as some writers
        // store it (libtiff reads both), is kept in the entry itself.
        const std::uint16_t type = order->Get16(entry + 2);
        if ((type != kShortType && type != kLongType) || order->Get32(entry + 4) != 1)
            return std::nullopt;
        if (type == kLongType)
            return OrientationTag{static_cast<Orientation>(std::min<std::uint32_t>(order->Get32(entry + 8), 9)), at + 8,
                                  4};
        return OrientationTag{order->Get16(entry + 8), at + 8, 2};
    }
    return std::nullopt;
}

Orientation ReadTiffOrientation(const ReadAt& read)
{
    const std::optional<OrientationTag> tag = FindOrientationTag(read);
    return tag ? Normalised(tag->value) : kUpright;
}

// Reads the markers up to the first scan, as libjpeg does: the frame header
// gives the size, and the first EXIF block the orientation, whether it comes
// before the frame header or, as some writers put it, after.
std::optional<JpegHeader> ReadJpegHeader(const ReadAt& read)
{
    if (!StartsAsJpeg(read))
        return std::nullopt;
    std::optional<PixelSize> stored;
    std::optional<Orientation> orientation;
    for (auto segment = NextJpegSegment(read, 2); segment && segment->marker != kStartOfScan;
         segment = NextJpegSegment(read, segment->end))
    {
        if (IsFrameHeader(segment->marker) && !stored)
        {
            // Precision, then height and width.
            std::uint8_t frame[5];
            if (segment->length < sizeof frame || !ReadExactly(read, segment->payload, frame, sizeof frame))
                return std::nullopt;
            stored = PixelSize{BigEndian16(frame + 3), BigEndian16(frame + 1)};
            // A height of 0 is given later, after the pixels; not worth the search.
            if (stored->width == 0 || stored->height == 0)
                return std::nullopt;
        }
        if (segment->marker == 0xE1 && !orientation)
        {
            std::vector<std::uint8_t> payload(segment->length);
            if (!ReadExactly(read, segment->payload, payload.data(), payload.size()))
                break;
            orientation = ExifOrientation(payload);
        }
        if (stored && orientation)
            break;
    }
    if (!stored)
        return std::nullopt;
    return JpegHeader{*stored, orientation.value_or(kUpright)};
}

std::optional<JpegScanHeader> FirstJpegScanHeader(const ReadAt& read)
{
    if (!StartsAsJpeg(read))
        return std::nullopt;
    for (auto segment = NextJpegSegment(read, 2); segment; segment = NextJpegSegment(read, segment->end))
        if (segment->marker == kStartOfScan)
            return JpegScanHeader{segment->payload - 4, segment->end};
    return std::nullopt;
}

Orientation ReadCameraOrientation(const ReadAt& read)
{
    std::uint8_t magic[4];
    if (!ReadExactly(read, 0, magic, sizeof magic))
        return kUpright;
    const bool olympus = std::memcmp(magic, "IIRO", 4) == 0 || std::memcmp(magic, "IIRS", 4) == 0;
    const bool panasonic = std::memcmp(magic, "IIU\0", 4) == 0;
    if (!olympus && !panasonic && std::memcmp(magic, "MMOR", 4) != 0)
        return ReadTiffOrientation(read);
    // The same structure, read as the TIFF it is.
    const char* tiff = magic[0] == 'I' ? "II*\0" : "MM\0*";
    return ReadTiffOrientation([&read, tiff](std::uint64_t offset, void* into, std::size_t size) {
        const std::size_t count = read(offset, into, size);
        for (std::uint64_t at = offset; at < 4 && at < offset + count; ++at)
            static_cast<std::uint8_t*>(into)[at - offset] = std::uint8_t(tiff[at]);
        return count;
    });
}

Orientation ReadPngOrientation(const ReadAt& read)
{
    std::uint8_t signature[sizeof kPngSignature];
    if (!ReadExactly(read, 0, signature, sizeof signature) ||
        std::memcmp(signature, kPngSignature, sizeof signature) != 0)
        return kUpright;
    // Each chunk: its length, its type, its data and a CRC. The walk skips
    // the data, so it costs one read per chunk whatever the picture's size.
    for (std::uint64_t position = sizeof signature;;)
    {
        std::uint8_t head[8];
        if (!ReadExactly(read, position, head, sizeof head))
            return kUpright;
        const std::uint32_t length = ByteOrder{false}.Get32(head);
        if (std::memcmp(head + 4, "IEND", 4) == 0)
            return kUpright;
        if (std::memcmp(head + 4, "eXIf", 4) == 0)
        {
            const std::uint64_t data = position + sizeof head;
            // Some writers keep the JPEG's "Exif\0\0" before the TIFF structure.
            std::uint8_t prefix[sizeof kExifPrefix];
            const bool prefixed = length >= sizeof prefix && ReadExactly(read, data, prefix, sizeof prefix) &&
                                  std::memcmp(prefix, kExifPrefix, sizeof prefix) == 0;
            const std::uint64_t body = data + (prefixed ? sizeof prefix : 0);
            const std::uint64_t end = data + length;
            return ReadTiffOrientation([&read, body, end](std::uint64_t offset, void* into, std::size_t size) {
                if (body + offset >= end)
                    return std::size_t(0);
                return read(body + offset, into,
                            static_cast<std::size_t>(std::min<std::uint64_t>(size, end - body - offset)));
            });
        }
        position += sizeof head + std::uint64_t(length) + 4;
    }
}

std::optional<PixelSize> ReadXpmSize(const ReadAt& read)
{
    std::string start(kXpmHeaderLimit, '\0');
    start.resize(read(0, start.data(), start.size()));
    const std::size_t brace = start.find('{');
    const std::size_t open = FirstQuoteOutsideComments(start, brace == std::string::npos ? brace : brace + 1);
    const std::size_t close = open == std::string::npos ? open : start.find('"', open + 1);
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream values(start.substr(open + 1, close - open - 1));
    // Numbers FreeImage's reader, which reads them as int, would take.
    long width = 0, height = 0, colours = 0, charactersPerPixel = 0;
    if (!(values >> width >> height >> colours >> charactersPerPixel) || width <= 0 || height <= 0 || width > INT_MAX ||
        height > INT_MAX)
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
    std::memset(exif + tag->offset, 0, tag->size);
    exif[tag->offset + (order->little ? 0 : tag->size - 1)] = kUpright;
    return true;
}
