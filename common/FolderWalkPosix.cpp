/*
 * Tells hidden entries by their leading dot alone, without asking the disk.
 */
#include "common/FolderWalk.h"

bool IsPassedOver(const std::filesystem::path& entry)
{
    return entry.filename().native().front() == '.';
}
