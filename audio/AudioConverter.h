#pragma once

#include <wx/dialog.h>

class wxChoice;

// The dialog that converts one audio file.
class AudioConverter : public wxDialog
{
public:
    explicit AudioConverter(wxWindow* parent);

private:
    void OnSelectFile(wxCommandEvent& event);
    void OnConvert(wxCommandEvent& event);

    wxChoice* m_formatChoice;
    wxString m_selectedPath;
};
