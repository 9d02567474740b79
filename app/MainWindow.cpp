#include "app/MainWindow.h"

#include <memory>

#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/font.h>
#include <wx/stattext.h>

#include "app/Info.h"
#include "audio/AudioConverter.h"
#include "audio/AudioFormats.h"
#include "common/Batch.h"
#include "common/BatchSources.h"
#include "common/FolderWalk.h"
#include "common/gui/ConversionRun.h"
#include "common/gui/FileDrop.h"
#include "common/gui/ProgramIcons.h"
#include "common/gui/WindowLayout.h"
#include "image/ImageConverter.h"
#include "image/ImageFormats.h"

#include "audio_button.xpm"
#include "image_button.xpm"

namespace
{
// Not resizable: the layout is drawn for the window's usual size.
constexpr long kStyle = wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX);
const wxSize kUsualSize(900, 800);
const wxPoint kInfoButtonPlace(860, 735);

void DecorateTaskButton(wxButton* button, const char* const* xpm, const wxFont& font)
{
    button->SetBitmap(wxBitmapBundle(wxBitmap(xpm)));
    button->SetBitmapPosition(wxLEFT);
    button->SetFont(font);
}

enum class FileKind
{
    Other,
    Image,
    Audio,
};

// A file by its extension, as the file dialogs list them.
FileKind KindOfFile(const wxString& path)
{
    if (IsImageFileName(path))
        return FileKind::Image;
    if (IsAudioSourceFileName(path))
        return FileKind::Audio;
    return FileKind::Other;
}

// A folder is of the kind of the first picture or sound its walk finds.
FileKind KindOf(const wxString& path)
{
    if (!IsPickedFolder(path))
        return KindOfFile(path);
    FolderWalk walk(path, [](const wxString& name) { return KindOfFile(name) != FileKind::Other; });
    const std::optional<FolderWalk::Found> first = walk.Next();
    return first ? KindOfFile(first->path) : FileKind::Other;
}
} // namespace

MainWindow::MainWindow()
    : wxFrame(nullptr, wxID_ANY, "Convertitore Quarbo", wxDefaultPosition, wxDefaultSize, kStyle), m_gathering(this)
{
    SetIcons(ProgramIcons());
    SizeWithinDisplay(this, kUsualSize);
    wxWindow* panel = NewContentPanel(this);

    // With the theme's usual padding a 20 x 20 button has no room left for its
    // label; exact fit drops the padding so the question mark shows.
    auto* infoButton = new wxButton(panel, wxID_ANY, "?", wxDefaultPosition, FromDIP(wxSize(20, 20)), wxBU_EXACTFIT);
    auto* welcome = new wxStaticText(panel, wxID_ANY, "Benvenuto nel convertitore quarbo!");
    const wxSize taskButtonSize = FromDIP(wxSize(850, 80));
    auto* imageButton = new wxButton(panel, wxID_ANY, "Converti o scala immagine", wxDefaultPosition, taskButtonSize);
    auto* audioButton = new wxButton(panel, wxID_ANY, "Converti audio", wxDefaultPosition, taskButtonSize);

    DecorateTaskButton(imageButton, image_button_xpm, LabelFont());
    DecorateTaskButton(audioButton, audio_button_xpm, LabelFont());
    welcome->SetFont(TitleFont());

    infoButton->Bind(wxEVT_BUTTON, &MainWindow::OnInfoButton, this);
    imageButton->Bind(wxEVT_BUTTON, &MainWindow::OnImageButton, this);
    audioButton->Bind(wxEVT_BUTTON, &MainWindow::OnAudioButton, this);

    SetColumn(panel, {{welcome, 5, wxALL}, {imageButton, 5, wxALL}, {audioButton, 5, wxALL}});
    PlaceInfoButton(infoButton);
    // The window's size changes only when Windows moves it to a display of
    // another scaling.
    Bind(wxEVT_SIZE, [this, infoButton](wxSizeEvent& event) {
        PlaceInfoButton(infoButton);
        event.Skip();
    });
    infoButton->SetFocus();
    SetDropTarget(new FileDrop([this](const wxArrayString& paths) { OpenFiles(paths); }));
    Bind(wxEVT_TIMER, &MainWindow::OnGathered, this);
}

// The "?" stands alone near the bottom-right corner. In a window made smaller
// than its usual size to fit the screen, it moves in with that corner.
void MainWindow::PlaceInfoButton(wxWindow* button)
{
    wxSize shortfall = FromDIP(kUsualSize) - GetSize();
    shortfall.IncTo(wxSize(0, 0));
    button->Move(FromDIP(kInfoButtonPlace) - shortfall);
}

void MainWindow::OnInfoButton(wxCommandEvent&)
{
    Info dialog(this);
    dialog.ShowModal();
}

void MainWindow::OnImageButton(wxCommandEvent&)
{
    ImageConverter dialog(this);
    dialog.ShowModal();
}

void MainWindow::OnAudioButton(wxCommandEvent&)
{
    AudioConverter dialog(this);
    dialog.ShowModal();
}

namespace
{
// How long the first handed files wait for those of the starts behind them.
constexpr int kGatheringMilliseconds = 500;

// Opens a converter dialog with the files; while it is open, handed files of
// its kind join them.
template <class Dialog>
void ShowConverter(wxWindow* parent, const wxArrayString& files, FileKind kind,
                   std::function<void(const wxArrayString&)>& addToDialog)
{
    Dialog dialog(parent);
    dialog.SelectFiles(files);
    addToDialog = [&dialog, kind](const wxArrayString& paths) {
        wxArrayString ofItsKind;
        for (const wxString& path : paths)
            if (KindOf(path) == kind)
                ofItsKind.push_back(path);
        dialog.AddFiles(ofItsKind);
    };
    dialog.ShowModal();
    addToDialog = nullptr;
}
} // namespace

// The dialog opens later, so that a drop has finished (and the program has
// started) before its modal loop runs; files handed over meanwhile join it.
void MainWindow::OpenFiles(const wxArrayString& paths)
{
    FileKind kind = FileKind::Other;
    for (size_t i = 0; i < paths.size() && kind == FileKind::Other; ++i)
        kind = KindOf(paths[i]);
    if (kind == FileKind::Other)
        return;
    auto chosen = std::make_shared<wxArrayString>();
    for (const wxString& path : paths)
        if (KindOf(path) == kind)
            chosen->push_back(path);
    m_addToDialog = [chosen, kind](const wxArrayString& handed) {
        for (const wxString& path : handed)
            if (KindOf(path) == kind)
                *chosen = JoinedSelection(*chosen, wxArrayString(1, path));
    };
    CallAfter([this, chosen, kind] {
        if (kind == FileKind::Image)
            ShowConverter<ImageConverter>(this, *chosen, kind, m_addToDialog);
        else
            ShowConverter<AudioConverter>(this, *chosen, kind, m_addToDialog);
    });
}

void MainWindow::TakeHandedFiles(const wxArrayString& paths)
{
    wxArrayString existing;
    for (const wxString& path : paths)
        if (wxFileName::FileExists(path) || wxFileName::DirExists(path))
            existing.push_back(path);
    if (existing.empty())
        return;
    if (RunGoingOn())
        QueueForAfterRun(existing);
    else if (m_addToDialog)
        m_addToDialog(existing);
    else
    {
        m_gathered = JoinedSelection(m_gathered, existing);
        if (!m_gathering.IsRunning())
            m_gathering.StartOnce(kGatheringMilliseconds);
    }
}

void MainWindow::OnGathered(wxTimerEvent&)
{
    wxArrayString gathered;
    gathered.swap(m_gathered);
    OpenFiles(gathered);
}
