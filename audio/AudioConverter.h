#pragma once

#include <wx/arrstr.h>
#include <wx/dialog.h>

class wxChoice;
class wxStaticText;

// The dialog that converts audio files, one or several at once.
class AudioConverter : public wxDialog
{
public:
    explicit AudioConverter(wxWindow* parent);

    // Takes these files as "Seleziona file" would (a drop does the same).
    void SelectFiles(const wxArrayString& paths);
    // Adds these files to the selection: the files later starts of the
    // program hand over while the dialog is open.
    void AddFiles(const wxArrayString& paths);

private:
    void OnSelectFile(wxCommandEvent& event);
    void OnSelectFolder(wxCommandEvent& event);
    void OnConvert(wxCommandEvent& event);

    wxChoice* m_formatChoice;
    wxStaticText* m_selectionLine;
    wxArrayString m_selectedPaths;
};
