#pragma once

#include <wx/arrstr.h>
#include <wx/frame.h>

class MainWindow : public wxFrame
{
public:
    MainWindow();

private:
    void OnInfoButton(wxCommandEvent& event);
    void OnImageButton(wxCommandEvent& event);
    void OnAudioButton(wxCommandEvent& event);
    void OnDrop(const wxArrayString& paths);
};
