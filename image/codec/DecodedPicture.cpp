/*
 * Brings pixels and EXIF from other decoders into the form FreeImage works with. BitmapFromRgbRows
 * copies the rows into a new bitmap, and AttachUprightExif adds the EXIF block to a bitmap as one
 * raw tag. They share no state, and a block that is too short or points past its end leaves the
 * bitmap as it was.
 */
#include "image/codec/DecodedPicture.h"

#include <memory>
#include <vector>

#include "image/codec/ImageHeader.h"

namespace
{
struct TagDelete
{
    void operator()(FITAG* tag) const { FreeImage_DeleteTag(tag); }
};
} // namespace

FreeImageBitmap BitmapFromRgbRows(const std::uint8_t* pixels, std::size_t stride, unsigned width, unsigned height,
                                  bool alpha)
{
    const unsigned channels = alpha ? 4 : 3;
    FreeImageBitmap bitmap(FreeImage_Allocate(int(width), int(height), int(channels * 8), FI_RGBA_RED_MASK,
                                              FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    if (!bitmap)
        return bitmap;
    for (unsigned y = 0; y < height; ++y)
    {
        const std::uint8_t* in = pixels + std::size_t(y) * stride;
        BYTE* out = FreeImage_GetScanLine(bitmap.get(), int(height - 1 - y));
        for (unsigned x = 0; x < width; ++x, in += channels, out += channels)
        {
            out[FI_RGBA_RED] = in[0];
            out[FI_RGBA_GREEN] = in[1];
            out[FI_RGBA_BLUE] = in[2];
            if (alpha)
                out[FI_RGBA_ALPHA] = in[3];
        }
    }
    return bitmap;
}

void AttachUprightExif(FIBITMAP* bitmap, const std::uint8_t* box, std::size_t size)
{
    if (size < 4)
        return;
    const std::uint64_t offset =
        std::uint64_t(box[0]) << 24 | std::uint64_t(box[1]) << 16 | std::uint64_t(box[2]) << 8 | box[3];
    // The size is at least 4 here, so the subtraction cannot wrap; of 10 bytes, an offset up to 6
    // passes.
    if (offset > size - 4)
        return;
    std::vector<std::uint8_t> exif{'E', 'x', 'i', 'f', 0, 0};
    exif.insert(exif.end(), box + 4 + offset, box + size);
    MarkExifUpright(exif.data(), exif.size());
    const std::unique_ptr<FITAG, TagDelete> tag(FreeImage_CreateTag());
    const auto length = static_cast<DWORD>(exif.size());
    // The value is set last because FreeImage copies it by the length, count and type already on
    // the tag.
    if (!tag || !FreeImage_SetTagKey(tag.get(), "ExifRaw") || !FreeImage_SetTagLength(tag.get(), length) ||
        !FreeImage_SetTagCount(tag.get(), length) || !FreeImage_SetTagType(tag.get(), FIDT_BYTE) ||
        !FreeImage_SetTagValue(tag.get(), exif.data()))
        return;
    FreeImage_SetMetadata(FIMD_EXIF_RAW, bitmap, "ExifRaw", tag.get());
}
