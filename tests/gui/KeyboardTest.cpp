// The dialogs with the keyboard alone: Tab follows the screen, Escape closes.

#include "gui/GuiTesting.h"

#include <memory>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/textctrl.h>

#include "app/Info.h"
#include "audio/AudioConverter.h"
#include "image/ImageConverter.h"

namespace
{
// Escape as GTK and Windows hand it to a top-level window before its
// controls see it.
void PressEscape(wxDialog& dialog)
{
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(wxWindow::FindFocus() ? wxWindow::FindFocus() : &dialog);
    dialog.ProcessWindowEvent(escape);
}

// The controls Tab reaches, in turn: those of the window's panel that take
// the focus from the keyboard, in the order of the panel's children, which
// is the focus chain the toolkit is given. Named by label, or by kind.
std::vector<std::string> TabStops(wxDialog& dialog)
{
    std::vector<std::string> stops;
    for (wxWindow* control : Controls(&dialog))
    {
        if (!control->CanAcceptFocusFromKeyboard())
            continue;
        const wxString label = control->GetLabel();
        stops.push_back((label.empty() ? wxString(control->GetClassInfo()->GetClassName()) : label).utf8_string());
    }
    return stops;
}
} // namespace

TEST(Keyboard, EscapeClosesEachDialogWhenNothingRuns)
{
    struct Case
    {
        const char* dialog;
        std::function<std::unique_ptr<wxDialog>(wxWindow*)> make;
    };
    const Case cases[] = {
        {"image", [](wxWindow* parent) { return std::make_unique<ImageConverter>(parent); }},
        {"audio", [](wxWindow* parent) { return std::make_unique<AudioConverter>(parent); }},
        {"about", [](wxWindow* parent) { return std::make_unique<Info>(parent); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dialog);
        const std::unique_ptr<wxDialog> dialog = c.make(wxTheApp->GetTopWindow());
        // A real modal loop, ended by Escape; should Escape do nothing, the
        // dialog is ended anyway so that the test fails instead of hanging.
        dialog->CallAfter([&dialog] {
            PressEscape(*dialog);
            // Ending the loop sets the code at once; the loop itself returns
            // only once this handler has.
            if (dialog->GetReturnCode() != wxID_CANCEL)
            {
                ADD_FAILURE() << "Escape left the dialog open";
                dialog->EndModal(wxID_OK);
            }
        });
        EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    }
}

TEST(Keyboard, TabFollowsTheScreenFromTheFileToConverti)
{
    ImageConverter image(wxTheApp->GetTopWindow());
    image.Show();
    EXPECT_EQ(TabStops(image), (std::vector<std::string>{"Seleziona file", "Seleziona cartella", "wxChoice",
                                                         "wxTextCtrl", "wxTextCtrl", "Converti"}));
    AudioConverter audio(wxTheApp->GetTopWindow());
    audio.Show();
    EXPECT_EQ(TabStops(audio),
              (std::vector<std::string>{"Seleziona file", "Seleziona cartella", "wxChoice", "Converti"}));
}
