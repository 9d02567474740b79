#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include <wx/string.h>

#include "common/NativeFile.h"

// A conversion's source, open for reading. Every decoder reads its bytes
// through one of these instead of opening the file by its name, so the
// process that decodes needs no right to open files at all.
//
// Only regular files open: a FIFO would block its reader until someone
// writes to it, a device could be read forever, and a folder has no bytes.
class SourceFile
{
public:
    // A file that is not open; IsOpen() is false.
    SourceFile();
    // Opens the file at path; not open when it is not a readable regular file.
    static SourceFile Open(const wxString& path);
    // The same for a path already in the file system's own form.
    static SourceFile OpenNative(const std::filesystem::path& file);
    // Takes over a file opened elsewhere (by the program, for its worker);
    // not open when it is none or not a regular file.
    static SourceFile Adopt(NativeFile file);
    ~SourceFile();
    SourceFile(SourceFile&& other) noexcept;
    SourceFile& operator=(SourceFile&& other) noexcept;

    bool IsOpen() const;
    // The system's own handle, to hand to a worker; it stays this object's.
    NativeFile Handle() const;

    // Stream operations at a current position, as the libraries' I/O hooks
    // need them. Read returns how many bytes it read: fewer than asked at the
    // end of the file or on an error.
    std::size_t Read(void* into, std::size_t size);
    bool Seek(std::int64_t position);
    std::int64_t Tell() const { return m_position; }
    // The file's length in bytes; -1 when the system cannot tell it.
    std::int64_t Size() const;

    // Reads at offset without moving the current position.
    std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t size) const;

    // The operating system's own handle, closed with its owner.
    struct Native;
    struct NativeCloser
    {
        void operator()(Native* native) const;
    };
    using NativePtr = std::unique_ptr<Native, NativeCloser>;

private:
    explicit SourceFile(NativePtr native);

    NativePtr m_native;
    std::int64_t m_position = 0;
};
