// Folders picked in a converter dialog: every file of its kind inside, its
// tree mirrored under the output folder, one box at the end; and a batch
// that enlarges no picture unasked.

#include "gui/GuiTesting.h"

#ifdef __linux__
#include "FileSystemSituations.h"
#endif

#include <memory>
#include <set>
#include <string>

#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/textctrl.h>

#include "ExpectedOutcomes.h"
#include "ImageFixtures.h"
#include "PosixOnlyFiles.h"
#include "TempFolder.h"
#include "image/ImageConverter.h"
#include "ImageFiles.h"

namespace
{
// Decoded with FromUTF8 because the text has accented letters, which a plain literal would pass
// through the current locale.
const wxString kDuplicate =
    wxString::FromUTF8("Un altro file selezionato dà lo stesso nome al file convertito: non è stato convertito.");

// Makes the missing parent folders first, so a nested name such as "Foto/viaggio/mare/c.jpg" can
// be written in any order. A failed save is reported with EXPECT, since ASSERT cannot be used in a
// function that returns a value.
wxString WriteImage(const TempFolder& folder, const wxString& name, unsigned width, unsigned height,
                    FREE_IMAGE_FORMAT format = FIF_PNG)
{
    const wxString path = folder / name;
    wxFileName::Mkdir(wxFileName(path).GetPath(), 0777, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(fixtures::SaveAs(fixtures::Solid(width, height, 24, fixtures::Rgba(40, 90, 160)).get(), format, path));
    return path;
}

struct Dialog
{
    Dialog() : dialog(wxTheApp->GetTopWindow()) {}
    // The index counts the controls in creation order; 6 is the width. The cast gives null when
    // another kind of control stands there, so a control added before it breaks the callers.
    wxTextCtrl* Field(size_t index) { return dynamic_cast<wxTextCtrl*>(Controls(&dialog)[index]); }
    wxButton* Button(const wxString& label) { return FindByLabel<wxButton>(&dialog, label); }
    // SetStringSelection changes the list without sending an event, so the event a user's choice
    // would send is built here by hand. The dialog's own handler runs before Choose returns.
    void Choose(const wxString& label)
    {
        wxChoice* choice = nullptr;
        // Keeps the first drop-down list found and passes over the rest.
        for (wxWindow* control : Controls(&dialog))
            choice = choice ? choice : dynamic_cast<wxChoice*>(control);
        choice->SetStringSelection(label);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(choice->GetSelection());
        choice->ProcessWindowEvent(event);
    }

    ImageConverter dialog;
};

// Empty when the output folder has no such picture, which the batch test relies on to see that a
// file was not converted.
std::optional<PixelSize> ResultSize(const wxString& name)
{
    return ImageSizeByExtension(ProgramOutput::File("Immagini", name));
}

// Compared as whole sets, so an entry too many in an output folder fails a test just as a missing
// one does.
std::set<std::string> Names(std::initializer_list<const char*> names)
{
    return std::set<std::string>(names.begin(), names.end());
}
} // namespace

// Hidden files and folders, a link out of the folder, a subfolder that cannot
// be read and two files that would give one name: the tree's pictures come
// out mirrored, each at its own size, and one box says what happened.
TEST(Folder, ConvertsItsTreeIntoAMirrorOfItWithOneBox)
{
    TempFolder folder;
    WriteImage(folder, "Foto/a.png", 40, 30);
    WriteImage(folder, "Foto/viaggio/b.bmp", 20, 10, FIF_BMP);
    // Converted to PNG, b.bmp and this file would both become b.png. Their sizes differ, 20x10 and
    // 24x12, so the result tells which of the two was written.
    WriteImage(folder, "Foto/viaggio/b.png", 24, 12);
    WriteImage(folder, "Foto/viaggio/mare/c.jpg", 16, 16, FIF_JPEG);
    WriteImage(folder, "Foto/.nascosta.png", 8, 8);
    WriteImage(folder, "Foto/.cartella/d.png", 8, 8);
    WriteBytes(folder / "Foto/note.txt", "text");
    WriteImage(folder, "fuori/e.png", 8, 8);
    MakeLink(folder / "fuori/e.png", folder / "Foto/verso-fuori.png");
    wxString unreadable;
#ifdef __linux__
    const UnreadableFolder closed(folder / "Foto/chiusa");
    // The expected text below names this folder as unreadable, so the test stops here if it can be
    // read after all.
    ASSERT_TRUE(closed.Refused());
    unreadable = "\n\nCartelle che non si possono leggere:\n" + folder / "Foto/chiusa";
#endif
    // The four counted are a.png, b.bmp, b.png and c.jpg. One b loses its name to the other, which
    // leaves three; the hidden pictures, the link and the text file are not counted at all.
    const wxString text = expected::WithFolderSeparators("3 immagini su 4 convertite e salvate nella cartella "
                                                         "Conversioni/Immagini.\n\nNon convertiti:\nb.png: ") +
                          kDuplicate + unreadable;
    // The box and the tree must be the same at every width, so which file gets a contested name
    // cannot depend on which worker ends first.
    for (const size_t width : kPoolWidths)
    {
        SCOPED_TRACE(testing::Message() << width << " at once");
        WorkersAtOnceSetTo atOnce(width);
        ProgramOutput output;
        Dialog d;
        // Hands the folder over directly, as a list of one path, without going through the
        // chooser.
        d.dialog.SelectFiles(wxArrayString(1, folder / "Foto"));
        // The width of a.png, the first picture of the tree.
        EXPECT_EQ(d.Field(6)->GetValue(), "40");
        d.Choose("PNG");
        wxTEST_DIALOG(Click(d.Button("Converti")),
                      ExpectMessageBox("Attenzione", text, wxOK | wxHELP | wxICON_WARNING));
        // Neither the hidden names, the link nor the unreadable folder may leave a trace in the
        // mirror, not even an empty folder.
        EXPECT_EQ(FolderEntries(ProgramOutput::Folder("Immagini")), Names({"Foto"}));
        EXPECT_EQ(FolderEntries(ProgramOutput::Folder("Immagini/Foto")), Names({"a.png", "viaggio"}));
        EXPECT_EQ(FolderEntries(ProgramOutput::Folder("Immagini/Foto/viaggio")), Names({"b.png", "mare"}));
        EXPECT_EQ(FolderEntries(ProgramOutput::Folder("Immagini/Foto/viaggio/mare")), Names({"c.png"}));
        // The first in name order has the name: the BMP, at its own size.
        const std::optional<PixelSize> b = ResultSize("Foto/viaggio/b.png");
        ASSERT_TRUE(b.has_value());
        EXPECT_EQ(b->width, 20u);
        EXPECT_EQ(b->height, 10u);
    }
}

TEST(Folder, WithNothingOfTheDialogsKindEndsWithABoxSayingSo)
{
    TempFolder folder;
    wxFileName::Mkdir(folder / "Musica", 0777, wxPATH_MKDIR_FULL);
    WriteBytes(folder / "Musica/brano.wav", "");
    WriteBytes(folder / "Musica/note.txt", "text");
    ProgramOutput output;
    Dialog d;
    d.dialog.SelectFiles(wxArrayString(1, folder / "Musica"));
    // The style has no wxHELP, so a box that offered to open the output folder would fail here.
    wxTEST_DIALOG(Click(d.Button("Converti")),
                  ExpectMessageBox("Attenzione", "Nelle cartelle scelte non ci sono immagini da convertire.",
                                   wxOK | wxICON_WARNING));
}

TEST(Folder, IsPickedInAChooserOfSeveralFolders)
{
    Dialog d;
    // The look at the chooser runs inside the click, and the cancel that follows leaves the dialog
    // without a pick.
    wxTEST_DIALOG(Click(d.Button("Seleziona cartella")), CancelDialog<wxDirDialog>([](wxDirDialog* chooser) {
                      EXPECT_TRUE(chooser->HasFlag(wxDD_MULTIPLE));
                  }));
}

// A landscape and a portrait photo: at the fields the first one filled, each
// keeps its size; at a typed width the portrait, narrower, is not enlarged.
// A single file is scaled as typed, as ever.
TEST(Batch, EnlargesNoPictureUnasked)
{
    TempFolder folder;
    const wxString landscape = WriteImage(folder, "orizzontale.png", 400, 300);
    const wxString portrait = WriteImage(folder, "verticale.png", 300, 400);
    wxArrayString both;
    both.push_back(landscape);
    both.push_back(portrait);
    const wxString converted =
        expected::WithFolderSeparators("2 immagini convertite e salvate nella cartella Conversioni/Immagini.");
    // A null width leaves the fields as filled, and a size of 0x0 means no result is expected. At
    // 350 the landscape becomes 350x262 (300 * 350 / 400 = 262.5, cut down), while the portrait,
    // 300 wide, stays 300x400. Alone, the portrait grows to 350x466 (400 * 350 / 300 = 466.6).
    const struct
    {
        const char* what;
        wxArrayString files;
        const char* width;
        Outcome box;
        PixelSize wide, tall;
    } cases[] = {
        {"fields untouched", both, nullptr, {"Completato", converted, wxICON_INFORMATION}, {400, 300}, {300, 400}},
        {"a width typed",
         both,
         "350",
         {"Completato",
          converted + wxString::FromUTF8(" 1 era più piccola della larghezza scelta e ha mantenuto la sua dimensione."),
          wxICON_INFORMATION},
         {350, 262},
         {300, 400}},
        {"a single file", wxArrayString(1, portrait), "350", expected::image::kConverted, {0, 0}, {350, 466}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProgramOutput output;
        Dialog d;
        d.dialog.SelectFiles(c.files);
        d.Choose("PNG");
        // The width is typed last, because picking files and choosing a format both fill the
        // fields again.
        if (c.width)
            d.Field(6)->ChangeValue(c.width);
        wxTEST_DIALOG(Click(d.Button("Converti")), ExpectMessageBox(c.box));
        for (const auto& [name, size] : {std::pair("orizzontale.png", c.wide), std::pair("verticale.png", c.tall)})
        {
            const std::optional<PixelSize> result = ResultSize(name);
            // Checks both directions: an expected picture must exist, and in the single-file case
            // the landscape must not.
            ASSERT_EQ(result.has_value(), size.width != 0) << name;
            if (result)
            {
                EXPECT_EQ(result->width, size.width) << name;
                EXPECT_EQ(result->height, size.height) << name;
            }
        }
    }
}
