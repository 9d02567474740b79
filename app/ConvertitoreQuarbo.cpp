#include "app/ConvertitoreQuarbo.h"

#include <wx/filename.h>

#include "app/MainWindow.h"
#include "common/WorkerJob.h"

namespace
{
// Every argument after the program's name is a file, as a file manager or
// "Invia a" passes them: the program has no options, so a file named "-x" or
// "--help" is a file like any other. Relative names are resolved against the
// working directory now, before anything can change it. Files that do not
// exist are left out, as a drop never brings them; folders stay.
wxArrayString FilesFromArguments(const wxArrayString& arguments)
{
    wxArrayString files;
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        wxFileName file(arguments[i]);
        file.MakeAbsolute();
        if (file.FileExists() || wxFileName::DirExists(file.GetFullPath()))
            files.push_back(file.GetFullPath());
    }
    return files;
}
} // namespace

bool ConvertitoreQuarbo::OnInit()
{
    // The base class's option parsing is skipped on purpose: see
    // FilesFromArguments. The program decodes nothing itself: its workers do.
    auto* window = new MainWindow();
    window->Centre(wxBOTH);
    window->Show(true);
    window->OpenFiles(FilesFromArguments(argv.GetArguments()));
    return true;
}

int ConvertitoreQuarbo::OnExit()
{
    EndSpareWorker();
    return wxApp::OnExit();
}
