// One program, one batch: the program itself started twice, a tenth of a
// second apart, as Explorer starts it once per file for "Apri con". Both
// starts hand their files to the program already running (this test
// program, which started up as the program does) and end; it opens one
// dialog with both files.

#include "gui/GuiTesting.h"

#include <memory>

#include <wx/button.h>

#include <wx/process.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "AudioFixtures.h"
#include "ImageFixtures.h"
#include "TempFolder.h"
#include "audio/AudioConverter.h"
#include "image/ImageConverter.h"

namespace
{
// A start of the program with one file, as a file manager makes it.
class ProgramStart : public wxProcess
{
public:
    explicit ProgramStart(const wxString& file)
    {
#ifdef _WIN32
        const wxString program = FolderOfExecutable() + "\\convertitore-quarbo.exe";
#else
        const wxString program = FolderOfExecutable() + "/convertitore-quarbo";
#endif
        m_pid = wxExecute(wxString::Format("\"%s\" \"%s\"", program, file), wxEXEC_ASYNC, this);
    }
    // A start that has not ended by now waits for nobody: it is ended.
    ~ProgramStart() override
    {
        if (m_pid != 0 && !m_ended)
            wxProcess::Kill(static_cast<int>(m_pid), wxSIGKILL);
    }
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    bool Started() const
    {
        return m_pid != 0;
    }
    bool Ended() const
    {
        return m_ended;
    }
    int Status() const
    {
        return m_status;
    }

private:
    void OnTerminate(int, int status) override
    {
        m_status = status;
        m_ended = true;
    }

    long m_pid = 0;
    bool m_ended = false;
    int m_status = -1;
};

wxString SelectionLine(wxDialog* dialog)
{
    return Controls(dialog).back()->GetLabel();
}
} // namespace

TEST(OneProgram, TwoStartsATenthOfASecondApartMakeOneBatch)
{
    TempFolder folder;
    const wxString first = folder / "prima.png";
    const wxString second = folder / "seconda.png";
    ASSERT_TRUE(fixtures::SaveAs(fixtures::Solid(90, 45, 24, fixtures::Rgba(40, 90, 160)).get(), FIF_PNG, first));
    ASSERT_TRUE(fixtures::SaveAs(fixtures::Solid(30, 60, 24, fixtures::Rgba(160, 90, 40)).get(), FIF_PNG, second));

    std::unique_ptr<ProgramStart> starts[2];
    bool opened = false;
    const auto startBoth = [&] {
        starts[0] = std::make_unique<ProgramStart>(first);
        const auto apart = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        TurnEventLoopUntil([&] { return std::chrono::steady_clock::now() >= apart; });
        starts[1] = std::make_unique<ProgramStart>(second);
        ASSERT_TRUE(starts[0]->Started() && starts[1]->Started());
        TurnEventLoopUntil([&] { return opened && starts[0]->Ended() && starts[1]->Ended(); });
        // Files that came too late for the batch would open a second dialog
        // once their own half second is over: it would come within this
        // time, while the hook still fails the test for it.
        const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        TurnEventLoopUntil([&] { return std::chrono::steady_clock::now() >= later; });
    };
    wxTEST_DIALOG(startBoth(), CancelDialog<ImageConverter>([&opened](ImageConverter* dialog) {
                      opened = true;
                      EXPECT_EQ(SelectionLine(dialog), "2 file selezionati");
                      EXPECT_EQ(dynamic_cast<wxTextCtrl*>(Controls(dialog)[6])->GetValue(), "90");
                  }));
    for (const std::unique_ptr<ProgramStart>& start : starts)
        EXPECT_EQ(start->Status(), 0);
}

// A start while a conversion runs: its file waits, the progress window says
// so, and once the run has ended the file is the dialog's selection.
TEST(OneProgram, AStartWhileAConversionRunsQueuesItsFiles)
{
    using namespace std::chrono_literals;
    TempFolder folder;
    ProgramOutput output;
    const wxString running = folder / "lungo.wav";
    const wxString queued = folder / "dopo.wav";
    // Minutes to encode: far longer than anything the test waits for.
    ASSERT_TRUE(WriteTone(running, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 44100 * 600}, 440));
    ASSERT_TRUE(WriteTone(queued, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 4410}, 440));
    ProgressWindowAfter atOnce(0ms);
    AudioConverter dialog(wxTheApp->GetTopWindow());
    dialog.SelectFiles(wxArrayString(1, running));
    std::unique_ptr<ProgramStart> start;
    const auto handOver = [&](ProgressWindow* window) {
        start = std::make_unique<ProgramStart>(queued);
        const wxString said = wxString::FromUTF8("1 file arrivato in attesa: sarà selezionato al termine.");
        TurnEventLoopUntil([&] { return start->Ended() && FindByLabel<wxStaticText>(window, said) != nullptr; });
        Click(FindByLabel<wxButton>(window, "Annulla"));
    };
    wxTEST_DIALOG(Click(FindByLabel<wxButton>(&dialog, "Converti")), ExpectProgress(handOver),
                  ExpectMessageBox("Annullato",
                                   wxString::FromUTF8("Conversione annullata: nessun file è stato salvato."),
                                   wxOK | wxICON_INFORMATION));
    EXPECT_EQ(start->Status(), 0);
    EXPECT_EQ(SelectionLine(&dialog), "dopo.wav");
}
