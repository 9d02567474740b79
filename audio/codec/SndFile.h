#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include <sndfile.h>

#include "common/OutputFile.h"
#include "common/SourceFile.h"

// Owns one libsndfile handle: the handle is closed when its owner goes away,
// whichever way the conversion ends.
struct SndFileCloser
{
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

// libsndfile reads and writes through these hooks on the program's own
// files: the source the conversion already has open, and the output, which
// checks every write. A source takes no writes.
namespace sndfile_io
{
inline std::int64_t LengthOf(SourceFile& file)
{
    return file.Size();
}
inline std::int64_t LengthOf(OutputFile& file)
{
    return file.Length();
}
inline size_t WriteTo(SourceFile&, const void*, size_t)
{
    return 0;
}
inline size_t WriteTo(OutputFile& file, const void* data, size_t size)
{
    return file.Write(data, size);
}

template <typename File>
struct Hooks
{
    static File& Of(void* user) { return *static_cast<File*>(user); }
    static sf_count_t Length(void* user) { return LengthOf(Of(user)); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* user)
    {
        const sf_count_t base = whence == SEEK_CUR ? Of(user).Tell() : whence == SEEK_END ? LengthOf(Of(user)) : 0;
        return base >= 0 && Of(user).Seek(base + offset) ? Of(user).Tell() : -1;
    }
    static sf_count_t Read(void* data, sf_count_t count, void* user)
    {
        return static_cast<sf_count_t>(Of(user).Read(data, static_cast<size_t>(count)));
    }
    static sf_count_t Write(const void* data, sf_count_t count, void* user)
    {
        return static_cast<sf_count_t>(WriteTo(Of(user), data, static_cast<size_t>(count)));
    }
    static sf_count_t Tell(void* user) { return Of(user).Tell(); }

    static SF_VIRTUAL_IO* Io()
    {
        static SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
        return &io;
    }
};
} // namespace sndfile_io

// Opens source for reading sound from its start; source must outlive the handle.
inline SndFile OpenSndFileSource(SourceFile& source, SF_INFO& info)
{
    source.Seek(0);
    return SndFile(sf_open_virtual(sndfile_io::Hooks<SourceFile>::Io(), SFM_READ, &info, &source));
}

// Opens output for writing sound described by info; output must outlive the handle.
inline SndFile OpenSndFileOutput(OutputFile& output, SF_INFO& info)
{
    return SndFile(sf_open_virtual(sndfile_io::Hooks<OutputFile>::Io(), SFM_WRITE, &info, &output));
}

// Closes a file being written and says whether libsndfile finished it: the
// close is where encoders flush their last frames and headers get their sizes.
inline bool CloseWrittenSndFile(SndFile& file)
{
    return sf_close(file.release()) == 0;
}
