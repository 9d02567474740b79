/*
 * Keeps a current position over the platform's offset-based ReadAt, so sequential reading needs no
 * file pointer from the system. Moving a SourceFile hands over both the native file and the
 * position, leaving the source closed and at 0.
 */
#include "common/SourceFile.h"

#include <utility>

// The platform's part (SourceFilePosix.cpp, SourceFileWindows.cpp) opens,
// measures and reads; the stream on top of it is the same everywhere.

SourceFile::SourceFile() = default;

SourceFile::SourceFile(NativePtr native) : m_native(std::move(native)) {}

SourceFile::~SourceFile() = default;

SourceFile::SourceFile(SourceFile&& other) noexcept
    : m_native(std::move(other.m_native)), m_position(std::exchange(other.m_position, 0))
{
}

SourceFile& SourceFile::operator=(SourceFile&& other) noexcept
{
    // Assigning the pointer also closes the file this object held before.
    m_native = std::move(other.m_native);
    m_position = std::exchange(other.m_position, 0);
    return *this;
}

bool SourceFile::IsOpen() const
{
    return m_native != nullptr;
}

std::size_t SourceFile::Read(void* into, std::size_t size)
{
    // Only the bytes obtained move the position, so a short read leaves it right after the last
    // one.
    const std::size_t read = ReadAt(static_cast<std::uint64_t>(m_position), into, size);
    m_position += static_cast<std::int64_t>(read);
    return read;
}

bool SourceFile::Seek(std::int64_t position)
{
    if (!m_native || position < 0)
        return false;
    // A position past the end is accepted here.
    m_position = position;
    return true;
}
