// A program installed where its user may not write: the program's own
// folder, next to the test, made read-only for real.

#include "gui/GuiTesting.h"

#ifdef __linux__

#include <functional>
#include <memory>

#include "AudioFixtures.h"
#include "ExpectedOutcomes.h"
#include "FileSystemSituations.h"
#include "ImageFixtures.h"
#include "TempFolder.h"
#include "audio/AudioConverter.h"
#include "image/ImageConverter.h"

// The picture and the sound are written before the program's folder is made read-only; then each
// dialog tries to convert its file and must end in the same message box.
TEST(ProgramFolder, ReadOnlyNamesTheRealCauseInEitherDialog)
{
    TempFolder folder;
    const ProgramOutput output; // no Conversioni folder yet
    const wxString picture = folder / "foto.png";
    ASSERT_TRUE(fixtures::SaveAs(fixtures::Solid(16, 8, 24, fixtures::Rgba(40, 90, 160)).get(), FIF_PNG, picture));
    const wxString sound = folder / "brano.wav";
    WriteSound(sound, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 800});

    // Each dialog with its file picked.
    const auto with = [](auto dialog, const wxString& file) -> std::unique_ptr<wxDialog> {
        // The parameter keeps its concrete type because SelectFiles is called through it; the
        // return converts it to a wxDialog pointer, so one table can hold both kinds.
        dialog->SelectFiles(wxArrayString(1, file));
        return dialog;
    };
    struct Case
    {
        const char* dialog;
        std::function<std::unique_ptr<wxDialog>()> make;
    };
    const Case cases[] = {
        {"image", [&] { return with(std::make_unique<ImageConverter>(wxTheApp->GetTopWindow()), picture); }},
        {"audio", [&] { return with(std::make_unique<AudioConverter>(wxTheApp->GetTopWindow()), sound); }},
    };
    // Declared after the output and the temporary folder, so it is destroyed before either of
    // them.
    const ReadOnlyFolder programFolder(FolderOfExecutable());
    // Root, for one, writes regardless of permission bits; the conversion would then not meet the
    // refusal this test needs.
    if (!programFolder.Refused())
        GTEST_SKIP() << "this thread can still write in the program's folder";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dialog);
        const std::unique_ptr<wxDialog> dialog = c.make();
        wxTEST_DIALOG(Click(FindByLabel<wxButton>(dialog.get(), "Converti")),
                      ExpectMessageBox(expected::kFolderNotCreated));
    }
}

#endif
