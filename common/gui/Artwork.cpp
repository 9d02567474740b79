#include "common/gui/Artwork.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/imagpng.h>

// The bytes of resources/*.png, compiled in so that the pictures need no file
// beside the program wherever it is installed. The logo's version at twice
// its size is the program's icon.
#include "AudioButton2xPng.h"
#include "AudioButtonPng.h"
#include "ImageButton2xPng.h"
#include "ImageButtonPng.h"
#include "LogoPng.h"
#include "ProgramIconPng.h"

namespace
{
template <size_t Once, size_t Twice>
wxBitmapBundle Bundle(const unsigned char (&once)[Once], const unsigned char (&twice)[Twice])
{
    AddPngReader();
    return wxBitmapBundle::FromBitmaps(wxBitmap::NewFromPNGData(once, Once), wxBitmap::NewFromPNGData(twice, Twice));
}
} // namespace

void AddPngReader()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
}

wxBitmapBundle ImageTaskPicture()
{
    return Bundle(kImageButtonPng, kImageButton2xPng);
}

wxBitmapBundle AudioTaskPicture()
{
    return Bundle(kAudioButtonPng, kAudioButton2xPng);
}

wxBitmapBundle LogoPicture()
{
    return Bundle(kLogoPng, kProgramIconPng);
}
