// Files named on the command line, as a file manager's "Apri con" or
// "Invia a" starts the program: through the program's own start-up.

#include "gui/GuiTesting.h"

#include <string>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "AudioFixtures.h"
#include "ExpectedOutcomes.h"
#include "ImageFixtures.h"
#include "TempFolder.h"
#include "app/MainWindow.h"
#include "audio/AudioConverter.h"
#include "image/ImageConverter.h"

namespace
{
// Runs the program's start-up again as if the program had been started with
// these arguments after its name, from the given working folder. A second main
// window opens; it is closed, and the test program's own arguments are put
// back, when this goes.
class StartAgain
{
public:
    StartAgain() : m_saved(wxTheApp->argv.GetArguments()) {}
    ~StartAgain()
    {
        SetArguments(m_saved);
        for (wxWindow* window : m_opened)
            window->Destroy();
    }
    StartAgain(const StartAgain&) = delete;
    StartAgain& operator=(const StartAgain&) = delete;

    // The working folder is the caller's again before the dialog opens, so a
    // file named relative to it is found only if start-up made its name whole.
    void With(const wxString& workingFolder, const std::vector<wxString>& arguments)
    {
        wxArrayString all(1, m_saved[0]);
        for (const wxString& argument : arguments)
            all.push_back(argument);
        SetArguments(all);
        const wxString callersFolder = wxGetCwd();
        wxSetWorkingDirectory(workingFolder);
        EXPECT_TRUE(wxTheApp->OnInit());
        wxSetWorkingDirectory(callersFolder);
        m_opened.push_back(wxTopLevelWindows.GetLast()->GetData());
        EXPECT_TRUE(m_opened.back()->IsShown());
        wxTheApp->ProcessPendingEvents();
    }

private:
    static void SetArguments(const wxArrayString& arguments)
    {
        std::vector<std::wstring> text;
        for (const wxString& argument : arguments)
            text.push_back(argument.ToStdWstring());
        std::vector<const wchar_t*> pointers;
        for (const std::wstring& argument : text)
            pointers.push_back(argument.c_str());
        wxTheApp->argc = static_cast<int>(pointers.size());
        wxTheApp->argv.Init(wxTheApp->argc, pointers.data());
    }

    wxArrayString m_saved;
    std::vector<wxWindow*> m_opened;
};

wxString SelectionLine(wxDialog* dialog)
{
    return Controls(dialog).back()->GetLabel();
}

wxString FieldValue(wxDialog* dialog, size_t index)
{
    return dynamic_cast<wxTextCtrl*>(Controls(dialog)[index])->GetValue();
}

// Fixtures every case can name: one image, two sounds, a text file, and an
// image whose name looks like an option.
class CommandLineFiles
{
public:
    CommandLineFiles()
    {
        for (const char* image : {"foto.png", "-x.png"})
            fixtures::SaveAs(fixtures::Solid(90, 45, 24, fixtures::Rgba(40, 90, 160)).get(), FIF_PNG, m_folder / image);
        for (const char* sound : {"brano.wav", "altro.wav"})
            WriteSound(m_folder / sound, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 800});
        WriteBytes(m_folder / "note.txt", "text");
        WriteBytes(m_folder / "disegno.svg", "<svg/>");
        wxFileName::Mkdir(m_folder / "testi", 0777, wxPATH_MKDIR_FULL);
        WriteBytes(m_folder / "testi/lettera.txt", "text");
    }

    wxString operator/(const wxString& name) const { return m_folder / name; }
    const wxString& Path() const { return m_folder.Path(); }

private:
    TempFolder m_folder;
};
} // namespace

TEST(CommandLine, OpensTheDialogOfTheFirstKnownFileWithTheFilesOfItsKind)
{
    const CommandLineFiles files;
    StartAgain start;
    const wxString elsewhere = wxGetCwd();

    wxTEST_DIALOG(start.With(elsewhere, {files / "foto.png"}), CancelDialog<ImageConverter>([](ImageConverter* dialog) {
                      EXPECT_EQ(SelectionLine(dialog), "foto.png");
                      EXPECT_EQ(FieldValue(dialog, 6), "90");
                      EXPECT_EQ(FieldValue(dialog, 8), "45");
                  }));
    wxTEST_DIALOG(start.With(elsewhere, {files / "brano.wav", files / "altro.wav"}),
                  CancelDialog<AudioConverter>(
                      [](AudioConverter* dialog) { EXPECT_EQ(SelectionLine(dialog), "2 file selezionati"); }));
    // Mixed: the first known kind decides, and the files of the other kinds stay out.
    wxTEST_DIALOG(
        start.With(elsewhere, {files / "note.txt", files / "brano.wav", files / "foto.png", files / "altro.wav"}),
        CancelDialog<AudioConverter>(
            [](AudioConverter* dialog) { EXPECT_EQ(SelectionLine(dialog), "2 file selezionati"); }));
    // Files that are not there are left out, as a drop never brings them.
    wxTEST_DIALOG(
        start.With(elsewhere, {files / "assente.wav", files / "foto.png"}),
        CancelDialog<ImageConverter>([](ImageConverter* dialog) { EXPECT_EQ(SelectionLine(dialog), "foto.png"); }));
}

// A folder stands for its files: the first known one inside it decides the
// dialog, which gets the folder itself, to be walked when converting.
TEST(CommandLine, OpensTheDialogOfAFoldersFirstKnownFile)
{
    const CommandLineFiles files;
    StartAgain start;
    wxTEST_DIALOG(start.With(wxGetCwd(), {files / "testi", files.Path()}),
                  CancelDialog<ImageConverter>([&files](ImageConverter* dialog) {
                      EXPECT_EQ(SelectionLine(dialog), wxFileName(files.Path()).GetFullName());
                      EXPECT_EQ(FieldValue(dialog, 6), "90");
                      EXPECT_EQ(FieldValue(dialog, 8), "45");
                  }));
}

// The program has no options: a name with a leading dash is a file, and a
// name relative to the working folder is found there.
TEST(CommandLine, TakesEveryArgumentAsAFileFromTheWorkingFolder)
{
    const CommandLineFiles files;
    StartAgain start;
    wxTEST_DIALOG(start.With(files.Path(), {"--help", "-x.png"}),
                  CancelDialog<ImageConverter>([](ImageConverter* dialog) {
                      EXPECT_EQ(SelectionLine(dialog), "-x.png");
                      EXPECT_EQ(FieldValue(dialog, 6), "90");
                      EXPECT_EQ(FieldValue(dialog, 8), "45");
                  }));
}

TEST(CommandLine, OpensNothingButTheMainWindowWithoutArguments)
{
    StartAgain start;
    const auto noDialog = [](wxDialog* dialog) { ADD_FAILURE() << "opened: " << dialog->GetTitle(); };
    wxTEST_DIALOG(start.With(wxGetCwd(), {}), CancelDialog<wxDialog>(noDialog).Optional());
}

// Not one file can be converted: one box says so and names each, with why.
TEST(CommandLine, SaysInOneBoxThatEveryFileWasLeftOut)
{
    const CommandLineFiles files;
    StartAgain start;
    const wxString notFound = wxString::FromUTF8("Il file non è stato trovato: non è stato convertito.");
    const wxString unknown = wxString::FromUTF8("Formato del file non supportato: non è stato convertito.");
    const wxString empty = wxString::FromUTF8("La cartella non contiene file da convertire: non è stata convertita.");
    struct Case
    {
        std::vector<wxString> arguments;
        wxString named;
    };
    const Case cases[] = {
        {{files / "disegno.svg"}, "disegno.svg: " + unknown},
        {{files / "assente.png"}, "assente.png: " + notFound},
        {{files / "note.txt", files / "testi"}, "note.txt: " + unknown + "\ntesti: " + empty},
    };
    for (const Case& c : cases)
    {
        const wxString text =
            wxString::FromUTF8("Nessuno dei file ricevuti può essere convertito.\n\nNon convertiti:\n") + c.named;
        wxTEST_DIALOG(start.With(wxGetCwd(), c.arguments), ExpectMessageBox("Attenzione", text, wxOK | wxICON_WARNING));
    }
}

// Some files can be converted: the dialog opens with those, and the batch's
// box names the rest.
TEST(CommandLine, TheBatchNamesTheFilesItLeftOut)
{
    const CommandLineFiles files;
    const ProgramOutput output;
    StartAgain start;
    const auto convert = [](ImageConverter* dialog) {
        EXPECT_EQ(SelectionLine(dialog), "foto.png");
        const wxString text = expected::WithFolderSeparators(
                                  "1 immagine su 3 convertita e salvata nella cartella Conversioni/Immagini.") +
                              wxString::FromUTF8("\n\nNon convertiti:\ndisegno.svg: Formato del file non "
                                                 "supportato: non è stato convertito.\nbrano.wav: Il file va "
                                                 "convertito con l'altra funzione del programma: non è stato "
                                                 "convertito.");
        wxTEST_DIALOG(Click(FindByLabel<wxButton>(dialog, "Converti")),
                      ExpectMessageBox("Attenzione", text, wxOK | wxHELP | wxICON_WARNING));
    };
    wxTEST_DIALOG(start.With(wxGetCwd(), {files / "disegno.svg", files / "foto.png", files / "brano.wav"}),
                  CancelDialog<ImageConverter>(convert));
}

// Files a later start hands over while the dialog is open join its batch,
// and those it cannot take are named with the rest.
TEST(CommandLine, FilesHandedToTheOpenDialogJoinItsBatch)
{
    const CommandLineFiles files;
    const ProgramOutput output;
    StartAgain start;
    const auto convert = [&files](ImageConverter* dialog) {
        auto* window = dynamic_cast<MainWindow*>(dialog->GetParent());
        ASSERT_NE(window, nullptr);
        wxArrayString handed;
        for (const char* name : {"-x.png", "brano.wav", "assente.png"})
            handed.push_back(files / name);
        window->TakeHandedFiles(handed);
        EXPECT_EQ(SelectionLine(dialog), "2 file selezionati");
        const wxString text = expected::WithFolderSeparators(
                                  "2 immagini su 4 convertite e salvate nella cartella Conversioni/Immagini.") +
                              wxString::FromUTF8("\n\nNon convertiti:\nbrano.wav: Il file va convertito con "
                                                 "l'altra funzione del programma: non è stato convertito.\n"
                                                 "assente.png: Il file non è stato trovato: non è stato convertito.");
        wxTEST_DIALOG(Click(FindByLabel<wxButton>(dialog, "Converti")),
                      ExpectMessageBox("Attenzione", text, wxOK | wxHELP | wxICON_WARNING));
    };
    wxTEST_DIALOG(start.With(wxGetCwd(), {files / "foto.png"}), CancelDialog<ImageConverter>(convert));
}
