// Runs one image conversion as the dialog's "Converti" does, for the benchmark
// script: bench_image_convert [--whole-decode] <source> <label> <width> <output folder>.
// Prints nothing on success, the outcome's text otherwise.
//
// bench_image_convert --scale-cost <source> <width> prints the median times,
// in milliseconds, that scaling the decoded source to that width takes with
// the program's filter on every core, on one core, and in one
// FreeImage_Rescale call, in turns.
//
// bench_image_convert --webp-sizes <picture> <file> writes the picture as
// WebP to <file> as the program does and prints that file's size and the
// size FreeImage's own WebP writer (method 6) gives the same pixels, in bytes.
//
// bench_image_convert --decode-scale <k> <source> <width> <output> writes
// the JPEG decoded by libjpeg at 1/k of its size (k = 1, 2, 4 or 8) with the
// accurate DCT and scaled with the program's filter, as a PNG or BMP by the
// output's name: how much each reduced decode costs in quality.
//
// bench_image_convert --in-worker <source> <label> <width> runs the same
// conversion in the program's worker, as the program does (a fresh worker,
// locked down, handed its two files), given the cores of this process's
// affinity, and prints its wall time, its CPU time and its peak memory (see
// WorkerFigures.h). The result goes to the program's own output folder next
// to this driver.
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
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/filename.h>
#include <wx/init.h>

#include "common/UsableCores.h"
#include "WorkerFigures.h"
#include "common/NativePath.h"
#include "common/OutputFile.h"
#include "common/OutputPaths.h"
#include "common/WorkerJob.h"
#include "image/codec/FreeImageBitmap.h"
#include "InProcessConversion.h"
#include "image/ImageFormats.h"
#include "image/ImageJob.h"
#include "image/codec/ImageScaling.h"
#include "image/codec/WebpWriter.h"

namespace
{
bool ConvertWholeDecoded(const wxString& source, const wxString& label, int width, const wxString& folder)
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
double Milliseconds(const std::function<void()>& job)
{
    const auto start = std::chrono::steady_clock::now();
    job();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool PrintScaleCost(const char* source, int width)
{
    const FreeImageBitmap image(FreeImage_Load(FreeImage_GetFileType(source), source, JPEG_ACCURATE));
    if (!image)
        return false;
    const int height = int(double(FreeImage_GetHeight(image.get())) / FreeImage_GetWidth(image.get()) * width);
    std::vector<double> strips, oneCore, oneCall;
    for (int i = 0; i < 7; ++i)
    {
        strips.push_back(
            Milliseconds([&] { ScaleWithLanczos(FreeImageBitmap(FreeImage_Clone(image.get())), width, height); }));
        oneCore.push_back(
            Milliseconds([&] { ScaleWithLanczos(FreeImageBitmap(FreeImage_Clone(image.get())), width, height, 1); }));
        oneCall.push_back(Milliseconds([&] {
            const FreeImageBitmap copy(FreeImage_Clone(image.get()));
            const FreeImageBitmap scaled(FreeImage_Rescale(copy.get(), width, height, FILTER_LANCZOS3));
        }));
    }
    std::printf("%.1f %.1f %.1f\n", Median(strips), Median(oneCore), Median(oneCall));
    return true;
}
bool WriteReducedDecode(int scale, const char* source, int width, const char* output)
{
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(source);
    const FreeImageBitmap header(FreeImage_Load(format, source, FIF_LOAD_NOPIXELS));
    if (!header || scale < 1)
        return false;
    const unsigned fullWidth = FreeImage_GetWidth(header.get()), fullHeight = FreeImage_GetHeight(header.get());
    // FreeImage decodes at 1/k when the longer side over this hint is at least k.
    const unsigned hint = scale == 1 ? 0 : std::max(fullWidth, fullHeight) / unsigned(scale);
    FreeImageBitmap image(FreeImage_Load(format, source, JPEG_ACCURATE | int(hint << 16)));
    if (image && FreeImage_GetBPP(image.get()) != 24)
        image.reset(FreeImage_ConvertTo24Bits(image.get()));
    if (!image || FreeImage_GetWidth(image.get()) != (fullWidth + unsigned(scale) - 1) / unsigned(scale))
        return false;
    const double height = std::trunc(double(fullHeight) / fullWidth * width);
    image = ScaleWithLanczos(std::move(image), width, height < 1 ? 1 : int(height));
    return image && FreeImage_Save(FreeImage_GetFIFFromFilename(output), image.get(), output, 0);
}

bool PrintWebpSizes(const char* picture, const char* file)
{
    const FreeImageBitmap image(FreeImage_Load(FreeImage_GetFileType(picture), picture, 0));
    if (!image)
        return false;
    OutputFile output(wxString::FromUTF8(file));
    if (!WriteWebp(image.get(), 0, output) || !output.Publish())
        return false;
    FIMEMORY* memory = FreeImage_OpenMemory();
    const bool saved = FreeImage_SaveToMemory(FIF_WEBP, image.get(), memory, 0);
    const long freeImageSize = saved ? FreeImage_TellMemory(memory) : 0;
    FreeImage_CloseMemory(memory);
    std::printf("%llu %ld\n", static_cast<unsigned long long>(std::filesystem::file_size(file)), freeImageSize);
    return saved;
}
bool ConvertInWorker(const char* source, const char* label, const char* width)
{
    WorkerOptions options;
    options.cores = UsableCores();
    const Outcome outcome = ConvertImageInWorker({wxString::FromUTF8(source), label, width, "1"}, options);
    if (outcome.icon == wxICON_INFORMATION)
        return true;
    std::fprintf(stderr, "%s\n", outcome.text.utf8_str().data());
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--webp-sizes") == 0)
    {
        FreeImage_Initialise(FALSE);
        const bool measured = PrintWebpSizes(argv[2], argv[3]);
        FreeImage_DeInitialise();
        return measured ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "--scale-cost") == 0)
    {
        FreeImage_Initialise(FALSE);
        const bool measured = PrintScaleCost(argv[2], std::atoi(argv[3]));
        FreeImage_DeInitialise();
        return measured ? 0 : 1;
    }
    if (argc == 6 && std::strcmp(argv[1], "--decode-scale") == 0)
    {
        FreeImage_Initialise(FALSE);
        const bool written = WriteReducedDecode(std::atoi(argv[2]), argv[3], std::atoi(argv[4]), argv[5]);
        FreeImage_DeInitialise();
        return written ? 0 : 1;
    }
    if (argc == 5 && std::strcmp(argv[1], "--in-worker") == 0)
    {
        const wxInitializer wx;
        const bool converted = PrintWorkerFigures([&] { return ConvertInWorker(argv[2], argv[3], argv[4]); });
        // Ended after the figures: the spare is not part of this conversion.
        EndSpareWorker();
        return converted ? 0 : 1;
    }
    const bool wholeDecode = argc == 6 && std::strcmp(argv[1], "--whole-decode") == 0;
    if (argc != 5 && !wholeDecode)
    {
        std::fprintf(stderr, "usage: %s [--whole-decode] <source> <label> <width> <output folder>\n", argv[0]);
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
    ImageRequest request{source, args[1], args[2], "1"};
    request.cores = UsableCores();
    const Outcome outcome = ConvertImage(request, [&folder](OutputKind) { return folder; });

    FreeImage_DeInitialise();
    if (outcome.icon == wxICON_INFORMATION)
        return 0;
    std::fprintf(stderr, "%s\n", outcome.text.utf8_str().data());
    return 1;
}
