/*
 * Drives the image converter dialog through its own controls and checks its layout, its size
 * fields, its message boxes and the files it writes. A test builds an ImageDialog, sends events
 * that are handled before the call returns, answers modal dialogs through wxTEST_DIALOG, then
 * reads the fields or the output. Order matters: a pick and a change of format both refill the
 * size fields, so sizes meant for a conversion are typed after them. Source pictures live in a
 * TempFolder, and tests that press the convert button hold a ProgramOutput while they do.
 */
#include "gui/GuiTesting.h"

#include <vector>

#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "ChildProcesses.h"
#include "ExpectedOutcomes.h"
#include "ImageFixtures.h"
#include "MisbehavingFiles.h"
#include "PhotoFixtures.h"
#include "PosixOnlyFiles.h"
#include "TempFolder.h"
#include "image/ImageConverter.h"
#include "image/codec/ImageSize.h"

namespace
{
// The controls of the dialog in creation order, which is its Tab order.
struct ImageDialog
{
    // The controls exist as soon as the dialog is built, so most tests never show it; those on
    // placement, focus and text size call Show first.
    ImageDialog() : dialog(wxTheApp->GetTopWindow()) {}

    // The accessors below and the index lists in the layout tests all count by this order. Adding
    // or moving a control in the dialog means renumbering them together.
    wxWindow* Child(size_t index) { return Controls(&dialog)[index]; }
    // Null if the control at this place is not a text field; the callers use the result unchecked.
    wxTextCtrl* Width() { return dynamic_cast<wxTextCtrl*>(Child(6)); }
    wxTextCtrl* Height() { return dynamic_cast<wxTextCtrl*>(Child(8)); }
    wxButton* SelectButton() { return dynamic_cast<wxButton*>(Child(1)); }
    wxButton* FolderButton() { return dynamic_cast<wxButton*>(Child(2)); }
    wxButton* ConvertButton() { return dynamic_cast<wxButton*>(Child(9)); }
    wxChoice* Formats() { return dynamic_cast<wxChoice*>(Child(4)); }

    // Goes the user's way, through the button and the file dialog. The size has been read by the
    // time this returns, so the fields can be checked on the next line.
    void Pick(const wxString& path) { wxTEST_DIALOG(Click(SelectButton()), PickFile(path)); }

    void Choose(const wxString& label)
    {
        // Selecting by code sends no event, so the one a user's choice would send is built below
        // and handled at once.
        Formats()->SetStringSelection(label);
        wxCommandEvent event(wxEVT_CHOICE, Formats()->GetId());
        event.SetEventObject(Formats());
        event.SetInt(Formats()->GetSelection());
        Formats()->ProcessWindowEvent(event);
    }

    std::pair<wxString, wxString> Fields() { return {Width()->GetValue(), Height()->GetValue()}; }

    ImageConverter dialog;
};

// The content is PNG whatever the extension in the name, and the folder must already exist.
wxString WriteImage(const TempFolder& folder, const wxString& name, unsigned width, unsigned height)
{
    const wxString path = folder / name;
    EXPECT_TRUE(fixtures::SaveAs(fixtures::Solid(width, height, 24, fixtures::Rgba(40, 90, 160)).get(), FIF_PNG, path));
    return path;
}

using Fields = std::pair<wxString, wxString>;
} // namespace

TEST(ImageConverter, BuildsItsControlsInTabOrderWithTheirNamesAndSizes)
{
    ImageDialog d;
    EXPECT_EQ(d.dialog.GetTitle(), "Conversione e scalatura immagini");
    EXPECT_EQ(d.dialog.GetName(), "dialog");
    EXPECT_EQ(d.dialog.GetSize(), wxSize(800, 700));
    // The mask drops the bits toolkits add. What remains must be exactly these three, so a
    // resizable border or a maximize box fails.
    EXPECT_EQ(d.dialog.GetWindowStyleFlag() & kFrameStyleBits, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);

    struct Expected
    {
        const char* label;
        const char* name;
        wxSize size;
    };
    // One row for each control, in creation order. wxDefaultSize marks a size that is not checked,
    // and the empty labels of the list and the two text fields are not compared.
    const Expected expected[] = {
        {"Converti o scala immagine", "staticText", wxDefaultSize},
        {"Seleziona file", "button", wxSize(120, 50)},
        {"Seleziona cartella", "button", wxSize(120, 50)},
        {"Converti in:", "staticText", wxDefaultSize},
        {"", "choice", wxSize(150, 30)},
        {"Larghezza:", "staticText", wxDefaultSize},
        {"", "text", wxSize(150, 25)},
        {"Altezza:", "staticText", wxDefaultSize},
        {"", "text", wxSize(150, 25)},
        {"Converti", "button", wxSize(120, 50)},
        {"", "staticText", wxDefaultSize},
    };
    // Must stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(Controls(&d.dialog).size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        wxWindow* child = d.Child(i);
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(child->GetName(), expected[i].name);
        if (dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxButton*>(child))
        {
            EXPECT_EQ(child->GetLabel(), expected[i].label);
        }
        if (expected[i].size != wxDefaultSize)
        {
            EXPECT_EQ(child->GetSize().x, expected[i].size.x);
            // Only the drop-down list is let off its height, and only on Windows; its width is
            // checked everywhere.
            if (kChoiceKeepsItsHeight || !dynamic_cast<wxChoice*>(child))
            {
                EXPECT_EQ(child->GetSize().y, expected[i].size.y);
            }
        }
    }
    EXPECT_EQ(d.Child(0)->GetFont().GetPointSize(), 20);
    for (size_t label : {3, 5, 7})
        EXPECT_EQ(d.Child(label)->GetFont().GetPointSize(), 12);
    EXPECT_EQ(d.SelectButton()->GetFont(), *wxNORMAL_FONT);
}

TEST(ImageConverter, StacksTheColumnTopDownInItsVisualOrder)
{
    ImageDialog d;
    d.dialog.Show();
    // heading, select, "Converti in:", list, width label, width, height label, height, convert
    const size_t visual[] = {0, 1, 3, 4, 5, 6, 7, 8, 9};
    // Space between the bottom of the item before and the top of this one. The folder button (2)
    // and the last, empty text (10) are not in the column.
    const int gaps[] = {5, 25, 30, 5, 30, 5, 30, 5, 30};
    int bottom = 0;
    for (size_t i = 0; i < std::size(visual); ++i)
    {
        const wxRect r = d.Child(visual[i])->GetRect();
        EXPECT_EQ(r.y, bottom + gaps[i]) << "item " << i;
        // One pixel of tolerance, for the halves lost in the integer divisions.
        EXPECT_NEAR(r.x + r.width / 2, d.dialog.GetClientSize().x / 2, 1) << "item " << i;
        const int height = kChoiceKeepsItsHeight || visual[i] != 4 ? r.height : 30;
        // The heading has 5 pixels of its own below it, so the select button starts 5 + 25 = 30
        // pixels under it. On Windows the list counts as the 30 pixels the layout reserved, not as
        // the height drawn; otherwise every item after it would seem misplaced.
        bottom = r.y + height + (i == 0 ? 5 : 0);
    } // "Seleziona cartella" stands beside "Seleziona file", which stays centred.
    const wxRect select = d.SelectButton()->GetRect();
    const wxRect folder = d.FolderButton()->GetRect();
    EXPECT_EQ(folder.y, select.y);
    EXPECT_EQ(folder.x, select.x + select.width + 10);
}

TEST(ImageConverter, StartsEmptyWithPngSelectedAndFocusOnSelect)
{
    ImageDialog d;
    d.dialog.Show();
    // Lets pending events be handled, so that the focus has settled before it is read.
    wxTheApp->Yield(true);
    EXPECT_EQ(d.Fields(), Fields("", ""));
    EXPECT_EQ(d.Formats()->GetStringSelection(), "PNG");
    wxArrayString labels = d.Formats()->GetStrings();
    EXPECT_EQ(wxJoin(labels, ','), "PNG,JPG,JPEG,WEBP,ICO,BMP,XPM,TIF,TIFF,TGA");
    EXPECT_EQ(wxWindow::FindFocus(), d.SelectButton());

    d.Choose("ICO"); // no file yet: nothing to fill in
    EXPECT_EQ(d.Fields(), Fields("", ""));
}

TEST(ImageConverter, ShowsEveryTextWhole)
{
    ImageDialog d;
    d.dialog.Show();
    wxTheApp->Yield(true);
    for (size_t label : {0, 3, 5, 7})
    {
        wxWindow* text = d.Child(label);
        // Each label is measured in its own font; a control smaller than its text would cut it
        // off.
        EXPECT_GE(text->GetSize().x, text->GetTextExtent(text->GetLabel()).x) << text->GetLabel();
        EXPECT_GE(text->GetSize().y, text->GetTextExtent(text->GetLabel()).y) << text->GetLabel();
    }
}

TEST(ImageConverter, FillsTheSizeFieldsFromThePickedImageWithTheIconCap)
{
    TempFolder folder;
    struct Case
    {
        unsigned width, height;
        const char* label;
        Fields expected;
    };
    // Only ICO is capped, and a long side alone does not trigger it: 300x200 (60000 pixels) and
    // 1000x10 stay as they are. 257x256 (65792 pixels, over the 65536 of 256x256) and 1024x512 put
    // 256 in both fields.
    const Case cases[] = {
        {300, 200, "PNG", {"300", "200"}},   {300, 200, "ICO", {"300", "200"}}, {256, 256, "ICO", {"256", "256"}},
        {257, 256, "ICO", {"256", "256"}},   {1000, 10, "ICO", {"1000", "10"}}, {1024, 512, "ICO", {"256", "256"}},
        {1024, 512, "JPG", {"1024", "512"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString::Format("%ux%u %s", c.width, c.height, c.label).utf8_string());
        ImageDialog d;
        // The format is chosen before the pick, so the pick itself has to apply the cap.
        d.Choose(c.label);
        d.Pick(WriteImage(folder, wxString::Format("img%ux%u.png", c.width, c.height), c.width, c.height));
        EXPECT_EQ(d.Fields(), c.expected);
    }
}

TEST(ImageConverter, FillsTheSizeFieldsWithThePhotoTurnedUpright)
{
    // Stored lying on its side, as phones store portraits; shown upright.
    TempFolder folder;
    const FreeImageBitmap stored = fixtures::RedCorner(400, 300);
    struct Case
    {
        const char* name;
        int orientation;
        const char* label;
        Fields expected;
    };
    // Orientations 6 and 8 are quarter turns and swap the stored 400x300 to 300x400; 3 is a half
    // turn and keeps it. The ICO case shows the cap applied on top: 300x400 is 120000 pixels, so
    // both fields get 256.
    const Case cases[] = {
        {"portrait.jpg", 6, "PNG", {"300", "400"}},
        {"upside-down.jpg", 3, "PNG", {"400", "300"}},
        {"portrait8.jpg", 8, "ICO", {"256", "256"}},
        {"portrait.tif", 6, "JPG", {"300", "400"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxString path = folder / c.name;
        if (wxString(c.name).EndsWith(".tif"))
            fixtures::WriteOrientedTiff(stored.get(), c.orientation, path);
        else
            fixtures::WriteOrientedJpeg(stored.get(), c.orientation, path);
        ImageDialog d;
        d.Choose(c.label);
        d.Pick(path);
        EXPECT_EQ(d.Fields(), c.expected);
    }
}

TEST(ImageConverter, RefillsTheFieldsOnEveryChangeOfFormat)
{
    TempFolder folder;
    ImageDialog d;
    d.Choose("ICO");
    d.Pick(WriteImage(folder, wxString::FromUTF8("più foto 1024.png"), 1024, 512));
    EXPECT_EQ(d.Fields(), Fields("256", "256"));
    d.Width()->ChangeValue("77");
    d.Choose("PNG");
    // The typed 77 is gone and the size is the picture's own, not the 256x256 shown before: each
    // refill starts from the file, not from the fields.
    EXPECT_EQ(d.Fields(), Fields("1024", "512"));
}

// A file in a folder whose name is not valid text (GTK shows "(invalid
// encoding)"): refused with its own message at once, the fields and the
// earlier pick kept, instead of a pick that silently vanishes.
TEST(ImageConverter, RefusesAtOnceAFileItCannotName)
{
    TempFolder folder;
    ProgramOutput output;
    const std::optional<std::string> unnamable = MakeUnnamableFolder(folder.Path());
    if (!unnamable)
        GTEST_SKIP() << "every file name is text on this system";
    const std::string& bytes = *unnamable;
    // Saved through FreeImage with the raw bytes, because a wxString cannot carry this path.
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, fixtures::Solid(30, 20, 24, fixtures::Rgba(1, 2, 3)).get(),
                               (bytes + "/foto8.png").c_str(), 0));
    ImageDialog d;
    d.Pick(WriteImage(folder, "a.png", 300, 200));
    // One click brings up both: the file dialog is answered first, then the refusal it leads to.
    wxTEST_DIALOG(Click(d.SelectButton()), PickUnnamableFile(bytes + "/foto8.png"),
                  ExpectMessageBox(expected::kUnusablePick));
    EXPECT_EQ(d.Fields(), Fields("300", "200"));
    // Converting still works, and on a.png, which shows that the earlier path was kept and not
    // only its numbers.
    wxTEST_DIALOG(Click(d.ConvertButton()), ExpectMessageBox(expected::image::kConverted));
}

// The size is read in the worker: a file the image library loops on and a
// FIFO that would block its open leave the fields as they were, the worker
// is ended after the limit, and the dialog goes on as usual.
TEST(ImageConverter, APickTheLibraryWouldHangOnLeavesTheFieldsAndTheDialogWorking)
{
    TempFolder folder;
    ImageDialog d;
    d.Pick(WriteImage(folder, "a.png", 300, 200));
    WriteBytes(folder / "loop.xbm", MakeHangingXbm());
    std::vector<const char*> names = {"loop.xbm"};
    // The FIFO joins the list only where the system can make one.
    if (MakeFifo(folder / "tubo.png"))
        names.push_back("tubo.png");
    for (const char* name : names)
    {
        d.Pick(folder / name);
        EXPECT_EQ(d.Fields(), Fields("300", "200")) << name;
        // A change of format refills the fields too, so it must also come back from such a file
        // without touching them.
        d.Choose("JPG");
        EXPECT_EQ(d.Fields(), Fields("300", "200")) << name;
    }
    EXPECT_LE(ChildProcesses().size(), 1u); // at most the idle worker waiting for the next request
    d.Pick(WriteImage(folder, "b.png", 40, 30));
    EXPECT_EQ(d.Fields(), Fields("40", "30"));
}

TEST(ImageConverter, KeepsPathAndFieldsWhenAPickIsCancelledOrUnreadable)
{
    TempFolder folder;
    ImageDialog d;
    d.Pick(WriteImage(folder, "a.png", 300, 200));
    wxTEST_DIALOG(Click(d.SelectButton()), CancelDialog<wxFileDialog>());
    EXPECT_EQ(d.Fields(), Fields("300", "200"));

    // The path is still the first image: a change of format reads it again.
    d.Width()->ChangeValue("1");
    // The 1 typed above makes the refill visible: without it, 300 would stand there even if the
    // path had been lost.
    d.Choose("JPG");
    EXPECT_EQ(d.Fields(), Fields("300", "200"));

    // A PNG behind an extension no format claims is not read by its name.
    const wxString png = WriteImage(folder, "b.png", 40, 30);
    // Renamed only after it is written, so the content is a good PNG and the extension alone is
    // what stops the reading.
    wxRenameFile(png, folder / "b.qqq");
    d.Pick(folder / "b.qqq");
    EXPECT_EQ(d.Fields(), Fields("300", "200"));
}

TEST(ImageConverter, FieldsTakeOnlyNumericCharacters)
{
    ImageDialog d;
    auto* validator = dynamic_cast<wxTextValidator*>(d.Width()->GetValidator());
    ASSERT_NE(validator, nullptr);
    // IsValid returns an error message, so an empty string means accepted. The signs and the e
    // pass one by one: the check is on characters, not on whether the text is a number.
    for (const wxUniChar c : wxString("0123456789+-.,eE"))
        EXPECT_TRUE(validator->IsValid(wxString(c)).empty()) << char(c);
    for (const wxUniChar c : wxString("aZx /"))
    {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_uniChar = c;
        key.m_keyCode = c;
        key.SetEventObject(d.Width());
        // A validator skips the event to let a key through to the field; a key left unskipped has
        // been swallowed.
        validator->OnChar(key);
        EXPECT_FALSE(key.GetSkipped()) << "accepted " << char(c);
    }
    EXPECT_TRUE(validator->IsValid("1.5e3").empty());
    EXPECT_FALSE(validator->IsValid("12px").empty());
}

TEST(ImageConverter, FileDialogOffersTheImageTypesInAnyCase)
{
    ImageDialog d;
    const auto inspect = [](wxFileDialog* dialog) {
        EXPECT_EQ(dialog->GetMessage(), "Seleziona Immagine");
        EXPECT_EQ(dialog->GetWindowStyleFlag() & (wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE),
                  wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
        EXPECT_EQ(FilterName(dialog),
                  "Tutti i formati letti "
                  "(*.png;*.jpg;*.jpeg;*.webp;*.ico;*.bmp;*.xpm;*.tif;*.tiff;*.tga;*.heic;*.heif;*.avif;*.jxl;"
                  "*.dng;*.cr2;*.cr3;*.nef;*.arw;*.raf;*.orf;*.rw2;*.gif)");
        // Upper and mixed case must match although the filter's name lists the patterns in lower
        // case, since cameras often write names such as IMG_0001.JPG.
        for (const char* name :
             {"IMG_0001.JPG",  "foto.jpeg", "Scan.TiFf", "a.webp", "b.Tga",        "c.ICO",        "d.xpm",
              "IMG_0002.HEIC", "e.heif",    "f.Avif",    "g.JXL",  "IMG_0003.CR2", "IMG_0004.cr3", "DSC_0005.NEF",
              "DSC06.ARW",     "DSCF7.RAF", "P8.ORF",    "P9.rw2", "h.dng",        "g.GIF"})
            EXPECT_TRUE(FilterAccepts(dialog, name)) << name;
        // The last name has no dot, so matching on the ending letters alone would wrongly accept
        // it.
        for (const char* name : {"note.txt", "brano.mp3", "jpg"})
            EXPECT_FALSE(FilterAccepts(dialog, name)) << name;
    };
    wxTEST_DIALOG(Click(d.SelectButton()), CancelDialog<wxFileDialog>(inspect));
}

TEST(ImageConverter, ConvertWithoutAFileShowsOnlyTheWarning)
{
    ProgramOutput output;
    ImageDialog d;
    // Valid sizes, so that the missing file is the only thing left to complain about.
    d.Width()->ChangeValue("100");
    d.Height()->ChangeValue("100");
    wxTEST_DIALOG(Click(d.ConvertButton()), ExpectMessageBox(expected::image::kNoFile));
    EXPECT_FALSE(wxFileName::DirExists(ProgramOutput::Folder("Immagini")));
}

TEST(ImageConverter, ConvertShowsExactlyOneMessageForEachOutcome)
{
    TempFolder folder;
    ProgramOutput output;
    const wxString photo = WriteImage(folder, wxString::FromUTF8("città e mare.png"), 300, 200);
    WriteBytes(folder / "note.png", "not an image");

    struct Case
    {
        wxString source;
        const char* label;
        const char* width;
        const char* height;
        Outcome expected;
    };
    // One case for each outcome. In the first the typed height of 1 has no effect: the width
    // decides, and the result checked at the end is 150x100 (200 * 150 / 300).
    const Case cases[] = {
        {photo, "JPG", "150", "1", expected::image::kConverted},
        {photo, "PNG", "0", "200", expected::image::kSizeBelowOne},
        {photo, "ICO", "257", "256", expected::image::kIconTooLarge},
        {folder / "note.png", "PNG", "10", "10", expected::image::kUnreadableSource},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected.text.utf8_string());
        ImageDialog d;
        d.Pick(c.source);
        d.Choose(c.label);
        // Typed after the format, whose choice would overwrite them.
        d.Width()->ChangeValue(c.width);
        d.Height()->ChangeValue(c.height);
        wxTEST_DIALOG(Click(d.ConvertButton()), ExpectMessageBox(c.expected));
        // The dialog keeps its inputs for another try.
        EXPECT_EQ(d.Fields(), Fields(c.width, c.height));
        EXPECT_EQ(d.Formats()->GetStringSelection(), c.label);
    }

    const wxString converted = ProgramOutput::Folder("Immagini") + "/" + wxString::FromUTF8("città e mare.jpg");
    const std::optional<PixelSize> size = ImageSizeByExtension(converted);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 150u);
    EXPECT_EQ(size->height, 100u);
}

TEST(ImageConverter, RefusesToWriteOverTheSourceItself)
{
    ProgramOutput output;
    TempFolder folder;
    // The source sits in the output folder under the very name its conversion would get, since the
    // dialog starts with PNG selected.
    const wxString source = ProgramOutput::Folder("Immagini") + "/vista.png";
    wxFileName::Mkdir(ProgramOutput::Folder("Immagini"), 0777, wxPATH_MKDIR_FULL);
    wxCopyFile(WriteImage(folder, "vista.png", 64, 48), source);
    const std::string before = FileBytes(source);

    ImageDialog d;
    d.Pick(source);
    wxTEST_DIALOG(Click(d.ConvertButton()), ExpectMessageBox(expected::image::kSourceIsTarget));
    // Byte for byte, so even a rewrite that gave the same picture would be noticed if its encoding
    // differed.
    EXPECT_EQ(FileBytes(source), before);
}

TEST(ImageConverter, SurvivesADecoderCrashAndConvertsTheNextImage)
{
    TempFolder folder;
    ProgramOutput output;
    WriteBytes(folder / "rotto.cut", MakeCrashingCut());
    const wxString photo = WriteImage(folder, "rotto.png", 64, 32);

    ImageDialog d;
    d.Pick(folder / "rotto.cut");
    // Valid sizes, so the box must be about the source and not about the numbers.
    d.Width()->ChangeValue("100");
    d.Height()->ChangeValue("100");
    wxTEST_DIALOG(Click(d.ConvertButton()), ExpectMessageBox(expected::image::kUnreadableSource));
    // PNG is still selected, so this is the name a result of the broken file would have had.
    EXPECT_FALSE(wxFileName::FileExists(ProgramOutput::Folder("Immagini") + "/rotto.png"));

    d.Pick(photo);
    d.Choose("BMP");
    wxTEST_DIALOG(Click(d.ConvertButton()), ExpectMessageBox(expected::image::kConverted));
    // Only the second conversion asked for BMP, so this file proves that the dialog recovered.
    EXPECT_TRUE(wxFileName::FileExists(ProgramOutput::Folder("Immagini") + "/rotto.bmp"));
}
