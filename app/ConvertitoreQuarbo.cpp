#include "app/ConvertitoreQuarbo.h"

#include <wx/filename.h>
#include <wx/uilocale.h>

#include "app/MainWindow.h"
#include "common/InstanceChannel.h"
#include "common/WorkerJob.h"

namespace
{
// Every argument after the program's name is a file, as a file manager or
// "Invia a" passes them: the program has no options, so a file named "-x" or
// "--help" is a file like any other. Relative names are resolved against the
// working directory now, before anything can change it. Files that do not
// exist are kept, for the program to say that they were left out; folders
// stand for the files inside them.
wxArrayString FilesFromArguments(const wxArrayString& arguments)
{
    wxArrayString files;
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        wxFileName file(arguments[i]);
        file.MakeAbsolute();
        files.push_back(file.GetFullPath());
    }
    return files;
}
} // namespace

ConvertitoreQuarbo::ConvertitoreQuarbo() = default;
ConvertitoreQuarbo::~ConvertitoreQuarbo() = default;

// A start with files while the program runs gives them to it and ends. A
// program that holds the lock but does not answer on the channel (one that
// hangs, or one killed with its socket left behind) is not waited for: this
// start takes the channel over and runs on its own.
bool ConvertitoreQuarbo::HandedOver(const wxArrayString& files)
{
    m_lock = std::make_unique<wxSingleInstanceChecker>();
    const wxString folder = InstanceFolder();
    if (folder.empty() || !m_lock->Create(InstanceName(), folder))
        return false;
    const bool anotherRuns = m_lock->IsAnotherRunning();
    if (anotherRuns && !files.empty() && HandOverToRunningProgram(files))
        return true;
    if (anotherRuns && files.empty())
        return false;
    // The listener's thread hands the paths to the window's thread.
    m_listener = InstanceListener::Listen([this](const wxArrayString& paths) {
        CallAfter([this, paths] {
            if (m_window)
                m_window->TakeHandedFiles(paths);
        });
    });
    return false;
}

bool ConvertitoreQuarbo::OnInit()
{
    // The program's own texts are Italian whatever the locale, but the
    // toolkit's dialogs and buttons speak the user's language only once the
    // program takes up the user's locale: GTK leaves that to the program.
    wxUILocale::UseDefault();
    // The base class's option parsing is skipped on purpose: see
    // FilesFromArguments. The program decodes nothing itself: its workers do.
    const wxArrayString files = FilesFromArguments(argv.GetArguments());
    const bool firstStartUp = !m_lock;
    if (firstStartUp && HandedOver(files))
    {
        m_handedOver = true;
        return true;
    }
    auto* window = new MainWindow();
    window->Centre(wxBOTH);
    window->Show(true);
    if (firstStartUp && m_listener)
    {
        m_window = window;
        window->TakeHandedFiles(files);
    }
    else
        window->OpenFiles(files);
    return true;
}

int ConvertitoreQuarbo::OnRun()
{
    return m_handedOver ? 0 : wxApp::OnRun();
}

int ConvertitoreQuarbo::OnExit()
{
    m_listener.reset();
    EndSpareWorker();
    return wxApp::OnExit();
}
