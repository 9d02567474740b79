/*
 * Carries TagLib's reads, seeks and edits over to the program's own file objects. The source
 * stream keeps a position of its own and reads by offset, while the output stream uses the
 * position of the OutputFile itself. Insertions and removals are built from MoveTail, writeBlock
 * and truncate. A step that fails sets m_failed, which is not cleared again, so one question after
 * the save covers the whole run.
 */
#include "audio/codec/TagStream.h"

#include <algorithm>
#include <vector>

#include "common/OutputFile.h"
#include "common/SourceFile.h"

namespace
{
constexpr std::int64_t kMoveBlock = 1024 * 1024;

std::int64_t Target(long offset, TagLib::IOStream::Position from, std::int64_t position, std::int64_t length)
{
    // From the end of a 1000-byte file an offset of -128 gives 872. The result is not clamped and
    // can be negative or past the end.
    const std::int64_t base = from == TagLib::IOStream::Current ? position : from == TagLib::IOStream::End ? length : 0;
    return base + offset;
}
} // namespace

TagLib::ByteVector SourceTagStream::readBlock(unsigned long length)
{
    // A size read from a hostile tag may claim far more than the file holds.
    const std::int64_t left = std::max<std::int64_t>(m_file.Size() - m_position, 0);
    // At position 900 of a 1000-byte file a request for 4096 gives a block of 100; at or past the
    // end the block is empty.
    TagLib::ByteVector block(static_cast<unsigned int>(std::min<std::int64_t>(left, length)), '\0');
    const std::size_t read = m_file.ReadAt(static_cast<std::uint64_t>(m_position), block.data(), block.size());
    block.resize(static_cast<unsigned int>(read));
    // Moves by what was read, not by what was asked, so that tell() is right after a short read.
    m_position += static_cast<std::int64_t>(read);
    return block;
}

void SourceTagStream::seek(long offset, Position from)
{
    const std::int64_t target = Target(offset, from, m_position, m_file.Size());
    // A target before the start leaves the position alone, so readBlock never turns a negative one
    // into a huge offset. A target past the end is accepted.
    if (target >= 0)
        m_position = target;
}

long SourceTagStream::length()
{
    return static_cast<long>(m_file.Size());
}

OutputTagStream::OutputTagStream(OutputFile& file) : m_file(file)
{
    m_file.Seek(0);
}

TagLib::ByteVector OutputTagStream::readBlock(unsigned long length)
{
    const std::int64_t left = std::max<std::int64_t>(m_file.Length() - m_file.Tell(), 0);
    TagLib::ByteVector block(static_cast<unsigned int>(std::min<std::int64_t>(left, length)), '\0');
    const std::size_t read = m_file.Read(block.data(), block.size());
    // The block was already cut to what the file has left, so fewer bytes mean that the read
    // itself failed, not that the file ended.
    if (read != block.size())
        m_failed = true;
    block.resize(static_cast<unsigned int>(read));
    return block;
}

void OutputTagStream::writeBlock(const TagLib::ByteVector& data)
{
    if (m_file.Write(data.data(), data.size()) != data.size())
        m_failed = true;
}

void OutputTagStream::seek(long offset, Position from)
{
    if (!m_file.Seek(Target(offset, from, m_file.Tell(), m_file.Length())))
        m_failed = true;
}

long OutputTagStream::tell() const
{
    return static_cast<long>(m_file.Tell());
}

long OutputTagStream::length()
{
    return static_cast<long>(m_file.Length());
}

// Moves everything from `from` to the end of the file so that it starts at
// `to`, a block at a time, from the end when it moves up so that nothing is
// overwritten before it has been read.
bool OutputTagStream::MoveTail(std::int64_t from, std::int64_t to)
{
    const std::int64_t end = m_file.Length();
    // A tail that starts exactly at the end is allowed: there is nothing to move and the loop does
    // not run.
    if (end < 0 || from > end)
        return false;
    std::vector<char> block(static_cast<std::size_t>(std::min(kMoveBlock, std::max<std::int64_t>(end - from, 1))));
    for (std::int64_t done = 0; done < end - from;)
    {
        const std::int64_t size = std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), end - from - done);
        // With blocks of 4, moving bytes 10 to 19 up to 14 copies 16 to 20, then 12 to 16, then
        // the last two from 10 to 14. Moving down goes from the front for the same reason.
        const std::int64_t offset = to > from ? end - done - size : from + done;
        const std::size_t bytes = static_cast<std::size_t>(size);
        // Reading and writing share one position, so each needs its own seek.
        if (!m_file.Seek(offset) || m_file.Read(block.data(), bytes) != bytes || !m_file.Seek(offset - from + to) ||
            m_file.Write(block.data(), bytes) != bytes)
            return false;
        done += size;
    }
    return true;
}

void OutputTagStream::insert(const TagLib::ByteVector& data, unsigned long start, unsigned long replace)
{
    const auto first = static_cast<std::int64_t>(start);
    const auto size = static_cast<std::int64_t>(data.size());
    const auto replaced = static_cast<std::int64_t>(replace);
    // Ten bytes in place of four at 100 first move the tail from 104 to 110. If that fails nothing
    // is written, since the data would cover a tail still in its old place.
    if (size > replaced && !MoveTail(first + replaced, first + size))
    {
        m_failed = true;
        return;
    }
    if (!m_file.Seek(first))
        m_failed = true;
    writeBlock(data);
    // Four bytes in place of ten at 100 are written over 100 to 103, and the six left over at 104
    // are then removed.
    if (size < replaced)
        removeBlock(start + data.size(), replace - data.size());
}

void OutputTagStream::removeBlock(unsigned long start, unsigned long length)
{
    const auto first = static_cast<std::int64_t>(start);
    // Removing 6 bytes at 104 from a file of 1000 moves the tail from 110 to 104, then cuts the
    // file to 994. The cut comes last, because before the move it would take the end of the tail.
    const std::int64_t end = m_file.Length();
    if (!MoveTail(first + static_cast<std::int64_t>(length), first))
        m_failed = true;
    truncate(static_cast<long>(end - static_cast<std::int64_t>(length)));
}

void OutputTagStream::truncate(long length)
{
    if (!m_file.Truncate(length))
        m_failed = true;
}
