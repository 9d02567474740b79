#include "common/gui/DialogKeys.h"

#include <wx/dialog.h>

void CloseOnEscape(wxDialog* dialog)
{
    // A dialog without a Cancel button leaves Escape to its controls, which
    // do nothing with it: the dialog itself has to take it.
    dialog->Bind(wxEVT_CHAR_HOOK, [dialog](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            dialog->Close();
        else
            event.Skip();
    });
}
