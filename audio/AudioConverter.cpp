#include "audio/AudioConverter.h"

#include <wx/utils.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/font.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "audio/AudioConversion.h"
#include "audio/AudioFormats.h"
#include "common/Batch.h"
#include "common/gui/ConversionRun.h"
#include "common/gui/FileDialogWildcard.h"
#include "common/gui/FileDrop.h"
#include "common/gui/PickedFile.h"
#include "common/gui/ProgramIcons.h"

AudioConverter::AudioConverter(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Conversione audio", wxDefaultPosition, wxSize(800, 700))
{
    SetIcons(ProgramIcons());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const wxFont titleFont(20, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    const wxFont labelFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);

    // Creation order is the keyboard order: "Seleziona file", "Converti", list.
    auto* title = new wxStaticText(this, wxID_ANY, "Conversione audio");
    auto* formatLabel = new wxStaticText(this, wxID_ANY, "Converti in:");
    auto* selectButton = new wxButton(this, wxID_ANY, "Seleziona file", wxPoint(0, 0), wxSize(120, 50));
    auto* convertButton = new wxButton(this, wxID_ANY, "Converti", wxPoint(0, 0), wxSize(120, 50));
    m_formatChoice = new wxChoice(this, wxID_ANY, wxPoint(0, 0), wxSize(150, 30), AudioFormatLabels());
    m_formatChoice->SetSelection(0);
    // Below "Converti", so that it moves nothing above it.
    m_selectionLine = new wxStaticText(this, wxID_ANY, wxEmptyString);

    title->SetFont(titleFont);
    formatLabel->SetFont(labelFont);

    SetSizer(sizer);
    sizer->Add(title, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    sizer->Add(selectButton, 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 25);
    sizer->Add(formatLabel, 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 30);
    sizer->Add(m_formatChoice, 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 5);
    sizer->Add(convertButton, 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 30);
    sizer->Add(m_selectionLine, 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 10);

    selectButton->SetFocus();
    SetDropTarget(new FileDrop([this](const wxArrayString& paths) { SelectFiles(paths); }));

    selectButton->Bind(wxEVT_BUTTON, &AudioConverter::OnSelectFile, this);
    convertButton->Bind(wxEVT_BUTTON, &AudioConverter::OnConvert, this);
}

void AudioConverter::OnSelectFile(wxCommandEvent&)
{
    wxFileDialog dialog(this, "Seleziona Audio", wxEmptyString, wxEmptyString,
                        AnyCaseWildcard(AudioSourceWildcard()),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
    if (const std::optional<wxArrayString> paths = PickedFiles(dialog))
        SelectFiles(*paths);
}

void AudioConverter::SelectFiles(const wxArrayString& paths)
{
    m_selectedPaths = paths;
    m_selectionLine->SetLabel(BatchTexts::Selection(paths));
    Layout();
}

void AudioConverter::OnConvert(wxCommandEvent&)
{
    const wxString label = m_formatChoice->GetStringSelection();
    const auto conversionFor = [&](const wxString& path) -> Conversion {
        const AudioRequest request{path, label};
        return [request](const WorkerOptions& options) { return ConvertAudioInWorker(request, options); };
    };
    const ConversionsRun run = RunConversions(this, PlanConversions(m_selectedPaths, label, conversionFor));
    ReportRun(this, run, kAudioBatch);
}
