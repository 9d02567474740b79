#include "common/InstanceChannel.h"

#include <cstdint>

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

namespace
{
// Starts every message, so that bytes from anything else are dropped.
const std::string kMagic = "convertitore-quarbo 1\n";

// FNV-1a: the same digest for the same folder in every build and process.
std::uint64_t Digest(const std::string& bytes)
{
    std::uint64_t digest = 14695981039346656037ull;
    for (const unsigned char byte : bytes)
        digest = (digest ^ byte) * 1099511628211ull;
    return digest;
}

// A user's name as a part of a file or pipe name.
wxString NamePart(const wxString& text)
{
    wxString part;
    for (const wxUniChar c : text)
        part += (c.IsAscii() && (wxIsalnum(c) || c == '-' || c == '_' || c == '.')) ? c : wxUniChar('_');
    return part;
}

bool IsWholeAbsolutePath(const wxString& path)
{
    for (const wxUniChar c : path)
        if (c < 0x20 || c == 0x7f)
            return false;
    return wxFileName(path).IsAbsolute();
}
} // namespace

wxString InstanceName()
{
    const wxString folder = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
    return wxString::Format("convertitore-quarbo-%s-%016llx", NamePart(wxGetUserId()),
                            static_cast<unsigned long long>(Digest(folder.utf8_string())));
}

namespace InstanceMessage
{
// The magic line, then each path in UTF-8 followed by a zero byte.
std::string Of(const wxArrayString& paths)
{
    std::string bytes = kMagic;
    for (const wxString& path : paths)
        bytes += path.utf8_string() + '\0';
    return bytes;
}

std::optional<wxArrayString> Read(const std::string& bytes)
{
    if (bytes.size() > kLargest || bytes.compare(0, kMagic.size(), kMagic) != 0 || bytes.back() != '\0')
        return std::nullopt;
    wxArrayString paths;
    for (std::size_t start = kMagic.size(); start < bytes.size();)
    {
        const std::size_t end = bytes.find('\0', start);
        const wxString path = wxString::FromUTF8(bytes.data() + start, end - start);
        // FromUTF8 gives nothing for bytes that are not UTF-8.
        if (path.empty() || !IsWholeAbsolutePath(path))
            return std::nullopt;
        paths.push_back(path);
        start = end + 1;
    }
    return paths;
}
} // namespace InstanceMessage
