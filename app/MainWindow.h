#pragma once

#include <wx/frame.h>

class MainWindow : public wxFrame
{
public:
    MainWindow();

private:
    void OnInfoButton(wxCommandEvent& event);
    void OnImageButton(wxCommandEvent& event);
    void OnAudioButton(wxCommandEvent& event);
};
