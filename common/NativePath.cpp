#include "common/NativePath.h"

#include <system_error>

std::filesystem::path FileSystemPath(const wxString& path)
{
    // fn_str() is wide where file names are (wxMSW) and narrow in the file
    // system's encoding elsewhere; null when the name cannot be spelt in it.
    const auto name = path.fn_str();
    return name.data() ? std::filesystem::path(name.data()) : std::filesystem::path();
}

bool IsSameFile(const wxString& a, const wxString& b)
{
    std::error_code error;
    return std::filesystem::equivalent(FileSystemPath(a), FileSystemPath(b), error);
}
