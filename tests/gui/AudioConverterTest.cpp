/*
 * Drives the audio conversion dialog through its own buttons and checks what the user would see
 * and which files result. A small wrapper owns a fresh dialog and finds its controls by position,
 * so the layout tests and the conversion tests depend on the same creation order. The conversion
 * tests pick a file through the hooked file dialog, choose a format, click convert, and compare
 * the one message box that follows with an expected outcome. Output is then read back from the
 * Audio folder, and the last test ends the worker from a second thread while the dialog is
 * converting.
 */
#include "gui/GuiTesting.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <wx/choice.h>
#include <wx/stattext.h>

#include "AudioFixtures.h"
#include "ChildProcesses.h"
#include "ExpectedOutcomes.h"
#include "PosixOnlyFiles.h"
#include "TempFolder.h"
#include "audio/AudioConverter.h"
#include "common/WorkerJob.h"

namespace
{
// Positions are fixed: 0 title, 1 select, 2 folder, 3 format label, 4 format list, 5 convert, 6
// selection line. Adding or reordering controls in the dialog means changing these numbers and the
// literal indexes in the tests.
struct AudioDialog
{
    AudioDialog() : dialog(wxTheApp->GetTopWindow()) {}

    // The controls are looked up again at each call and the index is not checked here. The typed
    // accessors below give null when the control at that position has another class.
    wxWindow* Child(size_t index) { return Controls(&dialog)[index]; }
    wxButton* SelectButton() { return dynamic_cast<wxButton*>(Child(1)); }
    wxButton* FolderButton() { return dynamic_cast<wxButton*>(Child(2)); }
    wxButton* ConvertButton() { return dynamic_cast<wxButton*>(Child(5)); }
    wxChoice* Formats() { return dynamic_cast<wxChoice*>(Child(4)); }
    wxStaticText* SelectionLine() { return dynamic_cast<wxStaticText*>(Child(6)); }

    AudioConverter dialog;
};
} // namespace

TEST(AudioConverter, BuildsItsControlsInTabOrder)
{
    AudioDialog d;
    EXPECT_EQ(d.dialog.GetTitle(), "Conversione audio");
    EXPECT_EQ(d.dialog.GetSize(), wxSize(800, 700));
    EXPECT_EQ(d.dialog.GetWindowStyleFlag() & kFrameStyleBits, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    // Stops the test here if a control is missing, since the lines below index up to 6.
    ASSERT_EQ(Controls(&d.dialog).size(), 7u);
    EXPECT_EQ(d.Child(0)->GetLabel(), "Conversione audio");
    EXPECT_EQ(d.Child(3)->GetLabel(), "Converti in:");
    EXPECT_EQ(d.SelectionLine()->GetLabel(), "");
    ASSERT_TRUE(d.SelectButton() && d.ConvertButton() && d.Formats());
    EXPECT_EQ(d.SelectButton()->GetLabel(), "Seleziona file");
    EXPECT_EQ(d.FolderButton()->GetLabel(), "Seleziona cartella");
    EXPECT_EQ(d.FolderButton()->GetSize(), wxSize(120, 50));
    EXPECT_EQ(d.ConvertButton()->GetLabel(), "Converti");
    EXPECT_EQ(d.SelectButton()->GetSize(), wxSize(120, 50));
    EXPECT_EQ(d.ConvertButton()->GetSize(), wxSize(120, 50));
    EXPECT_EQ(d.Formats()->GetSize().x, 150);
    if (kChoiceKeepsItsHeight)
    {
        EXPECT_EQ(d.Formats()->GetSize().y, 30);
    }
    EXPECT_EQ(wxJoin(d.Formats()->GetStrings(), ','), "MP3,WAV,OGG");
    EXPECT_EQ(d.Formats()->GetStringSelection(), "MP3");
    EXPECT_EQ(d.Child(0)->GetFont().GetPointSize(), 20);
    EXPECT_EQ(d.Child(3)->GetFont().GetPointSize(), 12);
    EXPECT_EQ(d.Formats()->GetFont(), *wxNORMAL_FONT);
}

// Walks down the centred column, predicting each item's top from the bottom of the one before it.
TEST(AudioConverter, StacksTheColumnTopDownWithFocusOnSelect)
{
    AudioDialog d;
    d.dialog.Show();
    // Lets pending layout and focus events run before positions and focus are read.
    wxTheApp->Yield(true);
    // title, select, "Converti in:", list, convert
    const size_t visual[] = {0, 1, 3, 4, 5};
    // Space above each item of visual, in the same order; the first is measured from the top of
    // the client area.
    const int gaps[] = {5, 25, 30, 5, 30};
    int bottom = 0;
    for (size_t i = 0; i < std::size(visual); ++i)
    {
        wxWindow* item = d.Child(visual[i]);
        const wxRect r = item->GetRect();
        EXPECT_EQ(r.y, bottom + gaps[i]) << "item " << i;
        // One pixel of tolerance absorbs the rounding of the two integer halvings.
        EXPECT_NEAR(r.x + r.width / 2, d.dialog.GetClientSize().x / 2, 1) << "item " << i;
        if (dynamic_cast<wxStaticText*>(item))
        {
            EXPECT_GE(r.width, item->GetTextExtent(item->GetLabel()).x) << item->GetLabel();
        }
        // Where the list does not keep its height, 30 stands in for the measured one, so the
        // convert button is expected 30 + 30 = 60 below the list's top.
        const int height = kChoiceKeepsItsHeight || item != d.Formats() ? r.height : 30;
        // The title has 5 more below it: with the 25 from gaps, the select button starts 30 under
        // the title.
        bottom = r.y + height + (i == 0 ? 5 : 0);
    }
    EXPECT_EQ(wxWindow::FindFocus(), d.SelectButton());
    const wxRect select = d.SelectButton()->GetRect();
    const wxRect folder = d.FolderButton()->GetRect();
    EXPECT_EQ(folder.y, select.y);
    // Only the select button is centred; the folder button sits beside it, 120 + 10 = 130 to the
    // right of its left edge.
    EXPECT_EQ(folder.x, select.x + select.width + 10);
}

TEST(AudioConverter, FileDialogOffersTheAudioTypesInAnyCase)
{
    AudioDialog d;
    // Runs while the file dialog is up, before it is cancelled.
    const auto inspect = [](wxFileDialog* dialog) {
        EXPECT_EQ(dialog->GetMessage(), "Seleziona Audio");
        EXPECT_EQ(dialog->GetWindowStyleFlag() & (wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE),
                  wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
        EXPECT_EQ(FilterName(dialog), "Audio (*.mp3;*.wav;*.ogg;*.flac;*.opus;*.m4a;*.mp4;*.aac;*.wma;*.webm)");
        for (const char* name : {"BRANO.MP3", "a.wav", "Voce.Ogg", "a.flac", "Memo.M4A", "b.wma", "c.aac", "d.webm"})
            EXPECT_TRUE(FilterAccepts(dialog, name)) << name;
        for (const char* name : {"foto.png", "testo.txt"})
            EXPECT_FALSE(FilterAccepts(dialog, name)) << name;
    };
    wxTEST_DIALOG(Click(d.SelectButton()), CancelDialog<wxFileDialog>(inspect));
}

namespace
{
// Writes a tenth of a second of sound, 800 frames at 8000 Hz, and returns its path.
wxString WriteTone(const TempFolder& folder, const wxString& name, int channels)
{
    const wxString path = folder / name;
    WriteSound(path, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, 8000, 800});
    return path;
}

void Pick(AudioDialog& d, const wxString& path)
{
    wxTEST_DIALOG(Click(d.SelectButton()), PickFile(path));
}
} // namespace

TEST(AudioConverter, ConvertShowsExactlyOneMessageParentedToTheDialog)
{
    TempFolder folder;
    ProgramOutput output;
    const wxString stereo = WriteTone(folder, wxString::FromUTF8("canzone d'estate è.wav"), 2);
    const wxString surround = WriteTone(folder, "surround.wav", 6);
    // The extension passes as audio but the content does not, so the failure comes from opening
    // the file.
    WriteBytes(folder / "testo.wav", "just text");

    struct Case
    {
        wxString source;
        const char* label;
        Outcome expected;
    };
    const Case cases[] = {
        {"", "MP3", expected::audio::kNoFile},
        {stereo, "OGG", expected::audio::kConverted},
        {surround, "MP3", expected::audio::TooManyChannels(6)},
        {folder / "testo.wav", "WAV", expected::audio::kSourceDoesNotOpen},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected.text.utf8_string());
        // A new dialog for each case, so that no earlier pick carries over.
        AudioDialog d;
        if (!c.source.empty())
            Pick(d, c.source);
        d.Formats()->SetStringSelection(c.label);
        wxTEST_DIALOG(Click(d.ConvertButton()), ExpectMessageBox(c.expected));
    }

    const SF_INFO info = SoundInfo(ProgramOutput::Folder("Audio") + "/" + wxString::FromUTF8("canzone d'estate è.ogg"));
    EXPECT_EQ(info.format, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    EXPECT_EQ(info.channels, 2);
    // The frame count survives the change of format: 800 written, 800 read back.
    EXPECT_EQ(info.frames, 800);
}

TEST(AudioConverter, KeepsThePickedFileWhenAPickIsCancelled)
{
    TempFolder folder;
    ProgramOutput output;
    AudioDialog d;
    Pick(d, WriteTone(folder, "primo.wav", 1));
    // Cancelling must leave the first pick in place, which the conversion below then uses.
    wxTEST_DIALOG(Click(d.SelectButton()), CancelDialog<wxFileDialog>());
    d.Formats()->SetStringSelection("WAV");
    wxTEST_DIALOG(Click(d.ConvertButton()), ExpectMessageBox(expected::audio::kConverted));
    EXPECT_TRUE(wxFileName::FileExists(ProgramOutput::Folder("Audio") + "/primo.wav"));
}

TEST(AudioConverter, RefusesAtOnceAFileItCannotName)
{
    TempFolder folder;
    const std::optional<std::string> unnamable = MakeUnnamableFolder(folder.Path());
    if (!unnamable)
        GTEST_SKIP() << "every file name is text on this system";
    const std::string& bytes = *unnamable;
    // A valid sound, so that only its name can be the reason for refusing it.
    ASSERT_TRUE(WriteSound(wxString((bytes + "/brano.wav").c_str(), *wxConvFileName),
                           {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 800}));
    AudioDialog d;
    // The hooks are met in this order: first the file dialog, then the box that refuses the pick.
    wxTEST_DIALOG(Click(d.SelectButton()), PickUnnamableFile(bytes + "/brano.wav"),
                  ExpectMessageBox(expected::kUnusablePick));
    // The refused file was not kept, so converting finds nothing selected.
    wxTEST_DIALOG(Click(d.ConvertButton()), ExpectMessageBox(expected::audio::kNoFile));
}

// The worker ended in the middle of a long copy, as a crash in the encoder
// would end it: the dialog reports the write, leaves the earlier result as it
// was and no half-written file, and converts the next file as usual.
TEST(AudioConverter, SurvivesAWorkerEndedDuringTheCopy)
{
    TempFolder folder;
    ProgramOutput output;
    const wxString song = folder / "lungo.wav";
    // Thirty seconds in stereo, 1,323,000 frames, to give the watcher time to catch the worker
    // writing.
    ASSERT_TRUE(WriteSound(song, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100 * 30}));
    const wxString converted = ProgramOutput::File("Audio", "lungo.mp3");
    wxFileName::Mkdir(ProgramOutput::Folder("Audio"), 0777, wxPATH_MKDIR_FULL);
    WriteBytes(converted, "earlier result");

    std::atomic<bool> killed{false};
    // The click below returns only after its message box, so the worker has to be ended from
    // another thread. The loop gives up after 2000 turns of at least 5 ms, about ten seconds.
    std::thread watcher([&] {
        for (int turn = 0; turn < 2000 && !killed; ++turn)
        {
            killed = EndWorkerOnceWriting(ProgramOutput::Folder("Audio"));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    AudioDialog d;
    Pick(d, song);
    EndSpareWorker(); // the converting worker is then the program's one child
    wxTEST_DIALOG(Click(d.ConvertButton()), ExpectMessageBox(expected::audio::kWriteFailed));
    // Stops the watcher even if it never caught the worker; it must be joined before the thread
    // object goes, or the program would terminate.
    killed = true;
    watcher.join();
    EXPECT_TRUE(FileBytes(converted) == "earlier result"); // not a diff of the whole MP3 when it fails
    // The earlier result is the sole entry, so no partial file was left beside it.
    EXPECT_EQ(FolderEntries(ProgramOutput::Folder("Audio")), std::set<std::string>{"lungo.mp3"});

    // No new pick: the dialog still holds the song, and WAV gives the result a name of its own.
    d.Formats()->SetStringSelection("WAV");
    wxTEST_DIALOG(Click(d.ConvertButton()), ExpectMessageBox(expected::audio::kConverted));
    EXPECT_EQ(SoundInfo(ProgramOutput::File("Audio", "lungo.wav")).frames, 44100 * 30);
}
