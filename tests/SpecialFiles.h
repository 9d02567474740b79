#pragma once

// Links and FIFOs. POSIX systems have both; a Windows program gets neither
// (no FIFOs, and no links from MinGW's library), so there each maker returns
// false and the cases that need one are left out.

#include <wx/string.h>

#include "common/NativePath.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

inline bool MakeLink([[maybe_unused]] const wxString& leadsTo, [[maybe_unused]] const wxString& at)
{
#ifdef _WIN32
    return false;
#else
    return symlink(FileSystemPath(leadsTo).c_str(), FileSystemPath(at).c_str()) == 0;
#endif
}

inline bool MakeFifo([[maybe_unused]] const wxString& at)
{
#ifdef _WIN32
    return false;
#else
    return mkfifo(FileSystemPath(at).c_str(), 0644) == 0;
#endif
}
