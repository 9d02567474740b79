// Runs the GUI tests inside the real application: its OnInit shows the main
// window, then the tests drive the windows directly. The program itself
// decodes nothing, but the tests make their pictures with FreeImage, which a
// static build (Windows) must be told to start.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

// After the toolkit's headers, which must see Windows' own first.
#include <FreeImage.h>

#include "app/ConvertitoreQuarbo.h"
#include "common/gui/ConversionRun.h"

wxIMPLEMENT_APP_NO_MAIN(ConvertitoreQuarbo);

namespace
{
// A failed toolkit assertion is a failed test, not a dialog nobody answers.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wx assertion " << cond.utf8_string() << " in " << func.utf8_string() << ": " << msg.utf8_string();
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxSetAssertHandler(FailOnAssert);
    // Only the tests that look at the progress window let it come up.
    ProgressWindowDelay() = std::chrono::hours(1);
    FreeImage_Initialise(FALSE);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 2;
    // What the toolkit logs goes into the test's output, not into a message
    // box that nobody answers at exit.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int result = 0;
    {
        // The tests run where the program's own handlers run: inside an
        // active event loop. Without one, wxMSW's yields deliver no timer
        // events, and the progress window never learns a run has ended.
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        result = RUN_ALL_TESTS();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    FreeImage_DeInitialise();
    return result;
}
