// Every window fits the screen it opens on. The test command also runs these
// tests on a 1366 x 768 screen, where the main window is taller than the
// screen at its usual size, and under Wine at a scaling of 150 % on a
// 1920 x 1080 screen (QUARBO_EXPECTED_DPI=144).

#include "gui/GuiTesting.h"

#include <memory>
#include <string>

#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "app/Info.h"
#include "audio/AudioConverter.h"
#include "image/ImageConverter.h"

namespace
{
std::string Describe(const wxRect& r)
{
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at " + std::to_string(r.x) + "," +
           std::to_string(r.y);
}

void ShowAndSettle(wxWindow* window)
{
    window->Show();
    TurnEventLoopUntil([window] { return window->IsShownOnScreen(); }, std::chrono::seconds(5));
    for (int turn = 0; turn < 10; ++turn)
        wxTheApp->Yield(true);
}

wxScrolledWindow* ContentOf(wxWindow* window)
{
    return dynamic_cast<wxScrolledWindow*>(window->GetChildren().front());
}

// Every control of the window lies inside the work area of its display and
// inside the part of its panel on view.
void ExpectWithinReach(wxTopLevelWindow* window)
{
    SCOPED_TRACE(window->GetTitle().utf8_string());
    const wxRect area = wxDisplay(window).GetClientArea();
    EXPECT_TRUE(area.Contains(window->GetScreenRect()))
        << Describe(window->GetScreenRect()) << " in " << Describe(area);
    const wxRect onView = ContentOf(window)->GetScreenRect();
    for (wxWindow* control : Controls(window))
    {
        const wxRect r = control->GetScreenRect();
        EXPECT_TRUE(area.Contains(r) && onView.Contains(r))
            << control->GetLabel().utf8_string() << ": " << Describe(r) << " in " << Describe(onView);
    }
}
} // namespace

TEST(Screen, EveryControlOfEveryWindowIsInsideTheWorkArea)
{
    auto* mainWindow = dynamic_cast<wxTopLevelWindow*>(wxTheApp->GetTopWindow());
    ASSERT_NE(mainWindow, nullptr);
    ExpectWithinReach(mainWindow);

    const std::unique_ptr<wxDialog> dialogs[] = {std::make_unique<ImageConverter>(mainWindow),
                                                 std::make_unique<AudioConverter>(mainWindow),
                                                 std::make_unique<Info>(mainWindow)};
    for (const auto& dialog : dialogs)
    {
        ShowAndSettle(dialog.get());
        ExpectWithinReach(dialog.get());
        dialog->Hide();
    }
}

// A window smaller than its column, as on a very small screen or at a large
// scaling, scrolls: every control can be brought into view.
TEST(Screen, AWindowSmallerThanItsColumnScrollsToEveryControl)
{
    ImageConverter dialog(wxTheApp->GetTopWindow());
    dialog.SetSize(dialog.FromDIP(wxSize(250, 200)));
    ShowAndSettle(&dialog);
    wxScrolledWindow* panel = ContentOf(&dialog);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsScrollbarShown(wxVERTICAL));
    EXPECT_TRUE(panel->IsScrollbarShown(wxHORIZONTAL));

    for (wxWindow* control : Controls(&dialog))
    {
        SCOPED_TRACE(control->GetLabel().utf8_string());
        // Scrolled so that the control's top-left corner is the first on view.
        const wxPoint place = panel->CalcUnscrolledPosition(control->GetPosition());
        int stepX = 0, stepY = 0;
        panel->GetScrollPixelsPerUnit(&stepX, &stepY);
        panel->Scroll(place.x / stepX, place.y / stepY);
        wxTheApp->Yield(true);
        const wxRect onView(wxPoint(0, 0), panel->GetClientSize());
        // Its corner, not its area: an empty label may have no width at all.
        EXPECT_TRUE(onView.Contains(control->GetPosition())) << Describe(control->GetRect());
    }
}

// The "?" stands near the bottom-right corner of a main window smaller than
// usual, not outside it.
TEST(Screen, TheInfoButtonMovesInWithASmallerMainWindow)
{
    auto* mainWindow = dynamic_cast<wxTopLevelWindow*>(wxTheApp->GetTopWindow());
    const wxSize usual = mainWindow->GetSize();
    const wxPoint position = mainWindow->GetPosition();
    mainWindow->SetSize(mainWindow->FromDIP(wxSize(700, 500)));
    wxTheApp->Yield(true);
    wxWindow* panel = ContentOf(mainWindow);
    wxWindow* info = Controls(mainWindow)[0];
    const wxRect onView(wxPoint(0, 0), panel->GetClientSize());
    EXPECT_TRUE(onView.Contains(info->GetRect())) << Describe(info->GetRect()) << " in " << Describe(onView);

    mainWindow->SetSize(wxRect(position, usual));
    wxTheApp->Yield(true);
}

// At a display scaling the windows draw themselves larger, instead of being
// stretched as bitmaps: they see the display's DPI, and their text grows
// with it. Run where the test command sets a scaling and names it.
TEST(Screen, TheMainWindowSeesTheDisplaysScaling)
{
    wxString expected;
    long dpi = 0;
    if (!wxGetEnv("QUARBO_EXPECTED_DPI", &expected) || !expected.ToLong(&dpi))
        GTEST_SKIP() << "QUARBO_EXPECTED_DPI names no scaling to check";
    wxWindow* mainWindow = wxTheApp->GetTopWindow();
    EXPECT_EQ(mainWindow->GetDPI(), wxSize(dpi, dpi));
    // The welcome line's 20 points are 20/72 of an inch.
    wxWindow* welcome = Controls(mainWindow)[1];
    EXPECT_GE(welcome->GetCharHeight(), 20 * dpi / 72);
}
