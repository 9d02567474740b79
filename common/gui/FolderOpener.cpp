/*
 * Holds the one opener that callers share and may replace.
 */
#include "common/gui/FolderOpener.h"

FolderOpener& FolderOpenerInUse()
{
    static FolderOpener opener = ShowInFileManager;
    return opener;
}
