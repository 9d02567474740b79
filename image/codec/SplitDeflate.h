#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <zlib.h>

// One zlib stream compressed in independent deflate blocks, so that the
// blocks can be compressed side by side. Each block is primed with the
// 32 KiB of input before it, so matches still reach back across its start,
// and ends on a byte boundary (a sync flush); the last one finishes the
// stream. The stream's checksum is joined from the blocks' own.
//
// The input comes in parts, and the blocks have a fixed size within each
// part whatever the thread count: the same parts give the same bytes on
// every machine. A stream of one block is a plain zlib stream, with the
// smallest window that holds it when it is small, as libpng makes it: the
// same bytes libpng gives a small picture.
class SplitDeflate
{
public:
    static constexpr std::size_t kBlockSize = 256 * 1024;
    static constexpr std::size_t kWindow = 32 * 1024;

    // `level` 0 to 9 or Z_DEFAULT_COMPRESSION; `strategy` as zlib's.
    SplitDeflate(int level, int strategy, unsigned threads);

    // Appends to `out` the stream's bytes for the next `size` input bytes at
    // `data`; the last part also ends the stream. Up to kWindow bytes of the
    // parts before must still be in place just before `data`. False when
    // zlib refuses its settings or runs out of memory.
    bool Compress(const std::uint8_t* data, std::size_t size, bool last, std::vector<std::uint8_t>& out);

private:
    int m_level;
    int m_strategy;
    unsigned m_threads;
    std::size_t m_taken = 0;
    uLong m_adler = 1;
};
