/*
 * Builds a result in a temporary beside the destination and moves it into place once it is
 * complete. Create opens the temporary and marks it for deletion, so that it goes away by itself
 * if the process ends early; the read, write, length and time methods then work through m_handle.
 * Finish has to lift the mark, close the handle and rename, in that order, and Discard cleans up
 * whatever m_handle and m_temporaryName still refer to.
 */
#include "common/OutputFile.h"

#include <windows.h>

#include <string>
#include <system_error>
#include <utility>

#include <wx/filename.h>

namespace
{
HANDLE AsHandle(NativeFile file)
{
    return reinterpret_cast<HANDLE>(file);
}

std::wstring FolderOf(const wxString& destination)
{
    return wxFileName(destination).GetPath().ToStdWstring();
}

std::wstring NewTemporaryIn(const std::wstring& folder)
{
    return folder + L"\\" + output_temporary::NewName(GetCurrentProcessId()).ToStdWstring();
}

bool IsRunning(DWORD pid)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    // An id that no process has gives ERROR_INVALID_PARAMETER. Other errors, such as a denied
    // access, mean that the process is there.
    if (!process)
        return GetLastError() != ERROR_INVALID_PARAMETER;
    // A process object can outlive its process while someone holds a handle to it, so opening it
    // proves little; the wait of zero times out only while the process still runs.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

// A temporary marked this way is deleted by the system when its last handle
// closes, however its process ends; unmarked, it can be renamed.
bool MarkForDeletion(HANDLE file, bool marked)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = marked;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// Temporaries of processes that were killed before they could publish them.
void RemoveStaleTemporaries(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\.quarbo-*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do
    {
        const auto owner = static_cast<DWORD>(output_temporary::OwnerOf(found.cFileName));
        // An owner of 0 is left alone, and so are this process's own temporaries, which another
        // conversion may be writing.
        if (owner != 0 && owner != GetCurrentProcessId() && !IsRunning(owner))
            DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}
} // namespace

wxString OutputFile::SystemText(int error) const
{
    return wxString::FromUTF8(std::system_category().message(error));
}

bool OutputFile::Create()
{
    const std::wstring folder = FolderOf(m_destination);
    const std::wstring destination = m_destination.ToStdWstring();
    const DWORD attributes = GetFileAttributesW(destination.c_str());
    // A read-only destination is refused before any work is done, rather than at the final rename.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        (attributes & FILE_ATTRIBUTE_READONLY))
    {
        Fail(ERROR_ACCESS_DENIED);
        return false;
    }

    RemoveStaleTemporaries(folder);
    HANDLE file = INVALID_HANDLE_VALUE;
    std::wstring name;
    do
    {
        name = NewTemporaryIn(folder);
        // DELETE access is what lets the handle set and lift the deletion mark. Sharing is 0, so
        // nobody else can open the file meanwhile, and CREATE_NEW fails on a name already taken,
        // which the loop answers with a new one.
        file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    } while (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS);
    if (file == INVALID_HANDLE_VALUE || !MarkForDeletion(file, true))
    {
        // The error is read before CloseHandle, which could replace it.
        Fail(static_cast<int>(GetLastError()));
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return false;
    }
    m_temporaryName = name;
    m_handle = reinterpret_cast<NativeFile>(file);
    return true;
}

bool OutputFile::WriteAt(std::int64_t offset, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        OVERLAPPED at{};
        // The position travels in two 32-bit halves: offset 5368709120 (0x140000000) gives Offset
        // 0x40000000 and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        // WriteFile takes a 32-bit length, so a larger block goes out in pieces of at most 1 GiB:
        // 2.5 GiB takes three rounds when each piece is written whole.
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(AsHandle(m_handle), bytes, chunk, &written, &at) || written == 0)
        {
            Fail(written == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : static_cast<int>(GetLastError()));
            return false;
        }
        bytes += written;
        size -= written;
        offset += written;
    }
    return true;
}

std::int64_t OutputFile::ReadAt(std::int64_t offset, void* data, size_t size)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD read = 0;
    // A read that starts at or past the end fails with ERROR_HANDLE_EOF when it is given a
    // position; it is turned into 0 bytes, and other errors into -1. One call reads at most 1 GiB,
    // so a larger request comes back short.
    if (!ReadFile(AsHandle(m_handle), data, chunk, &read, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return read;
}

bool OutputFile::NativeTruncate(std::int64_t length)
{
    FILE_END_OF_FILE_INFO end{};
    // This sets the length directly, without moving a file pointer.
    end.EndOfFile.QuadPart = length;
    if (SetFileInformationByHandle(AsHandle(m_handle), FileEndOfFileInfo, &end, sizeof end))
        return true;
    Fail(static_cast<int>(GetLastError()));
    return false;
}

std::int64_t OutputFile::NativeLength()
{
    LARGE_INTEGER size;
    return GetFileSizeEx(AsHandle(m_handle), &size) ? size.QuadPart : -1;
}

// Times set through a handle stay as set: the system stops updating them
// for that handle, and the rename that publishes the file keeps them.
bool OutputFile::CopyTimes(NativeFile source)
{
    FILETIME created;
    FILETIME written;
    if (!GetFileTime(AsHandle(source), &created, nullptr, &written))
        return false;
    // The null leaves the last access time unchanged.
    return SetFileTime(AsHandle(m_handle), &created, nullptr, &written);
}

bool OutputFile::Finish()
{
    // Closing the handle while the mark is set would delete the finished result.
    if (!MarkForDeletion(AsHandle(m_handle), false))
    {
        Fail(static_cast<int>(GetLastError()));
        return false;
    }
    // The handle shares nothing, so the file cannot be renamed by name until it is closed.
    // Clearing m_handle in the same step keeps Discard from closing it again.
    if (!CloseHandle(AsHandle(std::exchange(m_handle, kNoNativeFile))))
    {
        Fail(static_cast<int>(GetLastError()));
        return false;
    }
    if (!MoveFileExW(m_temporaryName.c_str(), m_destination.ToStdWstring().c_str(), MOVEFILE_REPLACE_EXISTING))
    {
        Fail(static_cast<int>(GetLastError()));
        return false;
    }
    m_temporaryName.clear();
    return true;
}

void OutputFile::Discard()
{
    if (m_handle != kNoNativeFile)
        CloseHandle(AsHandle(std::exchange(m_handle, kNoNativeFile)));
    // Before Finish lifts the mark, the close above already removes the file and this finds
    // nothing. It matters when the closing or the rename in Finish failed, since the file then
    // stays under its temporary name.
    if (!m_temporaryName.empty())
        DeleteFileW(m_temporaryName.c_str());
    m_temporaryName.clear();
}
