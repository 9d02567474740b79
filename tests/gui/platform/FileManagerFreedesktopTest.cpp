// "Apri cartella" beside a stand-in for the desktop's file manager on the
// session bus (tests/gui/WithFileManager.py), which notes what it is asked
// to show: the result, selected, by its URI; and without one, where the
// folder is opened as any other document is (a stand-in xdg-open notes it).

#include "gui/GuiTesting.h"

#include <fstream>
#include <string>

#include <gio/gio.h>

#include "ExpectedOutcomes.h"
#include "ImageFixtures.h"
#include "TempFolder.h"
#include "common/NativePath.h"
#include "image/ImageConverter.h"

namespace
{
std::string FirstLine(const char* record)
{
    std::ifstream in(record);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string UriOf(const wxString& path)
{
    gchar* uri = g_filename_to_uri(FileSystemPath(path).c_str(), nullptr, nullptr);
    const std::string text = uri ? uri : "";
    g_free(uri);
    return text;
}
} // namespace

TEST(FileManager, ApriCartellaSelectsTheResultOrOpensItsFolder)
{
    const char* manager = std::getenv("QUARBO_FILE_MANAGER");
    const char* shown = std::getenv("QUARBO_SHOWN_ITEMS");
    const char* opened = std::getenv("QUARBO_OPENED_FOLDERS");
    if (!manager || !shown || !opened)
        GTEST_SKIP() << "runs beside the stand-in file manager only";
    TempFolder folder;
    ProgramOutput output;
    const wxString name = wxString::FromUTF8("città e mare.png");
    ASSERT_TRUE(
        fixtures::SaveAs(fixtures::Solid(64, 32, 24, fixtures::Rgba(40, 90, 160)).get(), FIF_PNG, folder / name));
    ImageConverter dialog(wxTheApp->GetTopWindow());
    dialog.SelectFiles(wxArrayString(1, folder / name));
    wxTEST_DIALOG(Click(FindByLabel<wxButton>(&dialog, "Converti")),
                  ExpectMessageBox(expected::image::kConverted.caption, expected::image::kConverted.text, kResultsBox,
                                   wxID_HELP));
    if (std::string(manager) == "present")
    {
        TurnEventLoopUntil([shown] { return !FirstLine(shown).empty(); });
        EXPECT_EQ(FirstLine(shown), UriOf(ProgramOutput::File("Immagini", name)));
        EXPECT_EQ(FirstLine(opened), "");
    }
    else
    {
        TurnEventLoopUntil([opened] { return !FirstLine(opened).empty(); });
        EXPECT_EQ(FirstLine(opened), ProgramOutput::Folder("Immagini").utf8_string());
    }
}
