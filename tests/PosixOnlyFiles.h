#pragma once

// Links, FIFOs and names that are not text. POSIX systems have all three; a
// Windows program gets none (no FIFOs, no links from MinGW's library, and
// every name is UTF-16 text), so there each maker fails and the cases that
// need one are left out.

#include <optional>
#include <string>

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

// A folder in parent whose name is not valid text ("cartella" and the byte
// 0xE9): its path as the file system's bytes.
inline std::optional<std::string> MakeUnnamableFolder([[maybe_unused]] const wxString& parent)
{
#ifdef _WIN32
    return std::nullopt;
#else
    const std::string bytes = FileSystemPath(parent).string() + "/cartella\xe9";
    if (mkdir(bytes.c_str(), 0777) != 0)
        return std::nullopt;
    return bytes;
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
