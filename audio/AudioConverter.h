#pragma once

#include <vector>

#include <wx/arrstr.h>
#include <wx/dialog.h>

#include "common/Batch.h"

class wxChoice;
class wxStaticText;

// The dialog that converts audio files, one or several at once.
class AudioConverter : public wxDialog
{
public:
    explicit AudioConverter(wxWindow* parent);

    // Takes these files as "Seleziona file" would (a drop does the same).
    // Files left out of those handed over are named in the batch's box.
    void SelectFiles(const wxArrayString& paths, const std::vector<FileResult>& leftOut = {});
    // Adds these to the selection and to those left out: what later starts
    // of the program hand over while the dialog is open.
    void AddFiles(const wxArrayString& paths, const std::vector<FileResult>& leftOut);

private:
    void OnSelectFile(wxCommandEvent& event);
    void OnSelectFolder(wxCommandEvent& event);
    void OnConvert(wxCommandEvent& event);

    wxChoice* m_formatChoice;
    wxStaticText* m_selectionLine;
    wxArrayString m_selectedPaths;
    std::vector<FileResult> m_leftOut;
};
