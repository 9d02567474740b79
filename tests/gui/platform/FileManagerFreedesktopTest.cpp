// "Apri cartella" against a stand-in for the desktop's file manager on the
// session bus (tests/gui/WithFileManager.py), which notes what it is asked
// to show: the result, selected, by its URI.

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
std::string ShownItems(const char* record)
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

TEST(FileManager, ApriCartellaAsksItToSelectTheResult)
{
    const char* record = std::getenv("QUARBO_SHOWN_ITEMS");
    if (!record)
        GTEST_SKIP() << "runs beside the stand-in file manager only";
    TempFolder folder;
    ProgramOutput output;
    const wxString source = folder / wxString::FromUTF8("città e mare.png");
    ASSERT_TRUE(fixtures::SaveAs(fixtures::Solid(64, 32, 24, fixtures::Rgba(40, 90, 160)).get(), FIF_PNG, source));
    ImageConverter dialog(wxTheApp->GetTopWindow());
    dialog.SelectFiles(wxArrayString(1, source));
    wxTEST_DIALOG(Click(FindByLabel<wxButton>(&dialog, "Converti")),
                  ExpectMessageBox(expected::image::kConverted.caption, expected::image::kConverted.text, kResultsBox,
                                   wxID_HELP));
    TurnEventLoopUntil([record] { return !ShownItems(record).empty(); });
    EXPECT_EQ(ShownItems(record), UriOf(ProgramOutput::File("Immagini", wxString::FromUTF8("città e mare.png"))));
}
