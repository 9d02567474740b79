#include "image/ImageConverter.h"

#include <wx/utils.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "common/Batch.h"
#include "common/gui/AccessibleLabel.h"
#include "common/gui/ConversionRun.h"
#include "common/gui/DialogKeys.h"
#include "common/gui/DialogWorkerOptions.h"
#include "common/gui/FileDialogWildcard.h"
#include "common/gui/FileDrop.h"
#include "common/gui/ReceivedFiles.h"
#include "common/gui/PickedFile.h"
#include "common/gui/ProgramIcons.h"
#include "common/gui/WindowLayout.h"
#include "image/ImageJob.h"
#include "image/ImageFormats.h"

namespace
{
const wxSize kFieldSize(150, 25);
const wxSize kButtonSize(120, 50);
// How many picked files the size fields try before they stay as they are.
constexpr size_t kSizeReadTries = 5;

wxTextCtrl* CreateSizeField(wxWindow* parent)
{
    return new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxPoint(0, 0), parent->FromDIP(kFieldSize), 0,
                          wxTextValidator(wxFILTER_NUMERIC), "text");
}

wxStaticText* CreateLabel(wxWindow* parent, const wxString& text)
{
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
}

wxButton* CreateButton(wxWindow* parent, const wxString& label)
{
    return new wxButton(parent, wxID_ANY, label, wxPoint(0, 0), parent->FromDIP(kButtonSize), 0, wxDefaultValidator,
                        "button");
}
} // namespace

ImageConverter::ImageConverter(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Conversione e scalatura immagini", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog")
{
    SetIcons(ProgramIcons());
    SizeWithinDisplay(this, wxSize(800, 700));
    wxWindow* panel = NewContentPanel(this);
    // Creation order is the keyboard order, and the screen's: file, format,
    // width, height, "Converti". Each label comes just before what it names.
    auto* heading = CreateLabel(panel, "Converti o scala immagine");
    auto* selectButton = CreateButton(panel, "Seleziona file");
    auto* formatLabel = CreateLabel(panel, "Converti in:");
    m_formatChoice = new wxChoice(panel, wxID_ANY, wxPoint(0, 0), FromDIP(wxSize(150, 30)), ImageFormatLabels(), 0,
                                  wxDefaultValidator, "choice");
    m_formatChoice->SetSelection(0);
    auto* widthLabel = CreateLabel(panel, "Larghezza:");
    m_widthCtrl = CreateSizeField(panel);
    auto* heightLabel = CreateLabel(panel, "Altezza:");
    m_heightCtrl = CreateSizeField(panel);
    auto* convertButton = CreateButton(panel, "Converti");
    // Below "Converti", so that it moves nothing above it.
    m_selectionLine = CreateLabel(panel, wxEmptyString);
    NameByLabel(formatLabel, m_formatChoice);
    NameByLabel(widthLabel, m_widthCtrl);
    NameByLabel(heightLabel, m_heightCtrl);

    heading->SetFont(TitleFont());
    formatLabel->SetFont(LabelFont());
    heightLabel->SetFont(LabelFont());
    widthLabel->SetFont(LabelFont());

    SetColumn(panel, {{heading, 5, wxALL},
                      {selectButton, 25},
                      {formatLabel, 30},
                      {m_formatChoice, 5},
                      {widthLabel, 30},
                      {m_widthCtrl, 5},
                      {heightLabel, 30},
                      {m_heightCtrl, 5},
                      {convertButton, 30},
                      {m_selectionLine, 10}});

    selectButton->SetFocus();
    SetDropTarget(new FileDrop([this](const wxArrayString& paths) { SelectFiles(paths); }));
    CloseOnEscape(this);

    selectButton->Bind(wxEVT_BUTTON, &ImageConverter::OnSelectFile, this);
    convertButton->Bind(wxEVT_BUTTON, &ImageConverter::OnConvert, this);
    m_formatChoice->Bind(wxEVT_CHOICE, &ImageConverter::OnFormatChanged, this);
}

void ImageConverter::OnSelectFile(wxCommandEvent&)
{
    wxFileDialog dialog(this, "Seleziona Immagine", wxEmptyString, wxEmptyString,
                        AnyCaseWildcard(ImageSourceWildcard()), wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (const std::optional<wxArrayString> paths = PickedFiles(dialog))
        SelectFiles(*paths);
}

void ImageConverter::SelectFiles(const wxArrayString& paths, const std::vector<FileResult>& leftOut)
{
    m_selectedPaths = paths;
    m_leftOut = leftOut;
    m_selectionLine->SetLabel(BatchTexts::Selection(paths));
    RelayoutColumn(m_selectionLine->GetParent());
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
    const bool batch = m_selectedPaths.size() > 1;
    const auto conversionFor = [&](const wxString& path) -> Conversion {
        const ImageRequest request{path, label, m_widthCtrl->GetValue(), m_heightCtrl->GetValue(), 0, batch};
        return [request](const WorkerOptions& options) { return ConvertImageInWorker(request, options); };
    };
    std::vector<PlannedConversion> conversions = PlanConversions(m_selectedPaths, label, conversionFor);
    AddLeftOut(conversions, m_leftOut);
    const RunResults run = RunConversions(this, std::move(conversions));
    ReportRun(nullptr, run, kImageBatch, label);
}

void ImageConverter::UpdateSizeFields()
{
    const std::optional<PixelSize> size = FirstReadableSize();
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

// The fields show the first picked picture whose size can be read, so that
// an unreadable first file does not leave them empty for the rest.
std::optional<PixelSize> ImageConverter::FirstReadableSize() const
{
    size_t tried = 0;
    for (const wxString& path : m_selectedPaths)
    {
        // Each read may take up to its limit on a hostile file: a few are enough.
        if (path.empty() || tried++ == kSizeReadTries)
            break;
        if (const std::optional<PixelSize> size = ImageSizeInWorker(path, DialogWorkerOptions()))
            return size;
    }
    return std::nullopt;
}
