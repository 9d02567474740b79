#include "common/FolderWalk.h"

bool IsHiddenEntry(const std::filesystem::path& entry)
{
    return entry.filename().native().front() == '.';
}
