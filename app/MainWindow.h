#pragma once

#include <wx/arrstr.h>
#include <wx/frame.h>

class MainWindow : public wxFrame
{
public:
    MainWindow();

    // Opens the dialog of the first file of a known kind, with the files of
    // that kind selected, once the event that brought them has finished. A
    // folder counts as the kind of the first such file inside it.
    // Files dropped on the window and files named on the command line come
    // this way; when no file is of a known kind, nothing opens.
    void OpenFiles(const wxArrayString& paths);

private:
    void OnInfoButton(wxCommandEvent& event);
    void OnImageButton(wxCommandEvent& event);
    void OnAudioButton(wxCommandEvent& event);
    void PlaceInfoButton(wxWindow* button);
};
