/*
 * Encodes a bitmap into memory, wraps the result in a WebP container with its metadata, and writes
 * the finished file in a single call. Nothing reaches the output until encoding and assembly have
 * both succeeded. The mux borrows the encoded image and the metadata, so the encoder's memory and
 * the bitmap must stay alive and unchanged until WebPMuxAssemble returns.
 */
#include "image/codec/WebpWriter.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include <webp/encode.h>
#include <webp/mux.h>

#include "common/OutputFile.h"

namespace
{
// libwebp's picture and the memory its encoder writes into.
class EncodedPicture
{
public:
    EncodedPicture()
    {
        m_ready = WebPPictureInit(&m_picture) != 0;
        WebPMemoryWriterInit(&m_memory);
        m_picture.writer = WebPMemoryWrite;
        // The picture holds a pointer to this object's own m_memory, so a copied object would
        // write into the wrong one; hence the deleted copies.
        m_picture.custom_ptr = &m_memory;
    }
    ~EncodedPicture()
    {
        WebPPictureFree(&m_picture);
        WebPMemoryWriterClear(&m_memory);
    }
    EncodedPicture(const EncodedPicture&) = delete;
    EncodedPicture& operator=(const EncodedPicture&) = delete;

    bool Ready() const { return m_ready; }
    WebPPicture* Picture() { return &m_picture; }
    // A view into m_memory, valid only while this object lives.
    WebPData Bytes() const { return {m_memory.mem, m_memory.size}; }

private:
    bool m_ready = false;
    WebPPicture m_picture;
    WebPMemoryWriter m_memory;
};

struct MuxDelete
{
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};
using Mux = std::unique_ptr<WebPMux, MuxDelete>;

// The assembled file, freed with libwebp's own allocator.
struct AssembledFile
{
    WebPData data{};
    AssembledFile() = default;
    ~AssembledFile() { WebPDataClear(&data); }
    AssembledFile(const AssembledFile&) = delete;
    AssembledFile& operator=(const AssembledFile&) = delete;
};

// Lossless wins over any quality. Otherwise the low seven bits are the quality, capped at 100: 80
// stays 80, 120 becomes 100, and 0 leaves the default.
bool ConfigFromFlags(int flags, WebPConfig& config)
{
    if (!WebPConfigInit(&config))
        return false;
    if ((flags & WEBP_LOSSLESS) == WEBP_LOSSLESS)
        config.lossless = 1;
    else if ((flags & 0x7F) > 0)
        config.quality = static_cast<float>(std::min(flags & 0x7F, 100));
    return WebPValidateConfig(&config) != 0;
}

// FreeImage keeps its rows bottom-up: the top row is the last one, and a
// negative stride walks up from there.
bool ImportPixels(FIBITMAP* bitmap, WebPPicture& picture)
{
    const unsigned height = FreeImage_GetHeight(bitmap);
    const BYTE* top = FreeImage_GetScanLine(bitmap, static_cast<int>(height) - 1);
    const int stride = -static_cast<int>(FreeImage_GetPitch(bitmap));
    // Red at index 2 means blue comes first in memory, so the importer must follow FreeImage's
    // byte order or red and blue would swap.
    constexpr bool bgr = FI_RGBA_RED == 2;
    if (FreeImage_GetBPP(bitmap) == 32)
        return (bgr ? WebPPictureImportBGRA : WebPPictureImportRGBA)(&picture, top, stride) != 0;
    return (bgr ? WebPPictureImportBGR : WebPPictureImportRGB)(&picture, top, stride) != 0;
}

bool Encode(FIBITMAP* bitmap, int flags, EncodedPicture& encoded)
{
    WebPConfig config;
    if (!encoded.Ready() || !ConfigFromFlags(flags, config))
        return false;
    WebPPicture& picture = *encoded.Picture();
    picture.width = static_cast<int>(FreeImage_GetWidth(bitmap));
    picture.height = static_cast<int>(FreeImage_GetHeight(bitmap));
    // Set before the import, which converts the pixels to ARGB for lossless or to YUV for lossy
    // according to this field.
    picture.use_argb = config.lossless;
    return ImportPixels(bitmap, picture) && WebPEncode(&config, &picture);
}

// A chunk of `bytes`, left out when there are none. The mux only points at
// them: they live on the bitmap until the file is assembled.
bool AddChunk(WebPMux* mux, const char* fourcc, const void* bytes, std::size_t size)
{
    if (!bytes || size == 0)
        return true;
    const WebPData data{static_cast<const std::uint8_t*>(bytes), size};
    return WebPMuxSetChunk(mux, fourcc, &data, 0) == WEBP_MUX_OK;
}

bool AddTag(WebPMux* mux, const char* fourcc, FIBITMAP* bitmap, FREE_IMAGE_MDMODEL model, const char* key)
{
    FITAG* tag = nullptr;
    // A missing tag counts as success, since metadata is optional.
    if (!FreeImage_GetMetadata(model, bitmap, key, &tag) || !tag)
        return true;
    return AddChunk(mux, fourcc, FreeImage_GetTagValue(tag), FreeImage_GetTagLength(tag));
}

bool AddMetadata(WebPMux* mux, FIBITMAP* bitmap)
{
    const FIICCPROFILE* profile = FreeImage_GetICCProfile(bitmap);
    // Chunk names are exactly four characters, so the space in "XMP " is part of the name.
    return AddChunk(mux, "ICCP", profile->data, profile->size) && AddTag(mux, "XMP ", bitmap, FIMD_XMP, "XMLPacket") &&
           AddTag(mux, "EXIF", bitmap, FIMD_EXIF_RAW, "ExifRaw");
}
} // namespace

bool WriteWebp(FIBITMAP* bitmap, int flags, OutputFile& output)
{
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    if (FreeImage_GetImageType(bitmap) != FIT_BITMAP || (bpp != 24 && bpp != 32))
        return false;
    EncodedPicture encoded;
    if (!Encode(bitmap, flags, encoded))
        return false;
    // Declared after `encoded`, so it is destroyed first and never outlives the bytes it points
    // at.
    const Mux mux(WebPMuxNew());
    const WebPData image = encoded.Bytes();
    if (!mux || WebPMuxSetImage(mux.get(), &image, 0) != WEBP_MUX_OK || !AddMetadata(mux.get(), bitmap))
        return false;
    AssembledFile file;
    if (WebPMuxAssemble(mux.get(), &file.data) != WEBP_MUX_OK)
        return false;
    return output.Write(file.data.bytes, file.data.size) == file.data.size;
}
