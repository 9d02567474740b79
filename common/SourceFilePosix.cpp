/*
 * Implements the source file on POSIX descriptors. Both ways of opening end in Adopt, which takes
 * ownership and admits regular files only; Size and ReadAt then query the descriptor directly.
 */
#include "common/SourceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/NativePath.h"

struct SourceFile::Native
{
    explicit Native(int descriptor) : fd(descriptor) {}
    int fd;
};

void SourceFile::NativeCloser::operator()(Native* native) const
{
    close(native->fd);
    delete native;
}

SourceFile SourceFile::Open(const wxString& path)
{
    return OpenNative(FileSystemPath(path));
}

SourceFile SourceFile::OpenNative(const std::filesystem::path& file)
{
    // Non-blocking, so that opening a FIFO returns at once instead of waiting
    // for a writer; it is refused below in any case.
    return Adopt(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
}

SourceFile SourceFile::Adopt(NativeFile file)
{
    const int fd = static_cast<int>(file);
    if (fd < 0)
        return SourceFile();
    // Ownership starts before the check, so a descriptor that is refused below is closed on
    // return.
    NativePtr native(new Native(fd));
    struct stat status
    {
    };
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return SourceFile();
    return SourceFile(std::move(native));
}

NativeFile SourceFile::Handle() const
{
    return m_native ? m_native->fd : kNoNativeFile;
}

std::int64_t SourceFile::Size() const
{
    struct stat status
    {
    };
    if (!m_native || fstat(m_native->fd, &status) != 0)
        return -1;
    return status.st_size;
}

std::size_t SourceFile::ReadAt(std::uint64_t offset, void* into, std::size_t size) const
{
    if (!m_native)
        return 0;
    std::size_t done = 0;
    while (done < size)
    {
        // pread leaves the descriptor's own offset alone, so reads do not disturb the stream
        // position. Asking for 100 bytes at offset 40 of a 100-byte file gets 60, then 0 at offset
        // 100, and returns 60.
        const ssize_t read =
            pread(m_native->fd, static_cast<char*>(into) + done, size - done, static_cast<off_t>(offset + done));
        // An interrupted call has read nothing and is simply repeated; end of file and other
        // errors stop the loop with what was read so far.
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        done += static_cast<std::size_t>(read);
    }
    return done;
}
