#include "app/ConvertitoreQuarbo.h"

#include "app/MainWindow.h"
#include "common/WorkerJob.h"

bool ConvertitoreQuarbo::OnInit()
{
    // The program reads no command line, so the base class's parsing is
    // skipped. It decodes nothing either: its workers do.
    auto* window = new MainWindow();
    window->Centre(wxBOTH);
    window->Show(true);
    return true;
}

int ConvertitoreQuarbo::OnExit()
{
    EndSpareWorker();
    return wxApp::OnExit();
}
