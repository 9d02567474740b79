// How long the image dialog takes to fill its size fields for a large photo:
// the header-only size read against a full decode of the same file.
//
//   bench_image_size <work folder> [repetitions]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <wx/init.h>
#include <wx/string.h>

#include "common/NativePath.h"
#include "image/FreeImageBitmap.h"
#include "image/ImageSize.h"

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

void Compare(const wxString& path, FREE_IMAGE_FORMAT format, int repetitions)
{
    const std::string file = FileSystemPath(path);
    const double sizeRead = MedianMilliseconds(repetitions, [&] {
        if (!ImageSizeByExtension(path))
            std::abort();
    });
    const double decode = MedianMilliseconds(repetitions, [&] {
        if (!FreeImageBitmap(FreeImage_Load(format, file.c_str(), 0)))
            std::abort();
    });
    std::printf("%-5s  size read %9.3f ms   full decode %9.3f ms   ratio %.4f (1/%.0f)\n",
                FreeImage_GetFormatFromFIF(format), sizeRead, decode, sizeRead / decode, decode / sizeRead);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <work folder> [repetitions]\n", argv[0]);
        return 2;
    }
    wxInitializer wx;
    FreeImage_Initialise(FALSE);
    const wxString folder = wxString::FromUTF8(argv[1]);
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 7;

    const FreeImageBitmap photo = MakePhoto();
    const wxString jpeg = folder + "/photo.jpg";
    const wxString png = folder + "/photo.png";
    FreeImage_Save(FIF_JPEG, photo.get(), FileSystemPath(jpeg).c_str(), 0);
    FreeImage_Save(FIF_PNG, photo.get(), FileSystemPath(png).c_str(), 0);

    std::printf("%u x %u, median of %d runs\n", kWidth, kHeight, repetitions);
    Compare(jpeg, FIF_JPEG, repetitions);
    Compare(png, FIF_PNG, repetitions);
    return 0;
}
