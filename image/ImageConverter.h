#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <wx/arrstr.h>
#include <wx/dialog.h>

#include "common/Batch.h"
#include "common/PixelSize.h"
#include "image/ImageRequest.h"

class wxChoice;
class wxStaticText;
class wxTextCtrl;

// The dialog that converts and scales images, one or several at once.
class ImageConverter : public wxDialog
{
public:
    explicit ImageConverter(wxWindow* parent);

    // Takes these files as "Seleziona file" would (a drop does the same).
    // Files left out of those handed over are named in the batch's box.
    void SelectFiles(const wxArrayString& paths, const std::vector<FileResult>& leftOut = {});
    // Adds these to the selection and to those left out: what later starts
    // of the program hand over while the dialog is open.
    void AddFiles(const wxArrayString& paths, const std::vector<FileResult>& leftOut);

private:
    void OnSelectFile(wxCommandEvent& event);
    void OnSelectFolder(wxCommandEvent& event);
    void OnFormatChanged(wxCommandEvent& event);
    void OnConvert(wxCommandEvent& event);
    void UpdateSizeFields();
    std::optional<PixelSize> FirstReadableSize() const;
    bool IsBatch() const;
    ImageRequest::Width WidthRule() const;

    wxTextCtrl* m_widthCtrl;
    wxTextCtrl* m_heightCtrl;
    wxChoice* m_formatChoice;
    wxStaticText* m_selectionLine;
    wxArrayString m_selectedPaths;
    // What the size fields were given from the first picture's own size,
    // while they still show it.
    std::optional<std::pair<wxString, wxString>> m_ownSizeShown;
    std::vector<FileResult> m_leftOut;
};
