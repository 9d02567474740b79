#pragma once

#include <memory>

#include <wx/app.h>
#include <wx/snglinst.h>
#include <wx/weakref.h>

class InstanceListener;
class MainWindow;

class ConvertitoreQuarbo : public wxApp
{
public:
    ConvertitoreQuarbo();
    ~ConvertitoreQuarbo() override;

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

private:
    // Becomes the program that later starts hand their files to, or hands
    // this start's files to the one that runs; true in the latter case.
    bool HandedOver(const wxArrayString& files);

    // Held from the first start-up of the process (the tests run start-up
    // again in the same process, as a second start would not).
    std::unique_ptr<wxSingleInstanceChecker> m_lock;
    std::unique_ptr<InstanceListener> m_listener;
    // The window that handed files go to.
    wxWeakRef<MainWindow> m_window;
    bool m_handedOver = false;
};

wxDECLARE_APP(ConvertitoreQuarbo);
