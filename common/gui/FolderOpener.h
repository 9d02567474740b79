#pragma once

#include <functional>

#include <wx/arrstr.h>
#include <wx/string.h>

// Shows a folder in the desktop's file manager with the given files of it
// selected. The program's own way is the default; tests put theirs in its
// place to see what would be shown.
using FolderOpener = std::function<void(const wxString& folder, const wxArrayString& files)>;
FolderOpener& FolderOpenerInUse();

// The program's own way, which each system has: the file manager asked to
// select the files, or the folder opened when it cannot be asked.
void ShowInFileManager(const wxString& folder, const wxArrayString& files);
