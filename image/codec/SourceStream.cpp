#include "image/codec/SourceStream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "image/codec/ClassicBmp.h"

namespace
{
SourceStream& StreamOf(fi_handle handle)
{
    return *static_cast<SourceStream*>(handle);
}

// A reader that asks again and again for bytes past the end of the file is
// in a loop it will not leave: FreeImage's JNG reader, on a file that ends
// after its signature, reads the next chunk for ever. Such a worker gives up
// as a crashing one does; no reader that works asks this often in a row.
constexpr unsigned kEmptyReadsInARow = 4096;

// What a short read leaves of the buffer is zeroed: some of FreeImage's
// readers ignore the count and parse the buffer all the same, and would parse
// whatever their stack last held.
unsigned DLL_CALLCONV ReadFromStream(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    if (size == 0)
        return 0;
    const std::size_t wanted = std::size_t(size) * count;
    const std::size_t read = StreamOf(handle).Read(buffer, wanted);
    std::memset(static_cast<char*>(buffer) + read, 0, wanted - read);
    if (wanted > 0 && StreamOf(handle).EmptyReadsInARow() > kEmptyReadsInARow)
        std::abort();
    return static_cast<unsigned>(read / size);
}

// The source is only read: a decoder that tries to write has gone astray.
unsigned DLL_CALLCONV RefuseWrite(void*, unsigned, unsigned, fi_handle)
{
    return 0;
}

int DLL_CALLCONV SeekInStream(fi_handle handle, long offset, int origin)
{
    SourceStream& stream = StreamOf(handle);
    const std::int64_t base = origin == SEEK_CUR ? stream.Tell() : origin == SEEK_END ? stream.Size() : 0;
    return base >= 0 && stream.Seek(base + offset) ? 0 : -1;
}

long DLL_CALLCONV TellStream(fi_handle handle)
{
    return static_cast<long>(StreamOf(handle).Tell());
}

FreeImageIO StreamIO()
{
    return FreeImageIO{ReadFromStream, RefuseWrite, SeekInStream, TellStream};
}
} // namespace

SourceStream::SourceStream(const SourceFile& file, std::vector<std::uint8_t> head, std::uint64_t resumeAt)
    : m_file(file), m_head(std::move(head)), m_resumeAt(resumeAt)
{
}

FREE_IMAGE_FORMAT SourceStream::Type()
{
    FreeImageIO io = StreamIO();
    if (!Seek(0))
        return FIF_UNKNOWN;
    return FreeImage_GetFileTypeFromHandle(&io, this, 0);
}

FIBITMAP* SourceStream::Load(FREE_IMAGE_FORMAT format, int flags)
{
    FreeImageIO io = StreamIO();
    if (!Seek(0))
        return nullptr;
    return FreeImage_LoadFromHandle(format, &io, this, flags);
}

std::size_t SourceStream::Read(void* into, std::size_t size)
{
    const std::size_t read = ReadAt(static_cast<std::uint64_t>(m_position), into, size);
    m_position += static_cast<std::int64_t>(read);
    m_emptyReads = read == 0 && size > 0 ? m_emptyReads + 1 : 0;
    return read;
}

bool SourceStream::Seek(std::int64_t position)
{
    if (position < 0)
        return false;
    m_position = position;
    return true;
}

std::int64_t SourceStream::Size() const
{
    const std::int64_t file = m_file.Size();
    if (file < 0 || static_cast<std::uint64_t>(file) < m_resumeAt)
        return static_cast<std::int64_t>(m_head.size());
    return static_cast<std::int64_t>(m_head.size() + (static_cast<std::uint64_t>(file) - m_resumeAt));
}

std::size_t SourceStream::ReadAt(std::uint64_t offset, void* into, std::size_t size) const
{
    auto* bytes = static_cast<std::uint8_t*>(into);
    std::size_t done = 0;
    if (offset < m_head.size())
    {
        done = std::min<std::size_t>(size, m_head.size() - offset);
        std::memcpy(bytes, m_head.data() + offset, done);
        offset += done;
    }
    if (done == size)
        return done;
    return done + m_file.ReadAt(offset - m_head.size() + m_resumeAt, bytes + done, size - done);
}

SourceStream StreamForFreeImage(FREE_IMAGE_FORMAT format, const SourceFile& file)
{
    if (format == FIF_BMP)
        if (std::optional<ClassicBmpHead> classic = ClassicBmpHeadFor(ReadFromSource(file)))
            return SourceStream(file, std::move(classic->head), classic->resumeAt);
    return SourceStream(file);
}

ReadAt ReadFromSource(const SourceFile& file)
{
    return [&file](std::uint64_t offset, void* into, std::size_t size) { return file.ReadAt(offset, into, size); };
}
