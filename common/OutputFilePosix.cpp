/*
 * Builds a result in a temporary inside the destination's own folder and gives it the
 * destination's name only once it is complete. Create opens the temporary, the read, write, length
 * and time methods work through its handle, and Finish closes and renames it, while Discard throws
 * it away. m_handle and m_temporaryName carry the state between these calls: an open handle with
 * an empty name means the file has no name in the folder yet.
 */
#include "common/OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include <wx/filename.h>

#include "common/NativePath.h"

namespace
{
int Descriptor(NativeFile file)
{
    return static_cast<int>(file);
}

std::string FolderOf(const wxString& destination)
{
    return FileSystemPath(wxFileName(destination).GetPath());
}

bool IsRunning(pid_t pid)
{
    // Signal 0 delivers nothing and only tests for the process. A refusal such as EPERM still
    // proves that it exists, so ESRCH alone counts as gone.
    return kill(pid, 0) == 0 || errno != ESRCH;
}

std::string NewTemporaryIn(const std::string& folder)
{
    return folder + "/" + output_temporary::NewName(static_cast<unsigned long>(getpid())).ToStdString();
}

// Temporaries of processes that were killed before they could publish them.
void RemoveStaleTemporaries(const std::string& folder)
{
    DIR* directory = opendir(folder.c_str());
    if (!directory)
        return;
    while (const dirent* entry = readdir(directory))
    {
        const auto owner = static_cast<pid_t>(output_temporary::OwnerOf(wxString::FromUTF8(entry->d_name)));
        // The test for a positive owner also keeps 0 and negative numbers from kill, which would
        // take them as process groups. This process's own temporaries may belong to a conversion
        // still under way.
        if (owner > 0 && owner != getpid() && !IsRunning(owner))
            unlinkat(dirfd(directory), entry->d_name, 0);
    }
    closedir(directory);
}

bool UnnamedFilesUnsupported(int error)
{
    // Kernels that don't know O_TMPFILE see a folder opened for writing and answer EISDIR.
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Gives an unnamed file a name in the folder.
bool Link(int fd, const std::string& name)
{
    // The /proc entry is a symbolic link, so AT_SYMLINK_FOLLOW is needed to link the open file
    // itself.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    // Without /proc, only a process that may look up any file can link it.
    return errno == ENOENT && linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}
} // namespace

wxString OutputFile::SystemText(int error) const
{
    return wxString(std::strerror(error), wxConvLibc);
}

bool OutputFile::Create()
{
    const std::string folder = FolderOf(m_destination);
    const std::string destination = FileSystemPath(m_destination);
    struct stat existing
    {
    };
    const bool replacesFile = stat(destination.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    // A rename asks for rights on the folder, not on the file it replaces, so a write-protected
    // destination has to be refused here.
    if (replacesFile && faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) != 0)
    {
        Fail(errno);
        return false;
    }

    RemoveStaleTemporaries(folder);
    // An unnamed file vanishes with its last descriptor, so a killed process leaves nothing
    // behind.
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0 && UnnamedFilesUnsupported(errno))
    {
        std::string name;
        do
        {
            name = NewTemporaryIn(folder);
            fd = open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EEXIST);
        // A name set here tells Finish that no linking is needed and Discard that there is a file
        // to unlink.
        if (fd >= 0)
            m_temporaryName = name;
    }
    if (fd < 0)
    {
        Fail(errno);
        return false;
    }
    // The result takes the place of the file it replaces, with its permissions.
    if (replacesFile)
        fchmod(fd, existing.st_mode & 07777);
    m_handle = fd;
    return true;
}

bool OutputFile::WriteAt(std::int64_t offset, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        // pwrite may take less than it was given: if 4096 of 10000 bytes go out at offset 0, the
        // next round writes 5904 at offset 4096.
        const ssize_t n = pwrite(Descriptor(m_handle), bytes, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A return of 0 sets no errno, so it is reported as a full disk.
            Fail(n < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

std::int64_t OutputFile::ReadAt(std::int64_t offset, void* data, size_t size)
{
    ssize_t n;
    // Only an interrupted read is repeated. The caller may get fewer bytes than asked, 0 at the
    // end of the file or -1 on an error, which is not passed to Fail.
    while ((n = pread(Descriptor(m_handle), data, size, offset)) < 0 && errno == EINTR)
        continue;
    return n;
}

bool OutputFile::NativeTruncate(std::int64_t length)
{
    int result;
    while ((result = ftruncate(Descriptor(m_handle), length)) < 0 && errno == EINTR)
        continue;
    if (result < 0)
        Fail(errno);
    return result == 0;
}

std::int64_t OutputFile::NativeLength()
{
    struct stat status
    {
    };
    return fstat(Descriptor(m_handle), &status) == 0 ? status.st_size : -1;
}

// Linking and renaming the file later leave its times as they are.
bool OutputFile::CopyTimes(NativeFile source)
{
    struct stat status
    {
    };
    if (fstat(Descriptor(source), &status) != 0)
        return false;
    // UTIME_OMIT leaves the access time alone; only the modification time is copied.
    const timespec times[2] = {{0, UTIME_OMIT}, status.st_mtim};
    return futimens(Descriptor(m_handle), times) == 0;
}

bool OutputFile::Finish()
{
    if (m_temporaryName.empty())
    {
        const std::string folder = FolderOf(m_destination);
        std::string name;
        bool linked = false;
        do
        {
            name = NewTemporaryIn(folder);
            linked = Link(Descriptor(m_handle), name);
        } while (!linked && errno == EEXIST);
        if (!linked)
        {
            Fail(errno);
            return false;
        }
        // Recorded before closing, so that Discard can remove the linked file if the close or the
        // rename fails.
        m_temporaryName = name;
    }
    // Where the file system writes late (network shares), close is where a
    // full disk or a lost connection shows.
    const int closed = close(Descriptor(std::exchange(m_handle, kNoNativeFile)));
    if (closed != 0)
    {
        Fail(errno);
        return false;
    }
    // Both names are in one folder, so the rename replaces the destination in a single step and
    // readers see either the old file or the complete new one.
    if (std::rename(m_temporaryName.c_str(), FileSystemPath(m_destination).c_str()) != 0)
    {
        Fail(errno);
        return false;
    }
    m_temporaryName.clear();
    return true;
}

void OutputFile::Discard()
{
    // An unnamed file disappears with this close. After a successful Finish both members are
    // already cleared and nothing happens here.
    if (m_handle != kNoNativeFile)
        close(Descriptor(std::exchange(m_handle, kNoNativeFile)));
    if (!m_temporaryName.empty())
        unlink(m_temporaryName.c_str());
    m_temporaryName.clear();
}
