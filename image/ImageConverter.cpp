/*
 * Shows the dialog that gathers images or folders, a target format and a size, and turns them into
 * conversion requests. Picks, drops and files handed over by other code all pass through
 * SelectFiles, which replaces the selection and refills the size fields from the first picture
 * that can be read. Those fields do double duty: m_ownSizeShown remembers what the code itself put
 * there, and WidthRule compares it with the current text to tell an untouched size from a typed
 * one. OnConvert then fills one shared request and makes a copy of it for each source.
 */
#include "image/ImageConverter.h"

#include <wx/utils.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "common/Batch.h"
#include "common/BatchSources.h"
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
// Both sizes are in device-independent pixels; the helpers below scale them with the parent's
// FromDIP, so the parent has to exist first.
const wxSize kFieldSize(150, 25);
const wxSize kButtonSize(120, 50);
// How many picked files the size fields try before they stay as they are.
constexpr size_t kSizeReadTries = 5;

// The numeric filter also lets signs and decimal separators through, so the text need not be a
// whole number. OnConvert passes it on as text.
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
    // Creation order is the keyboard order, and the screen's: file, folder,
    // format, width, height, "Converti". Each label comes just before what it names.
    auto* heading = CreateLabel(panel, "Converti o scala immagine");
    auto* selectButton = CreateButton(panel, "Seleziona file");
    auto* folderButton = CreateButton(panel, "Seleziona cartella");
    auto* formatLabel = CreateLabel(panel, "Converti in:");
    m_formatChoice = new wxChoice(panel, wxID_ANY, wxPoint(0, 0), FromDIP(wxSize(150, 30)), ImageFormatLabels(), 0,
                                  wxDefaultValidator, "choice");
    // A choice starts with nothing selected. Taking the first entry, PNG, means that
    // UpdateSizeFields and OnConvert find a label even if the user never touches the list.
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
                      {selectButton, 25, wxTOP, folderButton},
                      {formatLabel, 30},
                      {m_formatChoice, 5},
                      {widthLabel, 30},
                      {m_widthCtrl, 5},
                      {heightLabel, 30},
                      {m_heightCtrl, 5},
                      {convertButton, 30},
                      {m_selectionLine, 10}});

    selectButton->SetFocus();
    // The window owns its drop target and deletes it, so the captured pointer does not outlive the
    // dialog. A drop replaces the selection and, through the default argument, clears the left-out
    // files.
    SetDropTarget(new FileDrop([this](const wxArrayString& paths) { SelectFiles(paths); }));
    CloseOnEscape(this);

    selectButton->Bind(wxEVT_BUTTON, &ImageConverter::OnSelectFile, this);
    folderButton->Bind(wxEVT_BUTTON, &ImageConverter::OnSelectFolder, this);
    convertButton->Bind(wxEVT_BUTTON, &ImageConverter::OnConvert, this);
    m_formatChoice->Bind(wxEVT_CHOICE, &ImageConverter::OnFormatChanged, this);
}

void ImageConverter::OnSelectFile(wxCommandEvent&)
{
    wxFileDialog dialog(this, "Seleziona Immagine", wxEmptyString, wxEmptyString,
                        AnyCaseWildcard(ImageSourceWildcard()), wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    // Without a result from the dialog, the earlier selection and its size fields stay.
    if (const std::optional<wxArrayString> paths = PickedFiles(dialog))
        SelectFiles(*paths);
}

void ImageConverter::OnSelectFolder(wxCommandEvent&)
{
    // The folder paths themselves become the selection, not the pictures in them; IsBatch relies
    // on this to recognise a single folder.
    wxDirDialog dialog(this, "Seleziona cartelle di immagini", wxEmptyString, wxDD_DIR_MUST_EXIST | wxDD_MULTIPLE);
    if (const std::optional<wxArrayString> paths = PickedFolders(dialog))
        SelectFiles(*paths);
}

void ImageConverter::SelectFiles(const wxArrayString& paths, const std::vector<FileResult>& leftOut)
{
    // Stored before UpdateSizeFields runs, because that reads the selection from the member and
    // not from the argument.
    m_selectedPaths = paths;
    m_leftOut = leftOut;
    m_selectionLine->SetLabel(BatchTexts::Selection(paths));
    RelayoutColumn(m_selectionLine->GetParent());
    UpdateSizeFields();
}

void ImageConverter::AddFiles(const wxArrayString& paths, const std::vector<FileResult>& leftOut)
{
    // SelectFiles replaces m_leftOut, so the old entries are copied and the new ones appended
    // first: one left out earlier and two now give three.
    std::vector<FileResult> allLeftOut = m_leftOut;
    allLeftOut.insert(allLeftOut.end(), leftOut.begin(), leftOut.end());
    SelectFiles(JoinedSelection(m_selectedPaths, paths), allLeftOut);
}

void ImageConverter::OnFormatChanged(wxCommandEvent&)
{
    // A new format may bring or lift a size limit. With a 4000 x 3000 picture, ICO puts 256 in
    // both fields, and going back to PNG shows 4000 and 3000 again. Typed values are overwritten
    // whenever a size can be read.
    UpdateSizeFields();
}

// Every file gets the same format and width; each one's height follows its
// own aspect ratio, and in a batch none is enlarged unasked.
void ImageConverter::OnConvert(wxCommandEvent&)
{
    const wxString label = m_formatChoice->GetStringSelection();
    ImageRequest shared;
    shared.label = label;
    shared.widthText = m_widthCtrl->GetValue();
    shared.heightText = m_heightCtrl->GetValue();
    shared.heightFollowsPicture = IsBatch();
    shared.width = WidthRule();
    // The returned conversion holds its own copies of the request and subfolder, so it does not
    // depend on this call's arguments. Capturing shared by reference works because it is declared
    // before the plan and outlives it.
    const auto conversionFor = [&shared](const wxString& path, const wxString& subfolder) -> Conversion {
        ImageRequest request = shared;
        request.sourcePath = path;
        return [request, subfolder](const WorkerOptions& options) {
            return ConvertImageInWorker(request, options, subfolder);
        };
    };
    ConversionPlan plan(m_selectedPaths, label, IsImageFileName, conversionFor, m_leftOut);
    const RunResults run = RunConversions(this, plan);
    ReportRun(nullptr, run, kImageBatch, label);
    // Queued files replace the finished selection, after its report. With none queued, the
    // selection stays and can be converted again, say to another format.
    if (!run.queued.empty())
    {
        const ReceivedFiles queued = SortReceivedFilesFor(FileKind::Image, run.queued);
        SelectFiles(queued.chosen, queued.leftOut);
    }
}

// A folder may hold one picture or thousands: it is a batch either way.
bool ImageConverter::IsBatch() const
{
    // The size test comes before front(), which an empty selection does not have; no selection
    // counts as no batch.
    return m_selectedPaths.size() > 1 || (m_selectedPaths.size() == 1 && IsPickedFolder(m_selectedPaths.front()));
}

ImageRequest::Width ImageConverter::WidthRule() const
{
    if (!IsBatch())
        return ImageRequest::Width::AsTyped;
    // For a batch whose first picture is 4000 x 3000, untouched fields give OwnEach; changing the
    // width to 800 gives AtMostOwn. An empty m_ownSizeShown equals no pair, so fields filled from
    // a format's limit also give AtMostOwn.
    const std::pair<wxString, wxString> shown{m_widthCtrl->GetValue(), m_heightCtrl->GetValue()};
    return m_ownSizeShown == shown ? ImageRequest::Width::OwnEach : ImageRequest::Width::AtMostOwn;
}

void ImageConverter::UpdateSizeFields()
{
    const std::optional<PixelSize> size = FirstReadableSize();
    // Fields left as they were show no picture of this selection.
    m_ownSizeShown.reset();
    if (!size)
        return;

    const ImageFormat* format = FindImageFormat(m_formatChoice->GetStringSelection());
    if (format && ExceedsSizeLimit(*format, size->width, size->height))
    {
        // The limit has a value here, since ExceedsSizeLimit is true only for formats with one.
        // For ICO, 300 x 300 is 90000 pixels, over 65536, so both fields get 256; 1000 x 10 passes
        // and is shown as it is. m_ownSizeShown stays empty, as these numbers are not the
        // picture's own.
        const wxString side = wxString::Format("%u", *format->sideLimit);
        m_widthCtrl->SetValue(side);
        m_heightCtrl->SetValue(side);
        return;
    }
    // Kept as the very strings the fields receive, because WidthRule compares text, not numbers.
    m_ownSizeShown = {wxString::Format("%u", size->width), wxString::Format("%u", size->height)};
    m_widthCtrl->SetValue(m_ownSizeShown->first);
    m_heightCtrl->SetValue(m_ownSizeShown->second);
}

// The fields show the first picked picture whose size can be read, so that
// an unreadable first file does not leave them empty for the rest; a picked
// folder is walked only as far as its first pictures.
std::optional<PixelSize> ImageConverter::FirstReadableSize() const
{
    BatchSources sources(m_selectedPaths, IsImageFileName);
    // Each read may take up to its limit on a hostile file: a few are enough.
    for (size_t tried = 0; tried < kSizeReadTries; ++tried)
    {
        const std::optional<BatchSources::Source> source = sources.Next();
        if (!source || source->path.empty())
            break;
        // The call blocks the dialog until the worker answers or kSizeReadLimit passes, which is
        // why the tries are bounded. If the first five pictures cannot be read, the result is
        // empty even when a sixth could be.
        if (const std::optional<PixelSize> size = ImageSizeInWorker(source->path, DialogWorkerOptions()))
            return size;
    }
    return std::nullopt;
}
