#include "common/gui/ProgramIcons.h"

#include "common/gui/Artwork.h"

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/mstream.h>

// kProgramIconPng: the bytes of resources/convertitore-quarbo.png, compiled
// in so that the icon needs no file beside the program wherever it is installed.
#include "ProgramIconPng.h"

wxIconBundle ProgramIcons()
{
    AddPngReader();

    wxMemoryInputStream stream(kProgramIconPng, sizeof kProgramIconPng);
    const wxImage artwork(stream, wxBITMAP_TYPE_PNG);
    wxIconBundle icons;
    if (!artwork.IsOk())
        return icons;
    for (const int side : {16, 24, 32, 48, 64, 128, 256})
    {
        const wxImage image = side == artwork.GetWidth() ? artwork : artwork.Scale(side, side, wxIMAGE_QUALITY_HIGH);
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        icons.AddIcon(icon);
    }
    return icons;
}
