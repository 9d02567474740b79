#pragma once

#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>

class MainWindow : public wxFrame
{
public:
    MainWindow();

    // Opens the dialog of the first file of a known kind, with the files of
    // that kind selected, once the event that brought them has finished. A
    // folder counts as the kind of the first such file inside it.
    // Files dropped on the window and files named on the command line come
    // this way; the rest are left out, and when all of them are, one box
    // names them instead.
    void OpenFiles(const wxArrayString& paths);

    // Files handed over by later starts of the program, or named on its own
    // command line: those of the starts that come within half a second of the
    // first are opened together, as OpenFiles opens them, so that a file
    // manager that starts the program once per file makes one batch. While a
    // converter dialog is open they join its selection; while a conversion
    // runs they wait for its end. Those left out are named as OpenFiles
    // names them.
    void TakeHandedFiles(const wxArrayString& paths);

private:
    void OnInfoButton(wxCommandEvent& event);
    void OnImageButton(wxCommandEvent& event);
    void OnAudioButton(wxCommandEvent& event);
    void PlaceInfoButton(wxWindow* button);
    void OnGathered(wxTimerEvent& event);

    wxTimer m_gathering;
    wxArrayString m_gathered;
    // Where handed files go while a converter dialog opened here is about to
    // open or is open: its selection, for the files of its kind.
    std::function<void(const wxArrayString& paths)> m_addToDialog;
};
