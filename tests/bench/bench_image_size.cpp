// How long the image dialog takes to fill its size fields for a large photo:
// the header-only size read against a full decode of the same file.
//
//   bench_image_size <work folder> [repetitions]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include <wx/filename.h>
#include <wx/init.h>
#include <wx/string.h>

#include "common/NativePath.h"
#include "image/codec/FreeImageBitmap.h"
#include "ImageFiles.h"
#include "image/codec/ImageSize.h"

namespace
{
constexpr unsigned kWidth = 6528;
constexpr unsigned kHeight = 3672; // 24 megapixels, a common camera size

// A photo-like picture: smooth gradients with fine texture, so the encoders
// work about as hard as on a real photo.
FreeImageBitmap MakePhoto()
{
    FreeImageBitmap photo(FreeImage_Allocate(kWidth, kHeight, 24));
    unsigned seed = 12345;
    for (unsigned y = 0; y < kHeight; ++y)
    {
        BYTE* row = FreeImage_GetScanLine(photo.get(), y);
        for (unsigned x = 0; x < kWidth; ++x)
        {
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>((seed >> 16) % 24) - 12;
            row[x * 3 + FI_RGBA_RED] = static_cast<BYTE>(std::clamp<int>(x * 255 / kWidth + noise, 0, 255));
            row[x * 3 + FI_RGBA_GREEN] = static_cast<BYTE>(std::clamp<int>(y * 255 / kHeight + noise, 0, 255));
            row[x * 3 + FI_RGBA_BLUE] = static_cast<BYTE>(std::clamp<int>(((x ^ y) & 0xFF) / 2 + 64 + noise, 0, 255));
        }
    }
    return photo;
}

double MedianMilliseconds(int repetitions, const std::function<void()>& job)
{
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        job();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Compare(const wxString& path, FREE_IMAGE_FORMAT format, const char* what, int repetitions)
{
    const std::filesystem::path file = FileSystemPath(path);
    const double sizeRead = MedianMilliseconds(repetitions, [&] {
        if (!ImageSizeByExtension(path))
            std::abort();
    });
    const double decode = MedianMilliseconds(repetitions, [&] {
        if (!FreeImageBitmap(LoadImageFile(format, file, 0)))
            std::abort();
    });
    std::printf("%-28s size read %9.3f ms   full decode %9.3f ms   ratio 1/%.0f\n", what, sizeRead, decode,
                decode / sizeRead);
}

// Every format the file dialog offers, written from the photo. An icon holds
// at most 256 x 256 pixels, and an XPM of the whole photo would take minutes
// to write, so those two are smaller.
struct Written
{
    const char* name;
    FREE_IMAGE_FORMAT format;
    int flags;
    unsigned width, height; // 0 for the photo's own size
};
constexpr Written kWritten[] = {
    {"photo.jpg", FIF_JPEG, JPEG_QUALITYGOOD, 0, 0},
    {"progressive.jpg", FIF_JPEG, JPEG_QUALITYGOOD | JPEG_PROGRESSIVE, 0, 0},
    {"photo.png", FIF_PNG, 0, 0, 0},
    {"photo.webp", FIF_WEBP, 0, 0, 0},
    {"photo.bmp", FIF_BMP, 0, 0, 0},
    {"photo.tif", FIF_TIFF, 0, 0, 0},
    {"photo.tga", FIF_TARGA, 0, 0, 0},
    {"photo.xpm", FIF_XPM, 0, 2000, 1125},
    {"photo.ico", FIF_ICO, 0, 256, 256},
};
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <work folder> [repetitions] [JPEG photos...]\n", argv[0]);
        return 2;
    }
    wxInitializer wx;
    FreeImage_Initialise(FALSE);
    const wxString folder = wxString::FromUTF8(argv[1]);
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 7;

    const FreeImageBitmap photo = MakePhoto();
    std::printf("Written from a %u x %u picture (XPM 2000 x 1125, ICO 256 x 256), median of %d runs\n", kWidth, kHeight,
                repetitions);
    for (const Written& w : kWritten)
    {
        const wxString path = folder + "/" + w.name;
        FreeImageBitmap scaled;
        if (w.width)
            scaled.reset(FreeImage_Rescale(photo.get(), w.width, w.height, FILTER_BILINEAR));
        if (!SaveImageFile(w.format, w.width ? scaled.get() : photo.get(), FileSystemPath(path), w.flags))
            std::abort();
        Compare(path, w.format, w.name, repetitions);
    }
    for (int i = 3; i < argc; ++i)
        Compare(wxString::FromUTF8(argv[i]), FIF_JPEG, wxFileName(argv[i]).GetFullName().utf8_str(), repetitions);
    return 0;
}
