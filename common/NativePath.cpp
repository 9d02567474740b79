#include "common/NativePath.h"

#include <filesystem>
#include <system_error>

std::string FileSystemPath(const wxString& path)
{
    const wxCharBuffer bytes = path.fn_str();
    return bytes.data() ? std::string(bytes.data(), bytes.length()) : std::string();
}

bool IsSameFile(const wxString& a, const wxString& b)
{
    std::error_code error;
    return std::filesystem::equivalent(FileSystemPath(a), FileSystemPath(b), error);
}

bool IsRegularFile(const wxString& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(FileSystemPath(path), error);
}
