/*
 * Lets the user gather audio files, pick a target format and run the batch. The buttons, a drop
 * and the main window's handed files all end in SelectFiles, which keeps the paths and the
 * left-out results together and shows the selection. OnConvert turns both into a plan, runs it,
 * reports it, and then loads whatever was queued meanwhile as the next selection.
 */
#include "audio/AudioConverter.h"

#include <wx/utils.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "audio/AudioJob.h"
#include "audio/AudioFormats.h"
#include "common/Batch.h"
#include "common/gui/AccessibleLabel.h"
#include "common/gui/ConversionRun.h"
#include "common/gui/DialogKeys.h"
#include "common/gui/FileDialogWildcard.h"
#include "common/gui/FileDrop.h"
#include "common/gui/ReceivedFiles.h"
#include "common/gui/PickedFile.h"
#include "common/gui/ProgramIcons.h"
#include "common/gui/WindowLayout.h"

AudioConverter::AudioConverter(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Conversione audio")
{
    SetIcons(ProgramIcons());
    SizeWithinDisplay(this, wxSize(800, 700));
    wxWindow* panel = NewContentPanel(this);
    const wxSize buttonSize = FromDIP(wxSize(120, 50));

    // Creation order is the keyboard order, and the screen's: file, folder,
    // format, "Converti". The label comes just before the list it names.
    auto* title = new wxStaticText(panel, wxID_ANY, "Conversione audio");
    auto* selectButton = new wxButton(panel, wxID_ANY, "Seleziona file", wxPoint(0, 0), buttonSize);
    auto* folderButton = new wxButton(panel, wxID_ANY, "Seleziona cartella", wxPoint(0, 0), buttonSize);
    auto* formatLabel = new wxStaticText(panel, wxID_ANY, "Converti in:");
    m_formatChoice = new wxChoice(panel, wxID_ANY, wxPoint(0, 0), FromDIP(wxSize(150, 30)), AudioFormatLabels());
    // Preselecting the first label (MP3 in the format table) means OnConvert reads a real format
    // even when the user never touches the list.
    m_formatChoice->SetSelection(0);
    auto* convertButton = new wxButton(panel, wxID_ANY, "Converti", wxPoint(0, 0), buttonSize);
    // Below "Converti", so that it moves nothing above it.
    m_selectionLine = new wxStaticText(panel, wxID_ANY, wxEmptyString);
    NameByLabel(formatLabel, m_formatChoice);

    title->SetFont(TitleFont());
    formatLabel->SetFont(LabelFont());

    SetColumn(panel, {{title, 5, wxALL},
                      {selectButton, 25, wxTOP, folderButton},
                      {formatLabel, 30},
                      {m_formatChoice, 5},
                      {convertButton, 30},
                      {m_selectionLine, 10}});

    selectButton->SetFocus();
    SetDropTarget(new FileDrop([this](const wxArrayString& paths) { SelectFiles(paths); }));
    CloseOnEscape(this);

    selectButton->Bind(wxEVT_BUTTON, &AudioConverter::OnSelectFile, this);
    folderButton->Bind(wxEVT_BUTTON, &AudioConverter::OnSelectFolder, this);
    convertButton->Bind(wxEVT_BUTTON, &AudioConverter::OnConvert, this);
}

void AudioConverter::OnSelectFile(wxCommandEvent&)
{
    wxFileDialog dialog(this, "Seleziona Audio", wxEmptyString, wxEmptyString, AnyCaseWildcard(AudioSourceWildcard()),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
    // Without a value the previous selection and its left-out files stay as they were.
    if (const std::optional<wxArrayString> paths = PickedFiles(dialog))
        SelectFiles(*paths);
}

void AudioConverter::OnSelectFolder(wxCommandEvent&)
{
    wxDirDialog dialog(this, "Seleziona cartelle di file audio", wxEmptyString, wxDD_DIR_MUST_EXIST | wxDD_MULTIPLE);
    if (const std::optional<wxArrayString> paths = PickedFolders(dialog))
        SelectFiles(*paths);
}

// Replaces, never adds: a pick or a drop passes no left-out list, so the default empty one also
// clears the results kept from an earlier hand-over.
void AudioConverter::SelectFiles(const wxArrayString& paths, const std::vector<FileResult>& leftOut)
{
    m_selectedPaths = paths;
    m_leftOut = leftOut;
    m_selectionLine->SetLabel(BatchTexts::Selection(paths));
    RelayoutColumn(m_selectionLine->GetParent());
}

// Since SelectFiles overwrites both fields, the full lists are built first: two files left out
// before and one now give three.
void AudioConverter::AddFiles(const wxArrayString& paths, const std::vector<FileResult>& leftOut)
{
    std::vector<FileResult> allLeftOut = m_leftOut;
    allLeftOut.insert(allLeftOut.end(), leftOut.begin(), leftOut.end());
    SelectFiles(JoinedSelection(m_selectedPaths, paths), allLeftOut);
}

void AudioConverter::OnConvert(wxCommandEvent&)
{
    const wxString label = m_formatChoice->GetStringSelection();
    // Borrowing the label by reference works because it lives in OnConvert until the run is over.
    // The inner function holds its own copies of the request and subfolder, as the path arguments
    // belong to the caller and may be gone when it runs.
    const auto conversionFor = [&label](const wxString& path, const wxString& subfolder) -> Conversion {
        const AudioRequest request{path, label};
        return [request, subfolder](const WorkerOptions& options) {
            return ConvertAudioInWorker(request, options, subfolder);
        };
    };
    ConversionPlan plan(m_selectedPaths, label, IsAudioSourceFileName, conversionFor, m_leftOut);
    const RunResults run = RunConversions(this, plan);
    ReportRun(this, run, kAudioBatch, label);
    if (!run.queued.empty())
    {
        // Files handed over during the run are sorted for audio here, and those of another kind
        // become left out. They take the place of the selection just converted; with nothing
        // queued that selection stays, ready for a second format.
        const ReceivedFiles queued = SortReceivedFilesFor(FileKind::Audio, run.queued);
        SelectFiles(queued.chosen, queued.leftOut);
    }
}
