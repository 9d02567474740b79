#include "app/MainWindow.h"

#include <memory>

#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/font.h>
#include <wx/stattext.h>

#include "app/Info.h"
#include "audio/AudioConverter.h"
#include "common/Batch.h"
#include "common/gui/Artwork.h"
#include "common/gui/ConversionRun.h"
#include "common/gui/FileDrop.h"
#include "common/gui/ReceivedFiles.h"
#include "common/gui/ProgramIcons.h"
#include "common/gui/WindowLayout.h"
#include "image/ImageConverter.h"

namespace
{
// Not resizable: the layout is drawn for the window's usual size.
constexpr long kStyle = wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX);
const wxSize kUsualSize(900, 800);
const wxPoint kInfoButtonPlace(860, 735);

void DecorateTaskButton(wxButton* button, const wxBitmapBundle& picture, const wxFont& font)
{
    button->SetBitmap(picture);
    button->SetBitmapPosition(wxLEFT);
    button->SetFont(font);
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

    DecorateTaskButton(imageButton, ImageTaskPicture(), LabelFont());
    DecorateTaskButton(audioButton, AudioTaskPicture(), LabelFont());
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

// Opens a converter dialog with the files; while it is open, handed files
// join them, those of another kind as left out.
template <class Dialog>
void ShowConverter(wxWindow* parent, const ReceivedFiles& files, std::function<void(const wxArrayString&)>& addToDialog)
{
    Dialog dialog(parent);
    dialog.SelectFiles(files.chosen, files.leftOut);
    addToDialog = [&dialog, kind = files.kind](const wxArrayString& paths) {
        const ReceivedFiles more = SortReceivedFilesFor(kind, paths);
        dialog.AddFiles(more.chosen, more.leftOut);
    };
    dialog.ShowModal();
    addToDialog = nullptr;
}
} // namespace

// The dialog opens later, so that a drop has finished (and the program has
// started) before its modal loop runs; files handed over meanwhile join it.
void MainWindow::OpenFiles(const wxArrayString& paths)
{
    if (paths.empty())
        return;
    const auto received = std::make_shared<ReceivedFiles>(SortReceivedFiles(paths));
    if (received->kind == FileKind::None)
    {
        CallAfter([this, received] {
            const Outcome box = BatchTexts::NothingToConvert(received->leftOut);
            wxMessageDialog(this, box.text, box.caption, wxOK | wxCENTRE | box.icon).ShowModal();
        });
        return;
    }
    m_addToDialog = [received](const wxArrayString& handed) {
        const ReceivedFiles more = SortReceivedFilesFor(received->kind, handed);
        received->chosen = JoinedSelection(received->chosen, more.chosen);
        received->leftOut.insert(received->leftOut.end(), more.leftOut.begin(), more.leftOut.end());
    };
    CallAfter([this, received] {
        if (received->kind == FileKind::Image)
            ShowConverter<ImageConverter>(this, *received, m_addToDialog);
        else
            ShowConverter<AudioConverter>(this, *received, m_addToDialog);
    });
}

void MainWindow::TakeHandedFiles(const wxArrayString& paths)
{
    if (paths.empty())
        return;
    if (RunGoingOn())
        QueueForAfterRun(paths);
    else if (m_addToDialog)
        m_addToDialog(paths);
    else
    {
        m_gathered = JoinedSelection(m_gathered, paths);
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
