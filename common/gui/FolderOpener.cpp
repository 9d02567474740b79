/*
 * Keeps one shared opener, replaceable through the returned reference.
 */
#include "common/gui/FolderOpener.h"

#include <wx/utils.h>

FolderOpener& FolderOpenerInUse()
{
    static FolderOpener opener = [](const wxString& folder) { wxLaunchDefaultApplication(folder); };
    return opener;
}
