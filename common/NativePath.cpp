#include "common/NativePath.h"

#include <system_error>

namespace
{
// fn_str() gives the name as the platform's file functions take it: wide
// characters on Windows, a buffer of the file system's bytes elsewhere, whose
// data is null when the name cannot be spelt in that encoding. Only one of
// the two overloads is called on any one platform.
[[maybe_unused]] const wchar_t* Characters(const wchar_t* name)
{
    return name;
}

[[maybe_unused]] const char* Characters(const wxScopedCharBuffer& name)
{
    return name.data();
}
} // namespace

std::filesystem::path FileSystemPath(const wxString& path)
{
    const auto name = path.fn_str();
    const auto* characters = Characters(name);
    return characters ? std::filesystem::path(characters) : std::filesystem::path();
}

wxString PathText(const std::filesystem::path& path)
{
    return wxString(path.c_str(), *wxConvFileName);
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
