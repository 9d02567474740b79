/*
 * Shows the Info dialog over the application's top window and compares its frame, its one panel
 * and the panel's three children with exact texts and pixel geometry. The children are fetched by
 * index and cast, so their order is part of what is checked.
 */
#include "gui/GuiTesting.h"

#include <wx/hyperlink.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/Info.h"

TEST(Info, IsAFixedSizeBoxWithLogoVersionAndLink)
{
    Info dialog(wxTheApp->GetTopWindow());
    dialog.Show();
    EXPECT_EQ(dialog.GetTitle(), "Informazioni");
    EXPECT_EQ(dialog.GetSize(), wxSize(400, 200));
    EXPECT_EQ(dialog.GetWindowStyleFlag() & kFrameStyleBits, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);

    ASSERT_EQ(dialog.GetChildren().size(), 1u);
    wxWindow* panel = dialog.GetChildren().front();
    ASSERT_NE(dynamic_cast<wxPanel*>(panel), nullptr);
    ASSERT_EQ(panel->GetChildren().size(), 3u);
    auto* logo = dynamic_cast<wxStaticBitmap*>(panel->GetChildren()[0]);
    auto* link = dynamic_cast<wxHyperlinkCtrl*>(panel->GetChildren()[1]);
    auto* version = dynamic_cast<wxStaticText*>(panel->GetChildren()[2]);
    // A failed cast stops the test here, since the checks below dereference all three pointers.
    ASSERT_TRUE(logo && link && version);

    EXPECT_EQ(logo->GetBitmap().GetSize(), wxSize(128, 128));
    EXPECT_EQ(link->GetLabel(), "Sito Quarbo");
    EXPECT_TRUE(link->GetURL().StartsWith("https://"));
    EXPECT_EQ(version->GetLabel(), "Versione 1.0\n\nSviluppato da Fenwarto");
    EXPECT_EQ(version->GetFont(), *wxNORMAL_FONT);

    // Logo on the left with 15 pixels around it; text above the link, 10 apart.
    EXPECT_EQ(logo->GetPosition().x, 15);
    // GetRight() is the last pixel inside the rectangle, hence the + 1: a logo control 128 wide at
    // x 15 ends at 142, so the text starts at 178.
    EXPECT_EQ(version->GetPosition().x, logo->GetRect().GetRight() + 1 + 15 + 15 + 5);
    EXPECT_EQ(link->GetPosition().y, version->GetRect().GetBottom() + 1 + 10);
    EXPECT_GE(version->GetSize().y, 3 * version->GetCharHeight());
    EXPECT_GE(version->GetSize().x, version->GetTextExtent("Sviluppato da Fenwarto").x);
}
