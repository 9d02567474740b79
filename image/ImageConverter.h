#pragma once

#include <wx/dialog.h>

class wxChoice;
class wxTextCtrl;

// The dialog that converts and scales one image.
class ImageConverter : public wxDialog
{
public:
    explicit ImageConverter(wxWindow* parent);

private:
    void OnSelectFile(wxCommandEvent& event);
    void OnFormatChanged(wxCommandEvent& event);
    void OnConvert(wxCommandEvent& event);
    void UpdateSizeFields();

    wxTextCtrl* m_widthCtrl;
    wxTextCtrl* m_heightCtrl;
    wxChoice* m_formatChoice;
    wxString m_selectedPath;
    bool m_fileSelected = false;
};
