#pragma once

#include <wx/string.h>

// A box's text with every results folder it names ("Conversioni/Immagini")
// joined across its separator, so that the box never wraps the name there.
// The joiners are invisible: the text reads exactly as before.
wxString WithFolderNamesWhole(const wxString& text);
