#include "image/ImageConverter.h"

#include <wx/utils.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/font.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "common/Batch.h"
#include "common/gui/ConversionRun.h"
#include "common/gui/DialogWorkerOptions.h"
#include "common/gui/FileDialogWildcard.h"
#include "common/gui/FileDrop.h"
#include "common/gui/PickedFile.h"
#include "common/gui/ProgramIcons.h"
#include "image/ImageJob.h"
#include "image/ImageFormats.h"

namespace
{
const wxSize kFieldSize(150, 25);
const wxSize kButtonSize(120, 50);

wxTextCtrl* CreateSizeField(wxWindow* parent)
{
    return new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxPoint(0, 0), kFieldSize, 0,
                          wxTextValidator(wxFILTER_NUMERIC), "text");
}

wxStaticText* CreateLabel(wxWindow* parent, const wxString& text)
{
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
}

wxButton* CreateButton(wxWindow* parent, const wxString& label)
{
    return new wxButton(parent, wxID_ANY, label, wxPoint(0, 0), kButtonSize, 0, wxDefaultValidator, "button");
}
} // namespace

ImageConverter::ImageConverter(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Conversione e scalatura immagini", wxDefaultPosition, wxSize(800, 700),
               wxDEFAULT_DIALOG_STYLE, "dialog")
{
    SetIcons(ProgramIcons());
    // Creation order is the keyboard order: fields, "Seleziona file", "Converti", list.
    m_widthCtrl = CreateSizeField(this);
    m_heightCtrl = CreateSizeField(this);
    auto* heading = CreateLabel(this, "Converti o scala immagine");
    auto* formatLabel = CreateLabel(this, "Converti in:");
    auto* selectButton = CreateButton(this, "Seleziona file");
    auto* widthLabel = CreateLabel(this, "Larghezza:");
    auto* heightLabel = CreateLabel(this, "Altezza:");
    auto* convertButton = CreateButton(this, "Converti");
    m_formatChoice = new wxChoice(this, wxID_ANY, wxPoint(0, 0), wxSize(150, 30), ImageFormatLabels(), 0,
                                  wxDefaultValidator, "choice");
    m_formatChoice->SetSelection(0);
    // Below "Converti", so that it moves nothing above it.
    m_selectionLine = CreateLabel(this, wxEmptyString);

    heading->SetFont(wxFont(20, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    const wxFont labelFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    formatLabel->SetFont(labelFont);
    heightLabel->SetFont(labelFont);
    widthLabel->SetFont(labelFont);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    sizer->Add(heading, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    sizer->Add(selectButton, 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 25);
    sizer->Add(formatLabel, 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 30);
    sizer->Add(m_formatChoice, 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 5);
    sizer->Add(widthLabel, 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 30);
    sizer->Add(m_widthCtrl, 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 5);
    sizer->Add(heightLabel, 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 30);
    sizer->Add(m_heightCtrl, 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 5);
    sizer->Add(convertButton, 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 30);
    sizer->Add(m_selectionLine, 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 10);

    selectButton->SetFocus();
    SetDropTarget(new FileDrop([this](const wxArrayString& paths) { SelectFiles(paths); }));

    selectButton->Bind(wxEVT_BUTTON, &ImageConverter::OnSelectFile, this);
    convertButton->Bind(wxEVT_BUTTON, &ImageConverter::OnConvert, this);
    m_formatChoice->Bind(wxEVT_CHOICE, &ImageConverter::OnFormatChanged, this);
}

void ImageConverter::OnSelectFile(wxCommandEvent&)
{
    wxFileDialog dialog(this, "Seleziona Immagine", wxEmptyString, wxEmptyString,
                        AnyCaseWildcard("Immagini (*.png;*.jpg;*.jpeg;*.webp;*.ico;*.bmp;*.xpm;*.tif;*.tiff;*.tga)"
                                        "|*.bmp;*.xpm;*.jpg;*.jpeg;*.png;*.tif;*.tiff;*.ico;*.tga;*.webp"),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE, wxDefaultPosition, wxDefaultSize,
                        "filedlg");
    if (const std::optional<wxArrayString> paths = PickedFiles(dialog))
        SelectFiles(*paths);
}

void ImageConverter::SelectFiles(const wxArrayString& paths)
{
    m_selectedPaths = paths;
    m_selectionLine->SetLabel(BatchTexts::Selection(paths));
    Layout();
    UpdateSizeFields();
}

void ImageConverter::OnFormatChanged(wxCommandEvent&)
{
    UpdateSizeFields();
}

// Every file gets the same format and width; each one's height follows its
// own aspect ratio.
void ImageConverter::OnConvert(wxCommandEvent&)
{
    const wxString label = m_formatChoice->GetStringSelection();
    const auto conversionFor = [&](const wxString& path) -> Conversion {
        const ImageRequest request{path, label, m_widthCtrl->GetValue(), m_heightCtrl->GetValue()};
        return [request](const WorkerOptions& options) { return ConvertImageInWorker(request, options); };
    };
    const ConversionsRun run = RunConversions(this, PlanConversions(m_selectedPaths, label, conversionFor));
    ReportRun(nullptr, run, kImageBatch);
}

void ImageConverter::UpdateSizeFields()
{
    if (m_selectedPaths.empty() || m_selectedPaths[0].empty())
        return;
    const std::optional<PixelSize> size = ImageSizeInWorker(m_selectedPaths[0], DialogWorkerOptions());
    if (!size)
        return;

    const ImageFormat* format = FindImageFormat(m_formatChoice->GetStringSelection());
    if (format && ExceedsSizeLimit(*format, size->width, size->height))
    {
        const wxString side = wxString::Format("%u", *format->sideLimit);
        m_widthCtrl->SetValue(side);
        m_heightCtrl->SetValue(side);
        return;
    }
    m_widthCtrl->SetValue(wxString::Format("%u", size->width));
    m_heightCtrl->SetValue(wxString::Format("%u", size->height));
}
