#include "audio/codec/WavChunks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace
{
std::uint32_t LittleEndian32(const unsigned char* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

// A chunk's name and its size as stored: odd sizes are followed by a pad byte.
struct ChunkHead
{
    char name[4];
    std::uint64_t size;
};

std::optional<ChunkHead> ChunkAt(const SourceFile& source, std::uint64_t position)
{
    unsigned char bytes[8];
    if (source.ReadAt(position, bytes, sizeof bytes) != sizeof bytes)
        return std::nullopt;
    ChunkHead head{};
    std::memcpy(head.name, bytes, sizeof head.name);
    head.size = LittleEndian32(bytes + 4);
    return head;
}

std::uint64_t Padded(std::uint64_t size)
{
    return size + (size & 1);
}

// A WAV's chunks and its LIST chunks' sub-chunks are few: a header, a
// format, a dozen tags.
constexpr int kMostChunks = 4096;

// Whether the sub-chunks of the LIST chunk whose body runs from `start`
// (its list type first) to `end` each end within it.
bool SubChunksFit(const SourceFile& source, std::uint64_t start, std::uint64_t end)
{
    std::uint64_t position = start + 4;
    for (int count = 0; position + 8 <= end; ++count)
    {
        const std::optional<ChunkHead> sub = ChunkAt(source, position);
        if (count == kMostChunks || !sub || position + 8 + Padded(sub->size) > end)
            return false;
        position += 8 + Padded(sub->size);
    }
    return true;
}
} // namespace

bool WavTagChunksFit(const SourceFile& source)
{
    unsigned char riff[12];
    if (source.ReadAt(0, riff, sizeof riff) != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return true;
    const auto fileEnd = static_cast<std::uint64_t>(std::max<std::int64_t>(source.Size(), 0));
    std::uint64_t position = sizeof riff;
    for (int count = 0; count < kMostChunks && position + 8 <= fileEnd; ++count)
    {
        const std::optional<ChunkHead> chunk = ChunkAt(source, position);
        if (!chunk)
            return true;
        const std::uint64_t body = position + 8;
        if (std::memcmp(chunk->name, "LIST", 4) == 0 &&
            !SubChunksFit(source, body, std::min(body + chunk->size, fileEnd)))
            return false;
        position = body + Padded(chunk->size);
    }
    return true;
}
