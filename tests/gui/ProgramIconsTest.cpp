/*
 * Checks that the main window, the three dialogs and the progress window carry the program's
 * icons. ExpectProgramIcons asks a window's icon bundle for each expected size and compares the
 * largest icon with the PNG artwork through SamePicture. The dialogs are only constructed for
 * this, while the progress window has to be caught during a real conversion.
 */
#include "gui/GuiTesting.h"

#include <cstdlib>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/toplevel.h>

#include "AudioFixtures.h"
#include "ExpectedOutcomes.h"
#include "TempFolder.h"
#include "app/Info.h"
#include "audio/AudioConverter.h"
#include "image/ImageConverter.h"

namespace
{
// Whether two images of one size show the same picture: alpha within one
// step everywhere, colour within one step wherever the pixel is opaque.
bool SamePicture(const wxImage& a, const wxImage& b)
{
    // Equal sizes keep the loops below inside both images. An image without an alpha channel
    // counts as different.
    if (a.GetSize() != b.GetSize() || !a.HasAlpha() || !b.HasAlpha())
        return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
        {
            if (std::abs(a.GetAlpha(x, y) - b.GetAlpha(x, y)) > 1)
                return false;
            // Opacity is judged by the first image alone; its partly transparent pixels are
            // compared by alpha only. A red of 200 against 201 passes, against 202 fails.
            if (a.GetAlpha(x, y) == wxALPHA_OPAQUE &&
                (std::abs(a.GetRed(x, y) - b.GetRed(x, y)) > 1 || std::abs(a.GetGreen(x, y) - b.GetGreen(x, y)) > 1 ||
                 std::abs(a.GetBlue(x, y) - b.GetBlue(x, y)) > 1))
                return false;
        }
    return true;
}


// The window's icons: the artwork at the sizes title bars, task bars and
// window switchers ask for, the largest pixel for pixel.
void ExpectProgramIcons(wxTopLevelWindow* window)
{
    ASSERT_NE(window, nullptr);
    const wxImage artwork(QUARBO_ICON_PNG, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(artwork.IsOk());
    const wxIconBundle icons = window->GetIcons();
    for (const int side : {16, 24, 32, 48, 64, 128, 256})
    {
        // The bundle gives an invalid icon when it lacks this exact size, rather than scaling
        // another one, so a missing size is noticed.
        const wxIcon icon = icons.GetIconOfExactSize(wxSize(side, side));
        ASSERT_TRUE(icon.IsOk()) << side;
        EXPECT_EQ(icon.GetSize(), wxSize(side, side));
    }
    // SamePicture also compares sizes, so the artwork itself has to be 256 x 256.
    const wxImage largest = wxBitmap(icons.GetIconOfExactSize(wxSize(256, 256))).ConvertToImage();
    EXPECT_TRUE(SamePicture(largest, artwork));
}
} // namespace

TEST(ProgramIcons, EveryWindowShowsTheProgramsIconAtTheUsualSizes)
{
    wxWindow* mainWindow = wxTheApp->GetTopWindow();
    ImageConverter image(mainWindow);
    AudioConverter audio(mainWindow);
    Info info(mainWindow);
    struct Case
    {
        const char* window;
        wxTopLevelWindow* topLevel;
    };
    const Case cases[] = {
        {"main window", dynamic_cast<wxTopLevelWindow*>(mainWindow)},
        {"image dialog", &image},
        {"audio dialog", &audio},
        {"about box", &info},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.window);
        ExpectProgramIcons(c.topLevel);
    }
}

TEST(ProgramIcons, TheProgressWindowShowsThemToo)
{
    using namespace std::chrono_literals;
    ProgressWindowAfter atOnce(0ms);
    TempFolder folder;
    ProgramOutput output;
    const wxString sound = folder / "brano.wav";
    WriteSound(sound, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 44100});
    AudioConverter dialog(wxTheApp->GetTopWindow());
    dialog.SelectFiles(wxArrayString(1, sound));
    // The expectations are met in this order: the progress window appears while the click is still
    // being handled, and its icons are checked inside the callback, while it exists; the message
    // box follows.
    wxTEST_DIALOG(Click(FindByLabel<wxButton>(&dialog, "Converti")),
                  ExpectProgress([](ProgressWindow* window) { ExpectProgramIcons(window); }),
                  ExpectMessageBox(expected::audio::kConverted));
}
