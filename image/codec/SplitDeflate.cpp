#include "image/codec/SplitDeflate.h"

#include <algorithm>

#include "image/codec/HelperThreads.h"

namespace
{
// A raw deflate stream, ended when it goes.
class RawDeflate
{
public:
    RawDeflate(int level, int strategy)
    {
        m_ready = deflateInit2(&m_stream, level, Z_DEFLATED, -MAX_WBITS, 8, strategy) == Z_OK;
    }
    ~RawDeflate()
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    RawDeflate(const RawDeflate&) = delete;
    RawDeflate& operator=(const RawDeflate&) = delete;

    bool Ready() const { return m_ready; }
    z_stream& Stream() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

struct Block
{
    std::vector<std::uint8_t> bytes;
    uLong adler = 1;
    bool done = false;
};

// The deflate block of `length` bytes at `data`, primed with the `primed`
// bytes before them.
bool DeflateBlock(const std::uint8_t* data, std::size_t length, std::size_t primed, bool last, int level, int strategy,
                  Block& block)
{
    RawDeflate deflater(level, strategy);
    if (!deflater.Ready())
        return false;
    z_stream& stream = deflater.Stream();
    if (primed > 0 && deflateSetDictionary(&stream, data - primed, uInt(primed)) != Z_OK)
        return false;
    // Beyond the worst expansion, room for the flush's few bytes.
    block.bytes.resize(deflateBound(&stream, uLong(length)) + 16);
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(length);
    stream.next_out = block.bytes.data();
    stream.avail_out = uInt(block.bytes.size());
    const int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    // A flush that filled all the room would want another call; with the room
    // to spare given, that means zlib went wrong.
    if (status != (last ? Z_STREAM_END : Z_OK) || stream.avail_in != 0 || stream.avail_out == 0)
        return false;
    block.bytes.resize(block.bytes.size() - stream.avail_out);
    block.adler = adler32(1, data, uInt(length));
    return true;
}

// zlib's stream of `length` bytes in one go, with the window libpng picks
// for it: below 16 KiB, the smallest that holds the input and the 262 bytes
// the compressor looks ahead. The header then names the smallest window the
// reader needs, which libpng also sets.
constexpr std::size_t kSmallStream = 16384;

int WindowBitsFor(std::size_t length)
{
    int bits = MAX_WBITS;
    if (length <= kSmallStream)
        for (std::size_t half = std::size_t(1) << (bits - 1); length + 262 <= half; half >>= 1)
            --bits;
    return bits;
}

void NarrowHeader(std::size_t length, std::uint8_t* header)
{
    unsigned info = header[0] >> 4;
    if (length > kSmallStream || (header[0] & 0x0F) != Z_DEFLATED || info > 7)
        return;
    std::size_t half = std::size_t(1) << (info + 7);
    if (length > half)
        return;
    do
    {
        half >>= 1;
        --info;
    } while (info > 0 && length <= half);
    header[0] = std::uint8_t((header[0] & 0x0F) | info << 4);
    const unsigned flags = header[1] & 0xE0;
    header[1] = std::uint8_t(flags + 0x1F - ((unsigned(header[0]) << 8) + flags) % 0x1F);
}

bool DeflateWhole(const std::uint8_t* data, std::size_t length, int level, int strategy, std::vector<std::uint8_t>& out)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, WindowBitsFor(length), 8, strategy) != Z_OK)
        return false;
    const std::size_t start = out.size();
    out.resize(start + deflateBound(&stream, uLong(length)));
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(length);
    stream.next_out = out.data() + start;
    stream.avail_out = uInt(out.size() - start);
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    deflateEnd(&stream);
    out.resize(out.size() - stream.avail_out);
    if (done)
        NarrowHeader(length, out.data() + start);
    return done;
}

// The two bytes that open a zlib stream with a 32 KiB window, with the level
// hint zlib itself gives.
void PutHeader(int level, int strategy, std::vector<std::uint8_t>& out)
{
    if (level == Z_DEFAULT_COMPRESSION)
        level = 6;
    const unsigned hint = strategy >= Z_HUFFMAN_ONLY || level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (Z_DEFLATED + ((MAX_WBITS - 8) << 4)) << 8 | hint << 6;
    header += 31 - header % 31;
    out.push_back(std::uint8_t(header >> 8));
    out.push_back(std::uint8_t(header));
}

void PutBigEndian(uLong value, std::vector<std::uint8_t>& out)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}
} // namespace

SplitDeflate::SplitDeflate(int level, int strategy, unsigned threads)
    : m_level(level), m_strategy(strategy), m_threads(std::max(1u, threads))
{
}

bool SplitDeflate::Compress(const std::uint8_t* data, std::size_t size, bool last, std::vector<std::uint8_t>& out)
{
    if (m_taken == 0 && last && size <= kBlockSize)
        return DeflateWhole(data, size, m_level, m_strategy, out);
    const std::size_t count = std::max<std::size_t>(1, (size + kBlockSize - 1) / kBlockSize);
    std::vector<Block> blocks(count);
    RunOnThreads(std::min(m_threads, unsigned(count)), unsigned(count), [&](unsigned index) {
        const std::size_t start = index * kBlockSize;
        const std::size_t length = std::min(size - start, kBlockSize);
        const std::size_t primed = std::min(m_taken + start, kWindow);
        blocks[index].done =
            DeflateBlock(data + start, length, primed, last && index + 1 == count, m_level, m_strategy, blocks[index]);
    });
    if (m_taken == 0)
        PutHeader(m_level, m_strategy, out);
    for (std::size_t index = 0; index < count; ++index)
    {
        const Block& block = blocks[index];
        if (!block.done)
            return false;
        out.insert(out.end(), block.bytes.begin(), block.bytes.end());
        m_adler = adler32_combine(m_adler, block.adler, z_off_t(std::min(size - index * kBlockSize, kBlockSize)));
    }
    m_taken += size;
    if (last)
        PutBigEndian(m_adler, out);
    return true;
}
