#include "image/ImageSize.h"

#include "common/NativePath.h"
#include "image/FreeImageBitmap.h"

PixelSize SizeOf(FIBITMAP* bitmap)
{
    return PixelSize{FreeImage_GetWidth(bitmap), FreeImage_GetHeight(bitmap)};
}

std::optional<PixelSize> ReadImageSize(FREE_IMAGE_FORMAT format, const std::string& file)
{
    const int flags = FreeImage_FIFSupportsNoPixels(format) ? FIF_LOAD_NOPIXELS : 0;
    const FreeImageBitmap bitmap(FreeImage_Load(format, file.c_str(), flags));
    if (!bitmap)
        return std::nullopt;
    return SizeOf(bitmap.get());
}

std::optional<PixelSize> ImageSizeByExtension(const wxString& path)
{
    const std::string file = FileSystemPath(path);
    return ReadImageSize(FreeImage_GetFIFFromFilename(file.c_str()), file);
}
