/*
 * Checks the program's main window: its frame, the place and look of its controls, and the dialogs
 * its buttons open. No test here builds the window; they share the one the running wxApp already
 * holds and reach its controls by position, from the top window to its first child to that child's
 * children. Reordering the panel's children therefore changes which control each helper returns.
 * The last two tests click the buttons and cancel the dialogs that open.
 */
#include "gui/GuiTesting.h"

#include <wx/display.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/Info.h"
#include "audio/AudioConverter.h"
#include "image/ImageConverter.h"

namespace
{
wxWindow* MainWindow()
{
    return wxTheApp->GetTopWindow();
}

wxWindow* Panel()
{
    return MainWindow()->GetChildren().front();
}

// Indexes follow the panel's child list: 0 is the "?" button, 1 the welcome text, 2 the image
// button, 3 the audio button.
wxWindow* PanelChild(size_t index)
{
    return Panel()->GetChildren()[index];
}

// The cast gives null when the child at that index is not a button; the test on tab order asserts
// against this.
wxButton* InfoButton()
{
    return dynamic_cast<wxButton*>(PanelChild(0));
}
wxButton* ImageButton()
{
    return dynamic_cast<wxButton*>(PanelChild(2));
}
wxButton* AudioButton()
{
    return dynamic_cast<wxButton*>(PanelChild(3));
}
} // namespace

TEST(MainWindow, IsAFixedSizeCentredFrame)
{
    wxWindow* window = MainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetLabel(), "Convertitore Quarbo");
    EXPECT_EQ(window->GetSize(), wxSize(900, 800));
    EXPECT_TRUE(window->IsShown());

    // The mask drops style bits outside it, so those may vary, while a bit inside it that is set
    // but not listed fails the test.
    EXPECT_EQ(window->GetWindowStyleFlag() & (kFrameStyleBits | wxCLIP_CHILDREN),
              wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCAPTION | wxCLIP_CHILDREN);

    // Centred on the whole display, not its work area: a 1920 x 1080 display at 0,0 gives (1920 -
    // 900) / 2 = 510 and (1080 - 800) / 2 = 140.
    const wxRect screen = wxDisplay(window).GetGeometry();
    EXPECT_EQ(window->GetPosition(), screen.GetPosition() + (screen.GetSize() - window->GetSize()) / 2);
}

TEST(MainWindow, HoldsOnePanelWithTheControlsInTabOrder)
{
    ASSERT_EQ(MainWindow()->GetChildren().size(), 1u);
    ASSERT_NE(dynamic_cast<wxPanel*>(Panel()), nullptr);
    EXPECT_EQ(Panel()->GetClientSize(), MainWindow()->GetClientSize());
    ASSERT_EQ(Panel()->GetChildren().size(), 4u);

    ASSERT_NE(InfoButton(), nullptr);
    ASSERT_NE(dynamic_cast<wxStaticText*>(PanelChild(1)), nullptr);
    ASSERT_NE(ImageButton(), nullptr);
    ASSERT_NE(AudioButton(), nullptr);
    EXPECT_EQ(InfoButton()->GetLabel(), "?");
    EXPECT_EQ(PanelChild(1)->GetLabel(), "Benvenuto nel convertitore quarbo!");
    EXPECT_EQ(ImageButton()->GetLabel(), "Converti o scala immagine");
    EXPECT_EQ(AudioButton()->GetLabel(), "Converti audio");
}

TEST(MainWindow, PlacesTheInfoButtonAbsolutelyAndStacksTheRest)
{
    EXPECT_EQ(InfoButton()->GetRect(), wxRect(860, 735, 20, 20));

    const wxRect welcome = PanelChild(1)->GetRect();
    const wxRect image = ImageButton()->GetRect();
    const wxRect audio = AudioButton()->GetRect();
    EXPECT_EQ(welcome.y, 5);
    EXPECT_EQ(image.y, welcome.GetBottom() + 1 + 10);
    EXPECT_EQ(audio.y, image.GetBottom() + 1 + 10);
    EXPECT_EQ(image.GetSize(), wxSize(850, 80));
    EXPECT_EQ(audio.GetSize(), wxSize(850, 80));
    const int width = Panel()->GetClientSize().x;
    // Halving drops fractions, hence the tolerance of one pixel: a control 401 wide at x 249 gives
    // 449 against 450 in a panel 900 wide.
    for (const wxRect& r : {welcome, image, audio})
        EXPECT_NEAR(r.x + r.width / 2, width / 2, 1);
}

TEST(MainWindow, UsesTheTitleAndButtonFontsAndShowsTheImagesLeftOfTheLabels)
{
    EXPECT_EQ(PanelChild(1)->GetFont().GetPointSize(), 20);
    EXPECT_EQ(ImageButton()->GetFont().GetPointSize(), 12);
    EXPECT_EQ(AudioButton()->GetFont().GetPointSize(), 12);
    EXPECT_EQ(InfoButton()->GetFont(), *wxNORMAL_FONT);

    EXPECT_EQ(ImageButton()->GetBitmap().GetSize(), wxSize(70, 69));
    EXPECT_EQ(AudioButton()->GetBitmap().GetSize(), wxSize(64, 64));
    for (wxButton* button : {ImageButton(), AudioButton()})
    {
        EXPECT_EQ(button->GetFont().GetStyle(), wxFONTSTYLE_NORMAL);
        EXPECT_EQ(button->GetFont().GetWeight(), wxFONTWEIGHT_NORMAL);
        EXPECT_FALSE(button->GetFont().GetUnderlined());
    }
}

TEST(MainWindow, ShowsTheWholeWelcomeLine)
{
    wxWindow* welcome = PanelChild(1);
    EXPECT_GE(welcome->GetSize().x, welcome->GetTextExtent(welcome->GetLabel()).x);
    EXPECT_GE(welcome->GetSize().y, welcome->GetTextExtent(welcome->GetLabel()).y);
}

// Each press builds a new dialog: what the first one held is gone in the second.
TEST(MainWindow, OpensAFreshImageDialogOnEveryPress)
{
    const auto typeIntoFirstField = [](ImageConverter* dialog) {
        dynamic_cast<wxTextCtrl*>(Controls(dialog)[6])->ChangeValue("640");
    };
    const auto expectEmptyFirstField = [](ImageConverter* dialog) {
        EXPECT_EQ(dynamic_cast<wxTextCtrl*>(Controls(dialog)[6])->GetValue(), "");
        EXPECT_EQ(dialog->GetParent(), MainWindow());
    };
    // The order matters: the first press leaves 640 in the field, which a reused dialog would
    // still show at the second.
    wxTEST_DIALOG(Click(ImageButton()), CancelDialog<ImageConverter>(typeIntoFirstField));
    wxTEST_DIALOG(Click(ImageButton()), CancelDialog<ImageConverter>(expectEmptyFirstField));
}

TEST(MainWindow, OpensTheAudioDialogAndTheAboutBox)
{
    wxTEST_DIALOG(Click(AudioButton()), CancelDialog<AudioConverter>([](AudioConverter* dialog) {
                      EXPECT_EQ(dialog->GetTitle(), "Conversione audio");
                      EXPECT_EQ(dialog->GetParent(), MainWindow());
                  }));
    wxTEST_DIALOG(Click(InfoButton()), CancelDialog<Info>([](Info* dialog) {
                      EXPECT_EQ(dialog->GetTitle(), "Informazioni");
                      EXPECT_EQ(dialog->GetParent(), MainWindow());
                  }));
}
