#include "common/gui/PickedFile.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

std::optional<wxString> PickedFile(wxFileDialog& dialog)
{
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    const wxString path = dialog.GetPath();
    if (path.empty())
    {
        wxMessageBox(L"Impossibile usare il file scelto: il suo nome, o quello di una cartella che lo contiene, "
                     L"non è un testo valido. Rinomina il file o la cartella e riprova.",
                     "Errore", wxICON_ERROR, dialog.GetParent());
        return std::nullopt;
    }
    return path;
}
