#pragma once

#include <cstdio>
#include <memory>

#include <sndfile.h>
#include <wx/string.h>

#include "common/OutputFile.h"
#include "common/SourceFile.h"

// Owns one libsndfile handle: the handle is closed when its owner goes away,
// whichever way the conversion ends.
struct SndFileCloser
{
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

// Opens the file by its path: narrow in the file system's encoding off
// Windows, the whole wide path on Windows. The conversion itself reads
// through an open source instead (OpenSndFileSource).
SndFile OpenSndFile(const wxString& path, int mode, SF_INFO& info);

// libsndfile reads a source through these hooks, from the file the
// conversion already has open.
namespace sndfile_source
{
inline SourceFile& Of(void* user)
{
    return *static_cast<SourceFile*>(user);
}
inline sf_count_t Length(void* user)
{
    return Of(user).Size();
}
inline sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
    const sf_count_t base = whence == SEEK_CUR ? Of(user).Tell() : whence == SEEK_END ? Of(user).Size() : 0;
    return base >= 0 && Of(user).Seek(base + offset) ? Of(user).Tell() : -1;
}
inline sf_count_t Read(void* data, sf_count_t count, void* user)
{
    return static_cast<sf_count_t>(Of(user).Read(data, static_cast<size_t>(count)));
}
inline sf_count_t Write(const void*, sf_count_t, void*)
{
    return 0;
}
inline sf_count_t Tell(void* user)
{
    return Of(user).Tell();
}
} // namespace sndfile_source

// Opens source for reading sound from its start; source must outlive the handle.
inline SndFile OpenSndFileSource(SourceFile& source, SF_INFO& info)
{
    static SF_VIRTUAL_IO io{sndfile_source::Length, sndfile_source::Seek, sndfile_source::Read, sndfile_source::Write,
                            sndfile_source::Tell};
    source.Seek(0);
    return SndFile(sf_open_virtual(&io, SFM_READ, &info, &source));
}

// libsndfile writes its output through these hooks into the program's own
// output file, which checks every write.
namespace sndfile_output
{
inline OutputFile& Of(void* user)
{
    return *static_cast<OutputFile*>(user);
}
inline sf_count_t Length(void* user)
{
    return Of(user).Length();
}
inline sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
    const sf_count_t base = whence == SEEK_CUR ? Of(user).Tell() : whence == SEEK_END ? Of(user).Length() : 0;
    return base >= 0 && Of(user).Seek(base + offset) ? Of(user).Tell() : -1;
}
inline sf_count_t Read(void* data, sf_count_t count, void* user)
{
    return static_cast<sf_count_t>(Of(user).Read(data, static_cast<size_t>(count)));
}
inline sf_count_t Write(const void* data, sf_count_t count, void* user)
{
    return static_cast<sf_count_t>(Of(user).Write(data, static_cast<size_t>(count)));
}
inline sf_count_t Tell(void* user)
{
    return Of(user).Tell();
}
} // namespace sndfile_output

// Opens output for writing sound described by info; output must outlive the handle.
inline SndFile OpenSndFileOutput(OutputFile& output, SF_INFO& info)
{
    static SF_VIRTUAL_IO io{sndfile_output::Length, sndfile_output::Seek, sndfile_output::Read, sndfile_output::Write,
                            sndfile_output::Tell};
    return SndFile(sf_open_virtual(&io, SFM_WRITE, &info, &output));
}

// Closes a file being written and says whether libsndfile finished it: the
// close is where encoders flush their last frames and headers get their sizes.
inline bool CloseWrittenSndFile(SndFile& file)
{
    return sf_close(file.release()) == 0;
}
