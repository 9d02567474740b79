#pragma once

#include <functional>

#include <wx/string.h>

// Shows a folder in the desktop's file manager. The program's own way is the
// default; tests put theirs in its place to see which folder would open.
using FolderOpener = std::function<void(const wxString& folder)>;
FolderOpener& FolderOpenerInUse();
