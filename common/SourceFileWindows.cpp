/*
 * Implements the source file on Windows handles. A path is opened and passed to Adopt, the same
 * gate used for handles opened elsewhere, and the handle is from then on closed by NativeCloser.
 * Size and ReadAt use it without a shared file position.
 */
#include "common/SourceFile.h"

#include <windows.h>

#include <algorithm>

#include "common/NativePath.h"

struct SourceFile::Native
{
    explicit Native(HANDLE file) : handle(file) {}
    HANDLE handle;
};

void SourceFile::NativeCloser::operator()(Native* native) const
{
    CloseHandle(native->handle);
    delete native;
}

SourceFile SourceFile::Open(const wxString& path)
{
    return OpenNative(FileSystemPath(path));
}

SourceFile SourceFile::OpenNative(const std::filesystem::path& path)
{
    // Others may go on reading, writing or even deleting the file meanwhile,
    // as with any program that merely reads it.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return Adopt(reinterpret_cast<NativeFile>(file));
}

SourceFile SourceFile::Adopt(NativeFile handle)
{
    const HANDLE file = reinterpret_cast<HANDLE>(handle);
    // Both values can stand for no handle: CreateFileW fails with INVALID_HANDLE_VALUE, other
    // calls with null.
    if (file == INVALID_HANDLE_VALUE || file == nullptr)
        return SourceFile();
    // Wrapped before its type is checked, so a pipe or console handle that is turned away is also
    // closed.
    NativePtr native(new Native(file));
    if (GetFileType(file) != FILE_TYPE_DISK)
        return SourceFile();
    return SourceFile(std::move(native));
}

NativeFile SourceFile::Handle() const
{
    return m_native ? reinterpret_cast<NativeFile>(m_native->handle) : kNoNativeFile;
}

std::int64_t SourceFile::Size() const
{
    LARGE_INTEGER size{};
    if (!m_native || !GetFileSizeEx(m_native->handle, &size))
        return -1;
    return size.QuadPart;
}

std::size_t SourceFile::ReadAt(std::uint64_t offset, void* into, std::size_t size) const
{
    if (!m_native)
        return 0;
    std::size_t done = 0;
    while (done < size)
    {
        OVERLAPPED at{};
        // Recomputed on each pass, since a read may return less than asked; the two halves carry
        // offsets beyond 4 GiB.
        const std::uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        // Capped at 1 GiB to fit ReadFile's 32-bit count; the loop fetches the rest.
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD read = 0;
        // The end of the file and an error both stop here, and the caller sees only a count
        // smaller than size.
        if (!ReadFile(m_native->handle, static_cast<char*>(into) + done, ask, &read, &at) || read == 0)
            break;
        done += read;
    }
    return done;
}
