// Conversions through the dialogs as they run: the progress window and its
// ways to cancel, several files at once with their one summary box, files
// dropped on the windows, and the way to the results.

#include "gui/GuiTesting.h"

#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <tuple>

#include <wx/choice.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/dnd.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "AudioFixtures.h"
#include "ExpectedOutcomes.h"
#include "Fixtures.h"
#include "ImageFixtures.h"
#include "TempFolder.h"
#include "TiffFixtures.h"
#include "audio/AudioConverter.h"
#include "ChildProcesses.h"
#include "common/NativePath.h"
#include "common/Sanitizer.h"
#include "common/WorkerJob.h"
#include "common/WorkerProcess.h"
#include "common/gui/ConversionPool.h"
#include "image/ImageJob.h"
#include "common/gui/FolderOpener.h"
#include "image/ImageConverter.h"
#include "image/codec/ImageSize.h"

using namespace std::chrono_literals;

namespace
{
const wxString kCancelled = wxString::FromUTF8("Conversione annullata: nessun file è stato salvato.");
const wxString kUnreadable = expected::image::kUnreadableSource.text;
const wxString kDuplicate =
    wxString::FromUTF8("Un altro file selezionato dà lo stesso nome al file convertito: non è stato convertito.");

// The dialogs' controls by creation order, as their own tests name them.
wxButton* ButtonAt(wxDialog& dialog, size_t index)
{
    return dynamic_cast<wxButton*>(Controls(&dialog)[index]);
}

wxString SelectionLine(wxDialog& dialog)
{
    return Controls(&dialog).back()->GetLabel();
}

wxButton* AudioConvert(AudioConverter& dialog)
{
    return ButtonAt(dialog, 5);
}
wxButton* ImageConvert(ImageConverter& dialog)
{
    return ButtonAt(dialog, 9);
}
wxTextCtrl* ImageField(ImageConverter& dialog, size_t index)
{
    return dynamic_cast<wxTextCtrl*>(Controls(&dialog)[index]);
}

void ChooseFormat(wxDialog& dialog, size_t index, const wxString& label)
{
    auto* choice = dynamic_cast<wxChoice*>(Controls(&dialog)[index]);
    choice->SetStringSelection(label);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(choice->GetSelection());
    choice->ProcessWindowEvent(event);
}

wxString WriteTone(const TempFolder& folder, const wxString& name, sf_count_t frames)
{
    const wxString path = folder / name;
    WriteSound(path, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, frames});
    return path;
}

// Ten minutes of sound: seconds to encode, far longer than the progress
// window's delay. Three are still far longer than any cancel takes.
constexpr sf_count_t kLong = 44100 * 600;
constexpr sf_count_t kLongEnoughToCancel = 44100 * 180;

wxString WriteImage(const TempFolder& folder, const wxString& name, unsigned width, unsigned height)
{
    const wxString path = folder / name;
    fixtures::SaveAs(fixtures::Solid(width, height, 24, fixtures::Rgba(40, 90, 160)).get(), FIF_PNG, path);
    return path;
}

wxArrayString Paths(std::initializer_list<wxString> paths)
{
    wxArrayString result;
    for (const wxString& path : paths)
        result.push_back(path);
    return result;
}

// Every file in a folder, by name, with its bytes.
std::map<wxString, std::string> FolderContent(const wxString& folder)
{
    std::map<wxString, std::string> content;
    wxArrayString files;
    if (wxDir::Exists(folder))
        wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    for (const wxString& file : files)
        content[wxFileName(file).GetFullName()] = FileBytes(file);
    return content;
}

void PressEscape(wxWindow* window)
{
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(window);
    window->ProcessWindowEvent(key);
}

template <class T>
T* FindFirst(wxWindow* parent)
{
    for (wxWindow* child : parent->GetChildren())
        if (auto* match = dynamic_cast<T*>(child))
            return match;
    return nullptr;
}

wxButton* CancelButton(ProgressWindow* window)
{
    return FindByLabel<wxButton>(window, "Annulla");
}

// Puts a recorder in place of the desktop's file manager while it lives.
class OpenedFolders
{
public:
    OpenedFolders() : m_saved(FolderOpenerInUse())
    {
        FolderOpenerInUse() = [this](const wxString& folder, const wxArrayString& files) {
            m_opened.push_back(folder);
            m_selected.push_back(files);
        };
    }
    ~OpenedFolders() { FolderOpenerInUse() = m_saved; }
    const wxArrayString& Opened() const { return m_opened; }
    const std::vector<wxArrayString>& Selected() const { return m_selected; }

private:
    FolderOpener m_saved;
    wxArrayString m_opened;
    std::vector<wxArrayString> m_selected;
};
} // namespace

TEST(Progress, ComesUpOnlyWhenAConversionTakesLongerThanHalfASecond)
{
    TempFolder folder;
    ProgramOutput output;
    AudioConverter dialog(wxTheApp->GetTopWindow());

    // A conversion that ends before the delay shows no progress window: only
    // its box comes up. (A generous delay here, since a loaded machine, or
    // Wine, may take half a second for even the shortest sound.)
    {
        ProgressWindowAfter generousDelay(5s);
        dialog.SelectFiles(Paths({WriteTone(folder, "breve.wav", 800)}));
        wxTEST_DIALOG(Click(AudioConvert(dialog)), ExpectMessageBox(expected::audio::kConverted));
    }

    // A long one brings it up over the dialog after the real delay, naming
    // the file.
    ProgressWindowAfter realDelay(500ms);
    dialog.SelectFiles(Paths({WriteTone(folder, "lungo.wav", kLong)}));
    const auto look = [&](ProgressWindow* window) {
        EXPECT_EQ(window->GetParent(), &dialog);
        EXPECT_EQ(window->GetTitle(), "Conversione in corso");
        EXPECT_NE(FindByLabel<wxStaticText>(window, "lungo.wav"), nullptr);
        EXPECT_NE(FindByLabel<wxStaticText>(window, "Tempo trascorso: 0:00"), nullptr);
        ASSERT_NE(CancelButton(window), nullptr);
        // The bar follows the frames the worker has encoded, past the share
        // of opening the file.
        wxGauge* bar = FindFirst<wxGauge>(window);
        ASSERT_NE(bar, nullptr);
        TurnEventLoopUntil([bar] { return bar->GetValue() > bar->GetRange() / 10; });
        EXPECT_LT(bar->GetValue(), bar->GetRange());
        Click(CancelButton(window));
    };
    wxTEST_DIALOG(Click(AudioConvert(dialog)), ExpectProgress(look),
                  ExpectMessageBox("Annullato", kCancelled, wxOK | wxICON_INFORMATION));
}

TEST(Progress, LetsAConversionFinishAndReportsItAsUsual)
{
    ProgressWindowAfter atOnce(0ms);
    TempFolder folder;
    ProgramOutput output;
    ImageConverter dialog(wxTheApp->GetTopWindow());
    dialog.SelectFiles(Paths({WriteImage(folder, "foto.png", 64, 32)}));
    wxTEST_DIALOG(Click(ImageConvert(dialog)), ExpectProgress(), ExpectMessageBox(expected::image::kConverted));
    EXPECT_TRUE(wxFileName::FileExists(ProgramOutput::File("Immagini", "foto.png")));
}

// Every way to stop ends the worker at once: the source stays, nothing is
// left in the output folder, and one box says so.
TEST(Progress, EveryWayToCancelLeavesTheFolderAsItWas)
{
    ProgressWindowAfter atOnce(0ms);
    TempFolder folder;
    ProgramOutput output;
    const wxString source = WriteTone(folder, "lungo.wav", kLongEnoughToCancel);
    const std::string sourceBytes = FileBytes(source);

    struct Way
    {
        const char* name;
        std::function<void(ProgressWindow*)> cancel;
    };
    const Way ways[] = {
        {"Annulla", [](ProgressWindow* window) { Click(CancelButton(window)); }},
        {"Escape", [](ProgressWindow* window) { PressEscape(window); }},
        {"closing the progress window", [](ProgressWindow* window) { window->Close(); }},
    };
    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.name);
        AudioConverter dialog(wxTheApp->GetTopWindow());
        dialog.SelectFiles(Paths({source}));
        wxTEST_DIALOG(Click(AudioConvert(dialog)), ExpectProgress(way.cancel),
                      ExpectMessageBox("Annullato", kCancelled, wxOK | wxICON_INFORMATION));
        EXPECT_TRUE(FolderContent(ProgramOutput::Folder("Audio")).empty());
        EXPECT_EQ(FileBytes(source), sourceBytes);
    }
}

// Closed as the user closes it, through the window manager's close button.
// (The dialog under the progress window cannot be closed meanwhile: a window
// manager closes no window that a modal window disables.) Runs where a window
// manager answers wmctrl, as under tests/gui/WithWindowManager.sh.
TEST(Progress, TheWindowManagersCloseCancels)
{
    // A synchronous wxExecute otherwise disables every window while it runs,
    // and a window manager's close arriving meanwhile would be ignored.
    constexpr int kQuietly = wxEXEC_SYNC | wxEXEC_NOEVENTS | wxEXEC_HIDE_CONSOLE;
    {
        wxLogNull noWmctrlIsNoError; // as on Windows
        if (wxExecute("wmctrl -m", kQuietly) != 0)
            GTEST_SKIP() << "no window manager on this display";
    }
    ProgressWindowAfter atOnce(0ms);
    TempFolder folder;
    ProgramOutput output;
    // The window manager takes a moment to manage a new window: a longer sound.
    const wxString source = WriteTone(folder, "lungo.wav", 4 * kLongEnoughToCancel);
    const auto closeAsTheUserDoes = [](ProgressWindow* window) {
        // Under the test hook the window is not shown modally: show it, so
        // that the window manager has it to close.
        window->Show();
        ASSERT_TRUE(TurnEventLoopUntil([] {
            wxArrayString managed;
            wxExecute("wmctrl -l", managed, kQuietly);
            return wxJoin(managed, '\n').Contains("Conversione in corso");
        })) << "the window manager never took the progress window";
        EXPECT_EQ(wxExecute("wmctrl -c \"Conversione in corso\"", kQuietly), 0);
    };
    AudioConverter dialog(wxTheApp->GetTopWindow());
    dialog.SelectFiles(Paths({source}));
    wxTEST_DIALOG(Click(AudioConvert(dialog)), ExpectProgress(closeAsTheUserDoes),
                  ExpectMessageBox("Annullato", kCancelled, wxOK | wxICON_INFORMATION));
    EXPECT_TRUE(FolderContent(ProgramOutput::Folder("Audio")).empty());
}

// The result is written under another name until it is complete, so a
// cancelled conversion leaves an earlier result of the same name untouched.
TEST(Progress, CancellingKeepsAnEarlierResultAsItWas)
{
    ProgressWindowAfter atOnce(0ms);
    TempFolder folder;
    ProgramOutput output;
    const wxString source = WriteTone(folder, "lungo.wav", kLongEnoughToCancel);
    ASSERT_TRUE(wxFileName::Mkdir(ProgramOutput::Folder("Audio"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const std::map<wxString, std::string> earlier{{"lungo.mp3", "il risultato di ieri"}};
    WriteBytes(ProgramOutput::Folder("Audio") + "/lungo.mp3", earlier.begin()->second);

    AudioConverter dialog(wxTheApp->GetTopWindow());
    dialog.SelectFiles(Paths({source}));
    wxTEST_DIALOG(Click(AudioConvert(dialog)),
                  ExpectProgress([](ProgressWindow* window) { Click(CancelButton(window)); }),
                  ExpectMessageBox("Annullato", kCancelled, wxOK | wxICON_INFORMATION));
    EXPECT_EQ(FolderContent(ProgramOutput::Folder("Audio")), earlier);
}

TEST(Progress, CancelStopsABatchAndKeepsTheFilesAlreadyConverted)
{
    ProgressWindowAfter atOnce(0ms);
    TempFolder folder;
    const wxArrayString files = Paths({WriteTone(folder, "uno.wav", 800), WriteTone(folder, "due.wav", 800),
                                       WriteTone(folder, "tre.wav", kLong), WriteTone(folder, "quattro.wav", kLong)});
    // The window counts files finished, not files started: at one at a time
    // the long ones have not begun, at sixteen they run beside the short ones.
    const auto cancelAtTheThird = [](ProgressWindow* window) {
        TurnEventLoopUntil([window] { return FindByLabel<wxStaticText>(window, "2 di 4 completati") != nullptr; });
        Click(CancelButton(window));
    };
    for (const size_t width : kPoolWidths)
    {
        SCOPED_TRACE(testing::Message() << width << " at once");
        WorkersAtOnceSetTo atOnceEach(width);
        ProgramOutput output;
        AudioConverter dialog(wxTheApp->GetTopWindow());
        dialog.SelectFiles(files);
        wxTEST_DIALOG(Click(AudioConvert(dialog)), ExpectProgress(cancelAtTheThird),
                      ExpectMessageBox("Annullato",
                                       expected::WithFolderSeparators(
                                           "Conversione annullata. 2 file audio su 4 convertiti e salvati nella "
                                           "cartella Conversioni/Audio. Gli altri file non sono stati salvati."),
                                       kResultsBox));
        const auto content = FolderContent(ProgramOutput::Folder("Audio"));
        EXPECT_EQ(content.size(), 2u);
        EXPECT_EQ(SoundInfo(ProgramOutput::File("Audio", "uno.mp3")).channels, 1);
        EXPECT_EQ(SoundInfo(ProgramOutput::File("Audio", "due.mp3")).channels, 1);
    }
}

// One box for the whole batch, whatever its files did.
TEST(Batch, EndsWithOneSummaryBox)
{
    TempFolder folder;
    wxFileName::Mkdir(folder / "altra", 0777, wxPATH_MKDIR_FULL);
    const wxString wide = WriteImage(folder, "larga.png", 400, 100);
    // Wider than the width typed, so that it is scaled down like the others.
    const wxString tall = WriteImage(folder, "alta.png", 250, 1000);
    const wxString same = WriteImage(folder, "altra/larga.png", 300, 300);
    WriteBytes(folder / "note.png", "not an image");
    wxArrayString manyBad;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png", "g.png"})
    {
        WriteBytes(folder / name, "not an image");
        manyBad.push_back(folder / name);
    }

    struct Case
    {
        const char* what;
        wxArrayString files;
        const char* caption;
        wxString text;
        long style;
        // Output file and the size it must have; 0 x 0: must not exist.
        std::vector<std::tuple<const char*, unsigned, unsigned>> outputs;
    };
    const Case cases[] = {
        {"all converted",
         Paths({wide, tall}),
         "Completato",
         expected::WithFolderSeparators("2 immagini convertite e salvate nella cartella Conversioni/Immagini."),
         kResultsBox,
         {{"larga.jpg", 200, 50}, {"alta.jpg", 200, 800}}},
        {"one fails",
         Paths({wide, folder / "note.png", tall}),
         "Attenzione",
         expected::WithFolderSeparators("2 immagini su 3 convertite e salvate nella cartella "
                                        "Conversioni/Immagini.\n\nNon convertiti:\nnote.png: ") +
             kUnreadable,
         wxOK | wxHELP | wxICON_WARNING,
         {{"larga.jpg", 200, 50}, {"alta.jpg", 200, 800}, {"note.jpg", 0, 0}}},
        {"all fail, the list cut",
         manyBad,
         "Errore",
         "Nessun file convertito.\n\nNon convertiti:\na.png: " + kUnreadable + "\nb.png: " + kUnreadable +
             "\nc.png: " + kUnreadable + "\nd.png: " + kUnreadable + "\ne.png: " + kUnreadable + "\ne altri 2",
         wxOK | wxICON_ERROR,
         {{"a.jpg", 0, 0}, {"g.jpg", 0, 0}}},
        {"the same output name twice: the first file has it",
         Paths({wide, same, tall}),
         "Attenzione",
         expected::WithFolderSeparators("2 immagini su 3 convertite e salvate nella cartella "
                                        "Conversioni/Immagini.\n\nNon convertiti:\nlarga.png: ") +
             kDuplicate,
         wxOK | wxHELP | wxICON_WARNING,
         {{"larga.jpg", 200, 50}, {"alta.jpg", 200, 800}}},
    };
    for (const size_t poolWidth : kPoolWidths)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.what << ", " << poolWidth << " at once");
            WorkersAtOnceSetTo atOnce(poolWidth);
            ProgramOutput output;
            ImageConverter dialog(wxTheApp->GetTopWindow());
            dialog.SelectFiles(c.files);
            ChooseFormat(dialog, 4, "JPG");
            ImageField(dialog, 6)->ChangeValue("200");
            ImageField(dialog, 8)->ChangeValue("1");
            wxTEST_DIALOG(Click(ImageConvert(dialog)), ExpectMessageBox(c.caption, c.text, c.style));
            for (const auto& [name, width, height] : c.outputs)
            {
                const std::optional<PixelSize> size = ImageSizeByExtension(ProgramOutput::File("Immagini", name));
                EXPECT_EQ(size.has_value(), width != 0) << name;
                if (size && width != 0)
                {
                    EXPECT_EQ(size->width, width) << name;
                    EXPECT_EQ(size->height, height) << name;
                }
            }
        }
}

// The first batch after installing, or after the results were deleted: every
// conversion makes the missing folders from its own thread at the same time.
TEST(Batch, TheFirstIntoMissingFoldersConvertsEveryFile)
{
    TempFolder folder;
    constexpr size_t kFiles = 16;
    wxArrayString images;
    wxArrayString sounds;
    for (size_t i = 0; i < kFiles; ++i)
    {
        images.push_back(WriteImage(folder, wxString::Format("foto%zu.png", i), 16, 8));
        sounds.push_back(WriteTone(folder, wxString::Format("nota%zu.wav", i), 800));
    }
    const wxString imagesDone = expected::WithFolderSeparators(
        wxString::Format("%zu immagini convertite e salvate nella cartella Conversioni/Immagini.", kFiles));
    const wxString soundsDone = expected::WithFolderSeparators(
        wxString::Format("%zu file audio convertiti e salvati nella cartella Conversioni/Audio.", kFiles));
    for (const size_t width : kPoolWidths)
    {
        SCOPED_TRACE(testing::Message() << width << " at once");
        WorkersAtOnceSetTo atOnce(width);
        {
            ProgramOutput output;
            ImageConverter dialog(wxTheApp->GetTopWindow());
            dialog.SelectFiles(images);
            wxTEST_DIALOG(Click(ImageConvert(dialog)), ExpectMessageBox("Completato", imagesDone, kResultsBox));
            EXPECT_EQ(FolderContent(ProgramOutput::Folder("Immagini")).size(), kFiles);
        }
        {
            ProgramOutput output;
            AudioConverter dialog(wxTheApp->GetTopWindow());
            dialog.SelectFiles(sounds);
            wxTEST_DIALOG(Click(AudioConvert(dialog)), ExpectMessageBox("Completato", soundsDone, kResultsBox));
            EXPECT_EQ(FolderContent(ProgramOutput::Folder("Audio")).size(), kFiles);
        }
    }
}

// With several files the fields show the first picture that can be read,
// and the height, which no result of a batch follows, cannot fail it.
TEST(Batch, SizeFieldsComeFromTheFirstReadablePicture)
{
    TempFolder folder;
    ProgramOutput output;
    WriteBytes(folder / "rotta.png", "not an image");
    const wxString wide = WriteImage(folder, "larga.png", 400, 100);
    const wxString tall = WriteImage(folder, "alta.png", 100, 400);
    ImageConverter dialog(wxTheApp->GetTopWindow());
    dialog.SelectFiles(Paths({folder / "rotta.png", wide, tall}));
    ChooseFormat(dialog, 4, "PNG");
    EXPECT_EQ(ImageField(dialog, 6)->GetValue(), "400");
    EXPECT_EQ(ImageField(dialog, 8)->GetValue(), "100");

    ImageField(dialog, 6)->ChangeValue("40");
    ImageField(dialog, 8)->ChangeValue("");
    wxTEST_DIALOG(Click(ImageConvert(dialog)),
                  ExpectMessageBox("Attenzione",
                                   expected::WithFolderSeparators(
                                       "2 immagini su 3 convertite e salvate nella cartella Conversioni/Immagini."
                                       "\n\nNon convertiti:\nrotta.png: ") +
                                       expected::image::kUnreadableSource.text,
                                   wxOK | wxHELP | wxICON_WARNING));
    const std::optional<PixelSize> high = ImageSizeByExtension(ProgramOutput::File("Immagini", "alta.png"));
    ASSERT_TRUE(high.has_value());
    EXPECT_EQ(high->width, 40u);
    EXPECT_EQ(high->height, 160u);
}

TEST(Batch, AudioSummaryNamesItsOwnFolder)
{
    TempFolder folder;
    ProgramOutput output;
    AudioConverter dialog(wxTheApp->GetTopWindow());
    dialog.SelectFiles(Paths({WriteTone(folder, "uno.wav", 800), WriteTone(folder, "due.wav", 800)}));
    EXPECT_EQ(SelectionLine(dialog), "2 file selezionati");
    ChooseFormat(dialog, 4, "OGG");
    wxTEST_DIALOG(Click(AudioConvert(dialog)),
                  ExpectMessageBox("Completato",
                                   expected::WithFolderSeparators(
                                       "2 file audio convertiti e salvati nella cartella Conversioni/Audio."),
                                   kResultsBox));
    EXPECT_EQ(FolderContent(ProgramOutput::Folder("Audio")).size(), 2u);
}

TEST(Drop, OnADialogSelectsTheFilesAsThePickerWould)
{
    TempFolder folder;
    ProgramOutput output;
    ImageConverter dialog(wxTheApp->GetTopWindow());
    auto* target = dynamic_cast<wxFileDropTarget*>(dialog.GetDropTarget());
    ASSERT_NE(target, nullptr);

    const wxString first = WriteImage(folder, wxString::FromUTF8("città.png"), 120, 80);
    EXPECT_TRUE(target->OnDropFiles(10, 10, Paths({first})));
    EXPECT_EQ(SelectionLine(dialog), wxString::FromUTF8("città.png"));

    // Two files: the fields show the first one's size.
    EXPECT_TRUE(target->OnDropFiles(10, 10, Paths({first, WriteImage(folder, "seconda.png", 30, 60)})));
    EXPECT_EQ(SelectionLine(dialog), "2 file selezionati");
    EXPECT_EQ(ImageField(dialog, 6)->GetValue(), "120");
    EXPECT_EQ(ImageField(dialog, 8)->GetValue(), "80");
    wxTEST_DIALOG(Click(ImageConvert(dialog)),
                  ExpectMessageBox("Completato",
                                   expected::WithFolderSeparators(
                                       "2 immagini convertite e salvate nella cartella Conversioni/Immagini."),
                                   kResultsBox));
    // The fields were left as the first picture filled them: each keeps its own size.
    const std::optional<PixelSize> second = ImageSizeByExtension(ProgramOutput::File("Immagini", "seconda.png"));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->width, 30u);
    EXPECT_EQ(second->height, 60u);
}

TEST(Drop, OnTheMainWindowOpensTheDialogOfTheFilesKind)
{
    TempFolder folder;
    const wxString image = WriteImage(folder, "foto.png", 90, 45);
    const wxString sound = WriteTone(folder, "brano.wav", 800);
    const wxString other = folder / "note.txt";
    WriteBytes(other, "text");
    // Sorted by extension: a phone's voice memo is audio too.
    const wxString memo = folder / "memo.M4A";
    WriteBytes(memo, "");
    auto* target = dynamic_cast<wxFileDropTarget*>(wxTheApp->GetTopWindow()->GetDropTarget());
    ASSERT_NE(target, nullptr);

    const auto drop = [&](const wxArrayString& paths) {
        EXPECT_TRUE(target->OnDropFiles(10, 10, paths));
        wxTheApp->ProcessPendingEvents();
    };
    wxTEST_DIALOG(drop(Paths({sound, WriteTone(folder, "altro.wav", 800), memo})),
                  CancelDialog<AudioConverter>(
                      [](AudioConverter* dialog) { EXPECT_EQ(SelectionLine(*dialog), "3 file selezionati"); }));
    // Files of another kind stay out; the first known kind decides.
    wxTEST_DIALOG(drop(Paths({other, image, sound})), CancelDialog<ImageConverter>([](ImageConverter* dialog) {
                      EXPECT_EQ(SelectionLine(*dialog), "foto.png");
                      EXPECT_EQ(ImageField(*dialog, 6)->GetValue(), "90");
                      EXPECT_EQ(ImageField(*dialog, 8)->GetValue(), "45");
                  }));
    // Nothing known: one box says so, and no dialog opens.
    wxTEST_DIALOG(drop(Paths({other})),
                  ExpectMessageBox("Attenzione",
                                   wxString::FromUTF8("Nessuno dei file ricevuti può essere convertito.\n\nNon "
                                                      "convertiti:\nnote.txt: Formato del file non supportato: non è "
                                                      "stato convertito."),
                                   wxOK | wxICON_WARNING));

    // A phone photo, named as phones name them; the worker reads its size.
    const wxString photo = folder / "IMG_0001.HEIC";
    WriteBytes(photo, FileBytes(Fixture("rosso-in-alto.heic")));
    wxTEST_DIALOG(drop(Paths({other, photo})), CancelDialog<ImageConverter>([](ImageConverter* dialog) {
                      EXPECT_EQ(SelectionLine(*dialog), "IMG_0001.HEIC");
                      EXPECT_EQ(ImageField(*dialog, 6)->GetValue(), "60");
                      EXPECT_EQ(ImageField(*dialog, 8)->GetValue(), "40");
                  }));
    // A camera's file, held upright: the fields show the developed picture's size.
    const wxString raw = folder / "IMG_0002.DNG";
    ASSERT_TRUE(fixtures::WriteDng(raw, 60, 40, 6));
    wxTEST_DIALOG(drop(Paths({other, raw})), CancelDialog<ImageConverter>([](ImageConverter* dialog) {
                      EXPECT_EQ(SelectionLine(*dialog), "IMG_0002.DNG");
                      EXPECT_EQ(ImageField(*dialog, 6)->GetValue(), "40");
                      EXPECT_EQ(ImageField(*dialog, 8)->GetValue(), "60");
                  }));
}

TEST(Results, ApriCartellaShowsTheOutputFolderWithTheResultSelected)
{
    TempFolder folder;
    ProgramOutput output;
    OpenedFolders opened;
    ImageConverter dialog(wxTheApp->GetTopWindow());
    dialog.SelectFiles(Paths({WriteImage(folder, "foto.png", 64, 32)}));
    wxTEST_DIALOG(Click(ImageConvert(dialog)),
                  ExpectMessageBox(expected::image::kConverted.caption, expected::image::kConverted.text, kResultsBox,
                                   wxID_HELP));
    ASSERT_EQ(opened.Opened().size(), 1u);
    EXPECT_TRUE(IsSameFile(opened.Opened()[0], ProgramOutput::Folder("Immagini"))) << opened.Opened()[0];
    ASSERT_EQ(opened.Selected()[0].size(), 1u);
    EXPECT_TRUE(IsSameFile(opened.Selected()[0][0], ProgramOutput::File("Immagini", "foto.png")))
        << opened.Selected()[0][0];

    // OK opens nothing.
    wxTEST_DIALOG(Click(ImageConvert(dialog)), ExpectMessageBox(expected::image::kConverted));
    EXPECT_EQ(opened.Opened().size(), 1u);
}

// A picked folder's results are in its mirror: "Apri cartella" selects them
// there, in the one folder they all went into, else in the kind's own.
TEST(Results, ApriCartellaSelectsAFoldersResultsInItsMirror)
{
    struct Case
    {
        std::vector<const char*> pictures;
        const char* opened;
        wxString box;
    };
    const Case cases[] = {
        {{"Album/viaggio/a.png"}, "Immagini/Album/viaggio", expected::image::kConverted.text},
        {{"Album/a.png", "Album/viaggio/b.png"},
         "Immagini",
         expected::WithFolderSeparators("2 immagini convertite e salvate nella cartella Conversioni/Immagini.")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.opened);
        TempFolder folder;
        ProgramOutput output;
        OpenedFolders opened;
        for (const char* picture : c.pictures)
        {
            wxFileName::Mkdir(wxFileName(folder / picture).GetPath(), 0777, wxPATH_MKDIR_FULL);
            WriteImage(folder, picture, 64, 32);
        }
        ImageConverter dialog(wxTheApp->GetTopWindow());
        dialog.SelectFiles(Paths({folder / "Album"}));
        wxTEST_DIALOG(Click(ImageConvert(dialog)), ExpectMessageBox("Completato", c.box, kResultsBox, wxID_HELP));
        ASSERT_EQ(opened.Opened().size(), 1u);
        EXPECT_TRUE(IsSameFile(opened.Opened()[0], ProgramOutput::Folder(c.opened))) << opened.Opened()[0];
        ASSERT_EQ(opened.Selected()[0].size(), c.pictures.size());
        for (size_t i = 0; i < c.pictures.size(); ++i)
            EXPECT_TRUE(IsSameFile(opened.Selected()[0][i], ProgramOutput::File("Immagini", c.pictures[i])))
                << opened.Selected()[0][i];
    }
}

// The message of the box that comes up, as the box holds it.
class KeepMessage : public wxExpectModalBase<wxMessageDialog, KeepMessage>
{
public:
    explicit KeepMessage(wxString& message) : m_message(message) {}

protected:
    int OnInvoked(wxMessageDialog* box) const override
    {
        m_message = box->GetMessage();
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override { return "a message box"; }

private:
    wxString& m_message;
};

// "Conversioni/Immagini" is one word to the box's line breaking: joined
// (invisibly) on both sides of its separator, in a file's box and a batch's.
TEST(Results, TheBoxNeverWrapsTheFolderName)
{
    TempFolder folder;
    ProgramOutput output;
    const wxString sep = wxFileName::GetPathSeparator();
    const wxString joiner(wxUniChar(0x2060));
    const wxArrayString picks[] = {
        Paths({WriteImage(folder, "uno.png", 8, 8)}),
        Paths({WriteImage(folder, "due.png", 8, 8), WriteImage(folder, "tre.png", 8, 8)}),
    };
    for (const wxArrayString& files : picks)
    {
        ImageConverter dialog(wxTheApp->GetTopWindow());
        dialog.SelectFiles(files);
        wxString message;
        wxTEST_DIALOG(Click(ImageConvert(dialog)), KeepMessage(message));
        EXPECT_TRUE(message.Contains("Conversioni" + joiner + sep + joiner + "Immagini")) << message;
        EXPECT_FALSE(WithoutJoiners(message).Contains(joiner));
    }
}

TEST(Results, TheDialogNamesThePickedFileBelowConverti)
{
    TempFolder folder;
    AudioConverter dialog(wxTheApp->GetTopWindow());
    dialog.Show();
    const wxRect convert = AudioConvert(dialog)->GetRect();
    wxTEST_DIALOG(Click(ButtonAt(dialog, 1)), PickFile(WriteTone(folder, "canzone.wav", 800)));
    EXPECT_EQ(SelectionLine(dialog), "canzone.wav");
    EXPECT_EQ(AudioConvert(dialog)->GetRect(), convert);
    EXPECT_GT(Controls(&dialog).back()->GetRect().y, convert.GetBottom());
}

#ifdef __linux__
namespace
{
// A value of a child's /proc status, in KiB; 0 once it has gone, and 0
// while it is still the copy of this process it was spawned as, before it
// became the worker: that copy's peak is this process's.
std::uint64_t WorkerStatusKiB(long child, const std::string& field)
{
    std::istringstream status(FileBytes(wxString::Format("/proc/%ld/status", child)));
    std::string line;
    if (!std::getline(status, line) || line.find("convertitore-qu") == std::string::npos)
        return 0;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::strtoull(line.c_str() + field.size() + 1, nullptr, 10);
    return 0;
}
} // namespace

// A run fed by a folder's walk does not know how many files will come: the
// workers it may fill share the budget, even behind files settled before
// they run, and a lone file still gets the whole of it.
TEST(Batch, SharesTheBudgetOfARunFedAsItGoes)
{
    struct Case
    {
        size_t settled;
        size_t toRun;
    };
    const Case cases[] = {{0, 1}, {0, 1000}, {15, 1000}};
    for (const size_t width : kPoolWidths)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << width << " at once, " << c.settled << " settled, " << c.toRun);
            ConversionSource source = [c, next = size_t{0}]() mutable -> std::optional<PlannedConversion> {
                if (next == c.settled + c.toRun)
                    return std::nullopt;
                const bool settled = next++ < c.settled;
                return PlannedConversion{"foto.png", [](const WorkerOptions&) { return Outcome(); },
                                         settled ? std::optional<Outcome>(BatchTexts::DuplicateOutputName())
                                                 : std::nullopt};
            };
            const std::uint64_t available = AvailableMemory();
            const ConversionPool pool(std::move(source), width);
            const std::uint64_t budget = std::max<std::uint64_t>(available / 2, WorkerMemoryFloor(unsigned(width)));
            // At most as many run at once as there are files to run.
            EXPECT_LE(std::min(pool.AtOnce(), c.toRun) * pool.MemoryEach(), budget + budget / 4);
            if (c.toRun == 1)
            {
                EXPECT_GE(pool.MemoryEach(), std::min<std::uint64_t>(budget - budget / 4, kWorkerMemoryLimit));
            }
        }
}

// However few workers the memory lets run at once, the conversions running
// share every core the run was given: fewer workers each get more.
TEST(Batch, SharesEveryCoreAmongTheWorkersTheMemoryLetsRun)
{
    for (const size_t width : kPoolWidths)
    {
        SCOPED_TRACE(testing::Message() << width << " wide");
        std::mutex mutex;
        std::vector<unsigned> cores;
        std::vector<PlannedConversion> conversions;
        for (size_t i = 0; i < 2 * width; ++i)
            conversions.push_back({"foto.png",
                                   [&](const WorkerOptions& options) {
                                       const std::lock_guard<std::mutex> lock(mutex);
                                       cores.push_back(options.cores);
                                       return expected::image::kConverted;
                                   },
                                   std::nullopt});
        ConversionPool pool(std::move(conversions), width);
        const size_t atOnce = pool.AtOnce();
        ASSERT_GE(atOnce, 1u);
        while (!pool.Advance())
            pool.AwaitEnd(std::chrono::hours(24));
        ASSERT_EQ(cores.size(), 2 * width);
        EXPECT_EQ(cores.front(), width / atOnce) << atOnce << " at once";
    }
}

// A file that fails within its share of a batch's memory may only need more
// of it: once the others are done it is tried again, alone, with the whole
// budget and every core, and its second outcome counts. One that fails alone
// too, or that ran alone the first time, is tried once.
TEST(Batch, TriesAFileThatFailedWithinItsShareAgainAlone)
{
    for (const size_t width : kPoolWidths)
    {
        SCOPED_TRACE(testing::Message() << width << " wide");
        struct Call
        {
            unsigned cores;
            std::uint64_t memory;
            int runningWithIt;
        };
        std::mutex mutex;
        std::vector<Call> calls;
        std::atomic<int> running{0};
        std::atomic<std::uint64_t> share{0};
        std::vector<PlannedConversion> conversions;
        for (size_t i = 0; i < 2 * width; ++i)
            conversions.push_back({"foto.png",
                                   [&](const WorkerOptions& options) {
                                       const int now = ++running;
                                       {
                                           const std::lock_guard<std::mutex> lock(mutex);
                                           calls.push_back({options.cores, options.memoryLimit, now});
                                       }
                                       --running;
                                       return options.memoryLimit > share ? expected::image::kConverted
                                                                          : expected::image::kUnreadableSource;
                                   },
                                   std::nullopt});
        ConversionPool pool(std::move(conversions), width);
        share = pool.MemoryEach();
        const bool again = pool.MemoryEach() < pool.MemoryAlone();
        while (!pool.Advance())
            pool.AwaitEnd(std::chrono::hours(24));
        ASSERT_EQ(calls.size(), (again ? 4 : 2) * width);
        for (const FileResult& result : pool.Results())
            EXPECT_EQ(*result.outcome, again ? expected::image::kConverted : expected::image::kUnreadableSource);
        for (size_t i = 2 * width; i < calls.size(); ++i)
        {
            EXPECT_EQ(calls[i].cores, width);
            EXPECT_EQ(calls[i].memory, pool.MemoryAlone());
            EXPECT_EQ(calls[i].runningWithIt, 1);
        }
    }
}

// A batch of short files waits for no tick between them: each end wakes the
// window's thread, which starts the next file at once. Waits here have no
// time limit and the window's timer never fires (only queued events are
// handled), so a lost wake would hang the test.
TEST(Batch, StartsEachFileAsSoonAsOneEnds)
{
    const auto quick = [] {
        std::vector<PlannedConversion> conversions;
        for (int i = 0; i < 40; ++i)
            conversions.push_back({"breve.wav", [](const WorkerOptions&) { return Outcome(); }, std::nullopt});
        return conversions;
    };
    constexpr auto kForEver = std::chrono::hours(24);
    for (const size_t width : kPoolWidths)
    {
        SCOPED_TRACE(testing::Message() << width << " at once");
        {
            ConversionPool pool(quick(), width);
            while (!pool.Advance())
                pool.AwaitEnd(kForEver);
            EXPECT_EQ(pool.Ended(), 40u);
        }
        // The window comes up over a run already going, as after the delay.
        ConversionPool pool(quick(), width);
        pool.Advance();
        const ProgressWindow window(wxTheApp->GetTopWindow(), pool, std::chrono::steady_clock::now());
        for (wxTheApp->ProcessPendingEvents(); !window.Finished(); wxTheApp->ProcessPendingEvents())
            pool.AwaitEnd(kForEver);
        EXPECT_EQ(pool.Ended(), 40u);
    }
}

// Fifteen HEIF files that each make libheif ask for about 4 GiB, all in one
// batch fifteen wide, with real libheif in real workers: together they could
// ask for 60 GiB. The batch shares one budget, half of what the machine has
// free, and the workers running at once never hold more address space
// together than it; each file ends with its own failure.
TEST(Batch, SharesOneMemoryBudgetAmongItsWorkers)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit, so its builds set none";
    EndSpareWorker();
    std::vector<PlannedConversion> conversions;
    TempFolder folder;
    ProgramOutput output;
    for (int i = 0; i < 15; ++i)
    {
        const wxString path = folder / wxString::Format("chiede-4-gib-%02d.heic", i);
        wxCopyFile(Fixture("heif-asks-4-gib.heif"), path);
        conversions.push_back({path,
                               [path](const WorkerOptions& options) {
                                   return ConvertImageInWorker({path, "PNG", "100", "100"}, options);
                               },
                               std::nullopt});
    }
    const std::uint64_t available = AvailableMemory();
    ConversionPool pool(std::move(conversions), 15);
    const std::uint64_t budget = std::max<std::uint64_t>(available / 2, WorkerMemoryFloor(15));
    EXPECT_LE(pool.AtOnce() * pool.MemoryEach(), budget + budget / 4) << "the budget was read as the batch began";
    EXPECT_GE(pool.MemoryEach(), WorkerMemoryFloor(unsigned(15 / pool.AtOnce())));

    // Each child's peak while it runs; the spare started between
    // conversions holds no work and no more than its libraries.
    std::map<long, std::uint64_t> peakKiB;
    std::uint64_t mostTogetherKiB = 0;
    ASSERT_TRUE(KeepsTrying(
        [&] {
            const bool done = pool.Advance();
            std::uint64_t together = 0;
            for (long child : ChildProcesses())
            {
                peakKiB[child] = std::max(peakKiB[child], WorkerStatusKiB(child, "VmPeak"));
                together += peakKiB[child];
            }
            mostTogetherKiB = std::max(mostTogetherKiB, together);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return done;
        },
        std::chrono::seconds(120)));
    const std::uint64_t spareKiB = 1 << 20;
    EXPECT_LE(mostTogetherKiB, (pool.AtOnce() * pool.MemoryEach() >> 10) + spareKiB);
    EXPECT_GE(std::count_if(peakKiB.begin(), peakKiB.end(), [](const auto& child) { return child.second > 0; }), 15)
        << "every file's worker was watched";
    for (const FileResult& result : pool.Results())
    {
        ASSERT_TRUE(result.outcome) << result.sourcePath;
        EXPECT_EQ(*result.outcome, expected::image::kUnreadableSource) << result.sourcePath;
    }
}
#endif
