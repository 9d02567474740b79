#pragma once

class wxDialog;

// Escape closes the dialog as its title bar's close button does: a dialog
// whose conversions are running takes that as "cancel them" and stays.
void CloseOnEscape(wxDialog* dialog);
