#include "image/ImageSize.h"

#include "common/NativePath.h"
#include "image/FreeImageBitmap.h"
#include "image/FreeImageFile.h"

PixelSize SizeOf(FIBITMAP* bitmap)
{
    return PixelSize{FreeImage_GetWidth(bitmap), FreeImage_GetHeight(bitmap)};
}

std::optional<PixelSize> ReadImageSize(FREE_IMAGE_FORMAT format, const std::filesystem::path& file)
{
    const int flags = FreeImage_FIFSupportsNoPixels(format) ? FIF_LOAD_NOPIXELS : 0;
    const FreeImageBitmap bitmap(LoadImageFile(format, file, flags));
    if (!bitmap)
        return std::nullopt;
    return SizeOf(bitmap.get());
}

std::optional<PixelSize> ImageSizeByExtension(const wxString& path)
{
    const std::filesystem::path file = FileSystemPath(path);
    return ReadImageSize(FileTypeByName(file), file);
}
