#include "common/FolderWalk.h"

#include <windows.h>

// Explorer hides what carries the hidden or the system attribute; a name with
// a leading dot is hidden as on every other system the user may share the
// folder with. A junction is a reparse point that the C++ library does not
// take for a link: no reparse point is followed, so none leads the walk out.
bool IsPassedOver(const std::filesystem::path& entry)
{
    if (entry.filename().native().front() == L'.')
        return true;
    const DWORD attributes = GetFileAttributesW(entry.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT));
}
