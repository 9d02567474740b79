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
#include "common/gui/FileDialogWildcard.h"
#include "common/gui/PickedFile.h"
#include "common/gui/DialogWorkerOptions.h"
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

    title->SetFont(titleFont);
    formatLabel->SetFont(labelFont);

    SetSizer(sizer);
    sizer->Add(title, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    sizer->Add(selectButton, 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 25);
    sizer->Add(formatLabel, 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 30);
    sizer->Add(m_formatChoice, 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 5);
    sizer->Add(convertButton, 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 30);

    selectButton->SetFocus();

    selectButton->Bind(wxEVT_BUTTON, &AudioConverter::OnSelectFile, this);
    convertButton->Bind(wxEVT_BUTTON, &AudioConverter::OnConvert, this);
}

void AudioConverter::OnSelectFile(wxCommandEvent&)
{
    wxFileDialog dialog(this, "Seleziona Audio", wxEmptyString, wxEmptyString,
                        AnyCaseWildcard("Audio (*.mp3;*.wav;*.ogg)|*.mp3;*.wav;*.ogg"),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (const std::optional<wxString> picked = PickedFile(dialog))
        m_selectedPath = *picked;
}

void AudioConverter::OnConvert(wxCommandEvent&)
{
    const AudioRequest request{m_selectedPath, m_formatChoice->GetStringSelection()};
    const Outcome outcome = [&] {
        wxBusyCursor busy;
        return ConvertAudioInWorker(request, DialogWorkerOptions());
    }();
    wxMessageBox(outcome.text, outcome.caption, wxOK | outcome.icon, this);
}
