/*
 * Shows a file or folder dialog and passes its paths on only if all of them can be used.
 * Cancelling and refusal both return nullopt, but a refusal has already shown its message, so a
 * caller can treat the two alike.
 */
#include "common/gui/PickedFile.h"

#include <algorithm>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace
{
std::optional<wxArrayString> Usable(const wxArrayString& paths, wxWindow* parent)
{
    // One empty path refuses the whole selection: of three files with one unnamed, none is
    // returned.
    if (paths.empty() || std::any_of(paths.begin(), paths.end(), [](const wxString& path) { return path.empty(); }))
    {
        wxMessageBox(L"Impossibile usare il file scelto: il suo nome, o quello di una cartella che lo contiene, "
                     L"non è un testo valido. Rinomina il file o la cartella e riprova.",
                     "Errore", wxICON_ERROR, parent);
        return std::nullopt;
    }
    return paths;
}
} // namespace

std::optional<wxArrayString> PickedFiles(wxFileDialog& dialog)
{
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    wxArrayString paths;
    dialog.GetPaths(paths);
    return Usable(paths, dialog.GetParent());
}

std::optional<wxArrayString> PickedFolders(wxDirDialog& dialog)
{
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    wxArrayString paths;
    dialog.GetPaths(paths);
    return Usable(paths, dialog.GetParent());
}
