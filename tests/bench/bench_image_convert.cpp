// Runs one image conversion as the dialog's "Converti" does, for the benchmark
// script: bench_image_convert <source> <label> <width> <output folder>.
// Prints nothing on success, the outcome's text otherwise.
#include <cstdio>

#include <wx/filename.h>
#include <wx/init.h>

#include "image/FreeImageBitmap.h"
#include "image/ImageConversion.h"

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: %s <source> <label> <width> <output folder>\n", argv[0]);
        return 2;
    }
    wxInitializer wx;
    FreeImage_Initialise(FALSE);

    const wxString folder = wxString::FromUTF8(argv[4]);
    if (!wxFileName::DirExists(folder))
        wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
    // The height field only has to pass the size check; the width drives the size.
    const Outcome outcome = ConvertImage(
        {wxString::FromUTF8(argv[1]), argv[2], argv[3], "1"},
        [&folder](const wxString&) { return folder; });

    FreeImage_DeInitialise();
    if (outcome.icon == wxICON_INFORMATION)
        return 0;
    std::fprintf(stderr, "%s\n", outcome.text.utf8_str().data());
    return 1;
}
