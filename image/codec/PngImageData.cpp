#include "image/codec/PngImageData.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <initializer_list>
#include <system_error>

#include <zlib.h>

namespace
{
constexpr std::size_t kInputBytes = 64 * 1024;
// PNG's largest chunk.
constexpr std::uint32_t kLongestChunk = 0x7FFFFFFF;
// The chunks after the pixels are kept only within a sane length.
constexpr std::size_t kLargestLateChunks = 16 << 20;

std::uint32_t BigEndian(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}
} // namespace

// Reads the chunks from the first IDAT's data on and inflates what they hold.
struct PngImageData::Inflater
{
    const SourceFile& file;
    std::uint64_t offset;    // the next byte of the file to read
    std::uint32_t chunkLeft; // of the current IDAT's data
    std::uint32_t crc;       // of the current IDAT so far
    z_stream stream{};
    bool started = false;
    bool ended = false; // the stream
    std::vector<std::uint8_t> input = std::vector<std::uint8_t>(kInputBytes);

    Inflater(const SourceFile& source, std::uint64_t start, std::uint32_t length)
        : file(source), offset(start), chunkLeft(length), crc(std::uint32_t(crc32(0, Bytes("IDAT"), 4)))
    {
        started = inflateInit(&stream) == Z_OK;
    }

    ~Inflater()
    {
        if (started)
            inflateEnd(&stream);
    }

    static const Bytef* Bytes(const char* text) { return reinterpret_cast<const Bytef*>(text); }

    bool ReadAt(std::uint64_t at, std::uint8_t* into, std::size_t size) const
    {
        return file.ReadAt(at, into, size) == size;
    }

    bool ReadHeader(std::uint8_t (&header)[8])
    {
        if (!ReadAt(offset, header, 8))
            return false;
        offset += 8;
        return BigEndian(header) <= kLongestChunk;
    }

    // The chunk's CRC checked, the header of the next one read.
    bool EndChunk(std::uint8_t (&next)[8])
    {
        std::uint8_t stored[4];
        if (!ReadAt(offset, stored, 4) || BigEndian(stored) != crc)
            return false;
        offset += 4;
        return ReadHeader(next);
    }

    // More of the stream into the input; false at its last chunk's end or
    // when the file is refused.
    bool Refill()
    {
        while (chunkLeft == 0)
        {
            std::uint8_t next[8];
            if (!EndChunk(next) || std::memcmp(next + 4, "IDAT", 4) != 0)
                return false;
            chunkLeft = BigEndian(next);
            crc = std::uint32_t(crc32(0, next + 4, 4));
        }
        const std::size_t size = std::min<std::size_t>(chunkLeft, input.size());
        if (!ReadAt(offset, input.data(), size))
            return false;
        crc = std::uint32_t(crc32(crc, input.data(), uInt(size)));
        offset += size;
        chunkLeft -= std::uint32_t(size);
        stream.next_in = input.data();
        stream.avail_in = uInt(size);
        return true;
    }

    bool Inflate(std::uint8_t* into, std::size_t size)
    {
        if (!started)
            return false;
        stream.next_out = into;
        stream.avail_out = uInt(size);
        while (stream.avail_out > 0)
            if (ended || !InflateSome())
                return false;
        return true;
    }

    bool InflateSome()
    {
        if (stream.avail_in == 0 && !Refill())
            return false;
        const int result = inflate(&stream, Z_NO_FLUSH);
        ended = result == Z_STREAM_END;
        return result == Z_OK || ended;
    }

    // After the last row: the stream ends there, with its chunk, and only
    // chunks of text, time or EXIF come before IEND, kept whole.
    bool ReadsToTheEnd(std::vector<std::uint8_t>& late)
    {
        std::uint8_t spare = 0;
        stream.next_out = &spare;
        stream.avail_out = 1;
        while (!ended)
            if (!InflateSome() || stream.avail_out == 0)
                return false;
        std::uint8_t header[8];
        if (stream.avail_in != 0 || chunkLeft != 0 || !EndChunk(header))
            return false;
        while (IsLate(header))
        {
            const std::uint32_t length = BigEndian(header);
            if (late.size() + 12 + length > kLargestLateChunks)
                return false;
            late.insert(late.end(), header, header + 8);
            late.resize(late.size() + length + 4);
            if (!ReadAt(offset, late.data() + late.size() - length - 4, length + 4))
                return false;
            offset += length + 4;
            if (!ReadHeader(header))
                return false;
        }
        std::uint8_t endCrc[4];
        return std::memcmp(header, "\0\0\0\0IEND", 8) == 0 && ReadAt(offset, endCrc, 4) &&
               BigEndian(endCrc) == std::uint32_t(crc32(0, Bytes("IEND"), 4));
    }

    // What FreeImage's loader reads after the pixels, and what is read with
    // it as harmlessly: libpng reads such chunks before or after the pixels
    // alike.
    static bool IsLate(const std::uint8_t (&header)[8])
    {
        for (const char* type : {"tEXt", "zTXt", "iTXt", "tIME", "eXIf"})
            if (std::memcmp(header + 4, type, 4) == 0)
                return true;
        return false;
    }
};

PngImageData::PngImageData(const SourceFile& file, std::uint64_t start, std::uint32_t length, std::size_t rowBytes,
                           unsigned height, bool ahead)
    : m_inflater(std::make_unique<Inflater>(file, start, length)), m_rowBytes(rowBytes), m_height(height),
      m_bands(ahead ? kBands : 1)
{
    for (Band& band : m_bands)
    {
        band.rows.resize(rowBytes * kBandRows);
        m_free.Push(&band);
    }
    if (!ahead)
        return;
    try
    {
        m_thread = std::thread([this] { InflateAhead(); });
    }
    catch (const std::system_error&)
    {
        // Each band is then inflated as it is needed.
    }
}

PngImageData::~PngImageData()
{
    m_stopped = true;
    m_free.Close();
    if (m_thread.joinable())
        m_thread.join();
}

const std::vector<std::uint8_t>& PngImageData::LateChunks() const
{
    return m_late;
}

const std::uint8_t* PngImageData::Next()
{
    if (!m_current || m_nextInBand == m_current->count)
    {
        if (m_current && m_thread.joinable())
            m_free.Push(m_current);
        m_current = m_thread.joinable() ? m_filled.Pop().value_or(nullptr) : InflateNow();
        m_nextInBand = 0;
    }
    if (!m_current || !m_current->taken || m_nextInBand == m_current->count)
        return nullptr;
    return m_current->rows.data() + m_rowBytes * m_nextInBand++;
}

bool PngImageData::Fill(Band& band)
{
    band.count = std::min(kBandRows, m_height - m_inflated);
    m_inflated += band.count;
    band.taken = m_inflater->Inflate(band.rows.data(), m_rowBytes * band.count) &&
                 (m_inflated < m_height || m_inflater->ReadsToTheEnd(m_late));
    return band.taken;
}

PngImageData::Band* PngImageData::InflateNow()
{
    if (m_inflated >= m_height)
        return nullptr;
    Fill(m_bands.front());
    return &m_bands.front();
}

void PngImageData::InflateAhead()
{
    for (bool taken = true; taken && m_inflated < m_height;)
    {
        const std::optional<Band*> band = m_free.Pop();
        if (!band || m_stopped)
            return; // the reader is gone
        taken = Fill(**band);
        m_filled.Push(*band);
    }
    m_filled.Close();
}
