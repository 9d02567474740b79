#pragma once

#include <optional>

#include <wx/arrstr.h>

class wxDirDialog;
class wxFileDialog;

// Shows a file dialog and gives the paths picked; none when the user
// cancelled. A file the toolkit cannot name (its name, or a folder's on its
// path, is not valid text in the file system's encoding, and the dialog hands
// back an empty path) is refused at once with a message box saying so,
// instead of being dropped without a word.
std::optional<wxArrayString> PickedFiles(wxFileDialog& dialog);

// The same for a folder dialog that lets the user pick several folders.
std::optional<wxArrayString> PickedFolders(wxDirDialog& dialog);
