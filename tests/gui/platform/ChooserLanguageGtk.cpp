// The toolkit's own dialogs in the user's language: run by the suite under an
// Italian locale (see tests/CMakeLists.txt), where GTK's file chooser must
// offer "Apri" and "Annulla" as a plain GTK program's chooser does.

#include "gui/GuiTesting.h"

#include <cstdlib>
#include <cstring>

#include <gtk/gtk.h>

#include "image/ImageConverter.h"

namespace
{
// The text a widget shows: its first label, depth first. A stock button
// names its stock item, not its text, so the label it draws is the one read.
std::string ShownText(GtkWidget* widget)
{
    if (GTK_IS_LABEL(widget))
        return gtk_label_get_text(GTK_LABEL(widget));
    if (!GTK_IS_CONTAINER(widget))
        return "";
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    std::string text;
    for (GList* child = children; child && text.empty(); child = child->next)
        text = ShownText(GTK_WIDGET(child->data));
    g_list_free(children);
    return text;
}

std::string ButtonLabel(wxFileDialog* dialog, GtkResponseType response)
{
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog->GetHandle()), response);
    return button ? ShownText(button) : "";
}

class ExpectItalianChooser : public wxExpectModalBase<wxFileDialog, ExpectItalianChooser>
{
protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        EXPECT_EQ(ButtonLabel(dialog, GTK_RESPONSE_ACCEPT), "Apri");
        EXPECT_EQ(ButtonLabel(dialog, GTK_RESPONSE_CANCEL), "Annulla");
        return wxID_CANCEL;
    }

    wxString GetDefaultDescription() const override { return "the file chooser, in Italian"; }
};
} // namespace

TEST(Language, TheFileChooserSpeaksTheUsersLanguage)
{
    // The environment asks for the locale; whether the program took it up is
    // what the test is about.
    const char* asked = std::getenv("LC_ALL");
    if (!asked || std::strncmp(asked, "it_IT", 5) != 0)
        GTEST_SKIP() << "runs with LC_ALL=it_IT.UTF-8 only";
    ImageConverter dialog(wxTheApp->GetTopWindow());
    wxButton* select = FindByLabel<wxButton>(&dialog, "Seleziona file");
    ASSERT_NE(select, nullptr);
    wxTEST_DIALOG(Click(select), ExpectItalianChooser());
}
