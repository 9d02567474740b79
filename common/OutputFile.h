#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include <wx/string.h>

#include "common/NativeFile.h"

// A conversion's result on its way to the disk. The bytes go to a temporary
// file in the destination's folder, and only Publish puts that file under the
// destination's name, in one rename: until then whatever was at the
// destination stays exactly as it was, and a conversion that fails, is
// cancelled or is killed leaves no file under the result's name.
//
// Every write is checked. Libraries that ignore the result of a short write
// (FreeImage's PNG and TIFF writers on a full disk) cannot hide it: the first
// failure is remembered and Publish refuses a file that did not get all its
// bytes.
//
// Where the temporary lives:
// - On Linux it is a file without a name (O_TMPFILE), so a killed conversion
//   leaves nothing behind; it gets a name only for the instant between being
//   finished and being renamed over the destination.
// - On Windows it is a file named ".quarbo-<process id>-<n>.tmp", marked for
//   deletion from its creation, so the system removes it however the process
//   ends; the mark is lifted just before the rename.
// - Where a Linux file system does not offer unnamed files, it is a hidden
//   file of that same name.
// Such a named file belongs to the process whose id it carries; whenever an
// output is started in a folder, the ones of processes that no longer run are
// removed (a process killed in the instant before its rename leaves one).
class OutputFile
{
public:
    // Starts the output for destination. A destination that exists but could
    // not be opened for writing (a read-only file) refuses it, as a plain open
    // for writing would; so does a folder that cannot take the temporary.
    explicit OutputFile(const wxString& destination);
    // Takes over an output another process started and handed over (the
    // program, to its worker): written here, but Publish only completes the
    // writes; the process that started it puts it in place.
    explicit OutputFile(NativeFile handed);
    // Removes the temporary unless it was published.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Whether the output could be started; if not, Error says why.
    bool IsOpen() const { return m_handle != kNoNativeFile; }
    // The system's own handle, to hand to a worker; it stays this object's.
    NativeFile Handle() const { return m_handle; }
    // The system's reason for the first failure, as its own text.
    wxString Error() const;

    // Stream operations at a current position, as the libraries' I/O hooks
    // need them. A write that does not take all its bytes marks the output
    // failed for good.
    size_t Write(const void* data, size_t size);
    size_t Read(void* data, size_t size);
    bool Seek(std::int64_t position);
    std::int64_t Tell() const { return m_position; }
    std::int64_t Length();
    // Cuts the file to length bytes, as a tag library rewriting a file's tags
    // in place needs when they shrink.
    bool Truncate(std::int64_t length);

    // Writes out what is gathered: true when every byte went in. What a
    // conversion calls once its library has finished the file.
    bool Complete() { return Flush(); }

    // Gives the output the modification time of the open file `source` (and,
    // on Windows, its creation time), so that a converted library sorts as
    // its originals do. Set on this process's own handle once the writes are
    // done, as the last change before Publish: whatever wrote the bytes has no
    // say in the dates. False when the system refused; the output stays as
    // good as it was.
    bool TakeTimesOf(NativeFile source);

    // Finishes the file and renames it over the destination. False (and the
    // destination untouched) when any write failed or the file could not be
    // finished; the temporary is then removed. A handed output is only
    // completed: false when any write failed.
    bool Publish();

private:
    // Platform parts (OutputFilePosix.cpp, OutputFileWindows.cpp).
    bool Create();
    wxString SystemText(int error) const;
    bool WriteAt(std::int64_t offset, const void* data, size_t size);
    std::int64_t ReadAt(std::int64_t offset, void* data, size_t size);
    std::int64_t NativeLength();
    bool NativeTruncate(std::int64_t length);
    bool CopyTimes(NativeFile source);
    bool Finish();
    void Discard();

    bool Flush();
    void Fail(int error);

    wxString m_destination;
    NativeFile m_handle = kNoNativeFile;
    bool m_handed = false;
    std::filesystem::path m_temporaryName; // empty while the file has no name
    int m_error = 0;                       // first system error; 0 while all went well
    bool m_failed = false;
    std::int64_t m_position = 0;
    // Small writes are gathered before they reach the system: the libraries
    // write chunk headers of a few bytes each.
    std::vector<unsigned char> m_buffer;
    std::int64_t m_bufferStart = 0;
};

// The name a temporary has in its folder when it must have one,
// ".quarbo-<process id>-<n>.tmp", and the process such a name says it
// belongs to (0 for any other name): one pattern for every platform's part.
namespace output_temporary
{
wxString NewName(unsigned long process);
unsigned long OwnerOf(const wxString& name);
} // namespace output_temporary
