#pragma once

#include <memory>

#include <sndfile.h>
#include <wx/string.h>

// Owns one libsndfile handle: the handle is closed when its owner goes away,
// whichever way the conversion ends.
struct SndFileCloser
{
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

// Opens the file by its path: narrow in the file system's encoding off
// Windows, the whole wide path on Windows.
SndFile OpenSndFile(const wxString& path, int mode, SF_INFO& info);

// Closes a file being written and says whether libsndfile finished it: the
// close is where encoders flush their last frames and headers get their sizes.
inline bool CloseWrittenSndFile(SndFile& file)
{
    return sf_close(file.release()) == 0;
}
