// libsndfile declares its wide open only on request, and then with the
// Windows headers; that stays in this file.
#ifdef _WIN32
#define ENABLE_SNDFILE_WINDOWS_PROTOTYPES 1
#endif

#include "SoundFiles.h"

#include "common/NativePath.h"

// One overload per width of path character; the platform's path picks one,
// so the other is never called (inline keeps that from being a warning).
namespace
{
inline SNDFILE* OpenByName(const char* path, int mode, SF_INFO* info)
{
    return sf_open(path, mode, info);
}

#ifdef _WIN32
inline SNDFILE* OpenByName(const wchar_t* path, int mode, SF_INFO* info)
{
    return sf_wchar_open(path, mode, info);
}
#endif
} // namespace

SndFile OpenSndFile(const wxString& path, int mode, SF_INFO& info)
{
    return SndFile(OpenByName(FileSystemPath(path).c_str(), mode, &info));
}
