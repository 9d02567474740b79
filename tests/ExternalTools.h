#pragma once

#include <cstdlib>
#include <string>

#include <wx/string.h>

#include "common/NativePath.h"

// Command-line tools that make test files in formats FreeImage cannot write
// (HEIC, AVIF, BMPs with newer headers). They exist on the Linux test
// machine; a test that needs one is skipped where it is missing.
namespace tools
{
inline std::string Quoted(const wxString& path)
{
    return "'" + FileSystemPath(path).string() + "'";
}

inline bool Available(const char* tool)
{
#ifdef _WIN32
    (void)tool;
    return false;
#else
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
#endif
}

// Runs a command line, bounded in time; true when it succeeded.
inline bool Run(const std::string& command)
{
    return std::system(("timeout 120 " + command + " >/dev/null 2>&1").c_str()) == 0;
}
} // namespace tools
