/*
 * Gathers small writes into one unbroken run of bytes before they reach the system. Reading,
 * measuring, cutting, copying times and publishing all flush that run first, so they work on a
 * file holding every byte written so far. Once m_failed is set, Flush returns false and those
 * steps stop there.
 */
#include "common/OutputFile.h"

#include <algorithm>
#include <atomic>

namespace
{
constexpr size_t kBufferSize = 64 * 1024;
} // namespace

wxString output_temporary::NewName(unsigned long process)
{
    static std::atomic<unsigned> counter{0};
    return wxString::Format(".quarbo-%lu-%u.tmp", process, counter++);
}

unsigned long output_temporary::OwnerOf(const wxString& name)
{
    wxString middle;
    if (!name.StartsWith(".quarbo-", &middle) || !middle.EndsWith(".tmp", &middle))
        return 0;
    // ".quarbo-123-4.tmp" has left "123-4" here, split into 123 and 4; a second dash would land in
    // the number and fail the digit test.
    const wxString process = middle.BeforeFirst('-');
    const wxString number = middle.AfterFirst('-');
    const auto isNumber = [](const wxString& text) {
        return !text.empty() && text.find_first_not_of("0123456789") == wxString::npos && text.length() <= 9;
    };
    unsigned long owner = 0;
    if (!isNumber(process) || !isNumber(number) || !process.ToULong(&owner))
        return 0;
    return owner;
}

OutputFile::OutputFile(const wxString& destination) : m_destination(destination)
{
    m_buffer.reserve(kBufferSize);
    Create();
}

OutputFile::OutputFile(NativeFile handed) : m_handle(handed), m_handed(true)
{
    m_buffer.reserve(kBufferSize);
}

OutputFile::~OutputFile()
{
    Discard();
}

wxString OutputFile::Error() const
{
    return SystemText(m_error);
}

void OutputFile::Fail(int error)
{
    if (!m_failed)
        m_error = error;
    m_failed = true;
}

bool OutputFile::Flush()
{
    if (m_failed || !IsOpen())
        return false;
    if (m_buffer.empty())
        return true;
    const bool written = WriteAt(m_bufferStart, m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return written;
}

size_t OutputFile::Write(const void* data, size_t size)
{
    if (m_failed || !IsOpen())
        return 0;
    const std::int64_t bufferEnd = m_bufferStart + static_cast<std::int64_t>(m_buffer.size());
    // The buffer covers one run without gaps, so a write elsewhere or one that would overfill it
    // flushes first: 65530 bytes gathered and 10 more exceed 65536, so the 10 start a new run.
    if (!m_buffer.empty() && (m_position != bufferEnd || m_buffer.size() + size > kBufferSize))
        if (!Flush())
            return 0;
    if (m_buffer.empty())
        m_bufferStart = m_position;
    // The buffer is empty by now for a block this large, so writing it directly keeps the order of
    // the bytes.
    if (size >= kBufferSize)
    {
        if (!WriteAt(m_position, data, size))
            return 0;
    }
    else
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        m_buffer.insert(m_buffer.end(), bytes, bytes + size);
    }
    m_position += static_cast<std::int64_t>(size);
    return size;
}

size_t OutputFile::Read(void* data, size_t size)
{
    if (!Flush())
        return 0;
    const std::int64_t n = ReadAt(m_position, data, size);
    if (n <= 0)
        return 0;
    m_position += n;
    return static_cast<size_t>(n);
}

bool OutputFile::Seek(std::int64_t position)
{
    if (position < 0)
        return false;
    // Nothing is flushed here; the next Write compares the position with the buffer's end.
    m_position = position;
    return true;
}

std::int64_t OutputFile::Length()
{
    if (!Flush())
        return -1;
    return NativeLength();
}

bool OutputFile::Truncate(std::int64_t length)
{
    return length >= 0 && Flush() && NativeTruncate(length);
}

bool OutputFile::TakeTimesOf(NativeFile source)
{
    return Flush() && CopyTimes(source);
}

bool OutputFile::Publish()
{
    if (m_handed)
        return Flush();
    if (!Flush() || !Finish())
    {
        // The destructor calls Discard again, so it must bear a second call.
        Discard();
        return false;
    }
    return true;
}
