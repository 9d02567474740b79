// Runs one image conversion as the dialog's "Converti" does, for the benchmark
// script: bench_image_convert [--whole-decode] <source> <label> <width> <output folder>.
// Prints nothing on success, the outcome's text otherwise.
//
// bench_image_convert --turn-cost <source> prints the median time, in
// milliseconds, that turning the decoded source a quarter takes: what an
// upright photo stored on its side costs over one stored upright.
//
// With --whole-decode it makes the same result from a source decoded at its
// full size, with the same Lanczos filter and the same writer: the reference
// that a reduced decode of a JPEG is compared with.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/init.h>

#include "common/NativePath.h"
#include "common/OutputPaths.h"
#include "image/FreeImageBitmap.h"
#include "image/ImageConversion.h"
#include "image/ImageFormats.h"

namespace
{
bool ConvertWholeDecoded(const wxString& source, const wxString& label, int width,
                         const wxString& folder)
{
    const std::string file = FileSystemPath(source);
    FreeImageBitmap image(FreeImage_Load(FreeImage_GetFileType(file.c_str()), file.c_str(), 0));
    if (image && FreeImage_GetBPP(image.get()) != 24)
        image.reset(FreeImage_ConvertTo24Bits(image.get()));
    if (!image)
        return false;
    const double height =
        std::trunc(double(FreeImage_GetHeight(image.get())) / FreeImage_GetWidth(image.get()) * width);
    image.reset(FreeImage_Rescale(image.get(), width, height < 1 ? 1 : int(height), FILTER_LANCZOS3));
    const std::string output = FileSystemPath(OutputFilePath(folder, source, label));
    return image && FreeImage_Save(FindImageFormat(label)->format, image.get(), output.c_str(), 0);
}
double MedianTurnMilliseconds(const char* source)
{
    const FreeImageBitmap image(FreeImage_Load(FreeImage_GetFileType(source), source, JPEG_ACCURATE));
    if (!image)
        return -1;
    std::vector<double> times;
    for (int i = 0; i < 7; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        const FreeImageBitmap turned(FreeImage_Rotate(image.get(), -90));
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--turn-cost") == 0)
    {
        FreeImage_Initialise(FALSE);
        std::printf("%.1f\n", MedianTurnMilliseconds(argv[2]));
        FreeImage_DeInitialise();
        return 0;
    }
    const bool wholeDecode = argc == 6 && std::strcmp(argv[1], "--whole-decode") == 0;
    if (argc != 5 && !wholeDecode)
    {
        std::fprintf(stderr, "usage: %s [--whole-decode] <source> <label> <width> <output folder>\n",
                     argv[0]);
        return 2;
    }
    char** args = wholeDecode ? argv + 2 : argv + 1;
    wxInitializer wx;
    FreeImage_Initialise(FALSE);

    const wxString source = wxString::FromUTF8(args[0]);
    const wxString folder = wxString::FromUTF8(args[3]);
    if (!wxFileName::DirExists(folder))
        wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
    if (wholeDecode)
    {
        const bool converted = ConvertWholeDecoded(source, args[1], std::atoi(args[2]), folder);
        FreeImage_DeInitialise();
        return converted ? 0 : 1;
    }
    // The height field only has to pass the size check; the width drives the size.
    const Outcome outcome =
        ConvertImage({source, args[1], args[2], "1"}, [&folder](const wxString&) { return folder; });

    FreeImage_DeInitialise();
    if (outcome.icon == wxICON_INFORMATION)
        return 0;
    std::fprintf(stderr, "%s\n", outcome.text.utf8_str().data());
    return 1;
}
