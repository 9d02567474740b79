#include "app/MainWindow.h"

#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/font.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/Info.h"
#include "audio/AudioConverter.h"
#include "audio/AudioFormats.h"
#include "common/gui/FileDrop.h"
#include "common/gui/ProgramIcons.h"
#include "image/ImageConverter.h"
#include "image/ImageFormats.h"

#include "audio_button.xpm"
#include "image_button.xpm"

namespace
{
// Fixed size: the layout is drawn for exactly this window.
constexpr long kStyle = wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX);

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

// By extension, as the file dialogs list them.
FileKind KindOf(const wxString& path)
{
    const wxString extension = wxFileName(path).GetExt().Upper();
    if (ImageFormatLabels().Index(extension) != wxNOT_FOUND)
        return FileKind::Image;
    if (IsAudioSourceExtension(extension))
        return FileKind::Audio;
    return FileKind::Other;
}
} // namespace

MainWindow::MainWindow()
    : wxFrame(nullptr, wxID_ANY, "Convertitore Quarbo", wxDefaultPosition, wxSize(900, 800), kStyle)
{
    SetIcons(ProgramIcons());
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const wxFont titleFont(20, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    const wxFont buttonFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);

    // With the theme's usual padding a 20 x 20 button has no room left for its
    // label; exact fit drops the padding so the question mark shows.
    auto* infoButton = new wxButton(panel, wxID_ANY, "?", wxPoint(860, 735), wxSize(20, 20), wxBU_EXACTFIT);
    auto* welcome = new wxStaticText(panel, wxID_ANY, "Benvenuto nel convertitore quarbo!");
    auto* imageButton = new wxButton(panel, wxID_ANY, "Converti o scala immagine", wxDefaultPosition, wxSize(850, 80));
    auto* audioButton = new wxButton(panel, wxID_ANY, "Converti audio", wxDefaultPosition, wxSize(850, 80));

    DecorateTaskButton(imageButton, image_button_xpm, buttonFont);
    DecorateTaskButton(audioButton, audio_button_xpm, buttonFont);
    welcome->SetFont(titleFont);

    sizer->Add(welcome, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    sizer->Add(imageButton, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    sizer->Add(audioButton, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    infoButton->Bind(wxEVT_BUTTON, &MainWindow::OnInfoButton, this);
    imageButton->Bind(wxEVT_BUTTON, &MainWindow::OnImageButton, this);
    audioButton->Bind(wxEVT_BUTTON, &MainWindow::OnAudioButton, this);

    panel->SetSizer(sizer, true);
    infoButton->SetFocus();
    SetDropTarget(new FileDrop([this](const wxArrayString& paths) { OnDrop(paths); }));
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

// The first file of a known kind decides which dialog opens; it gets the
// dropped files of that kind. The dialog opens once the drop has finished.
void MainWindow::OnDrop(const wxArrayString& paths)
{
    FileKind kind = FileKind::Other;
    for (size_t i = 0; i < paths.size() && kind == FileKind::Other; ++i)
        kind = KindOf(paths[i]);
    wxArrayString chosen;
    for (const wxString& path : paths)
        if (KindOf(path) == kind)
            chosen.push_back(path);
    if (kind == FileKind::Image)
        CallAfter([this, chosen] {
            ImageConverter dialog(this);
            dialog.SelectFiles(chosen);
            dialog.ShowModal();
        });
    else if (kind == FileKind::Audio)
        CallAfter([this, chosen] {
            AudioConverter dialog(this);
            dialog.SelectFiles(chosen);
            dialog.ShowModal();
        });
}
