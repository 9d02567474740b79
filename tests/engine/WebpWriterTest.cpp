#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include "ExpectedOutcomes.h"
#include "ImageFixtures.h"
#include "TempFolder.h"
#include "common/OutputFile.h"
#include "common/OutputPaths.h"
#include "InProcessConversion.h"
#include "image/codec/WebpWriter.h"

using namespace fixtures;

namespace
{
// What libwebp's one-call encoder makes of the bitmap at its default effort
// (method 4, as cwebp, ImageMagick and libvips encode) and the given quality.
std::string LibwebpAt(FIBITMAP* bitmap, float quality)
{
    const BYTE* top = FreeImage_GetScanLine(bitmap, int(FreeImage_GetHeight(bitmap)) - 1);
    const int stride = -int(FreeImage_GetPitch(bitmap));
    const int width = int(FreeImage_GetWidth(bitmap));
    const int height = int(FreeImage_GetHeight(bitmap));
    std::uint8_t* bytes = nullptr;
    const size_t size = FreeImage_GetBPP(bitmap) == 32 ? WebPEncodeBGRA(top, width, height, stride, quality, &bytes)
                                                       : WebPEncodeBGR(top, width, height, stride, quality, &bytes);
    std::string file(reinterpret_cast<const char*>(bytes), size);
    WebPFree(bytes);
    return file;
}

std::string ChunkOf(const std::string& file, const char* fourcc)
{
    const WebPData data{reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
    WebPMux* mux = WebPMuxCreate(&data, 0);
    WebPData chunk{};
    std::string bytes;
    if (mux && WebPMuxGetChunk(mux, fourcc, &chunk) == WEBP_MUX_OK)
        bytes.assign(reinterpret_cast<const char*>(chunk.bytes), chunk.size);
    WebPMuxDelete(mux);
    return bytes;
}

std::string Written(FIBITMAP* bitmap, int flags, const wxString& path)
{
    OutputFile output(path);
    if (!output.IsOpen() || !WriteWebp(bitmap, flags, output) || !output.Publish())
        return {};
    return FileBytes(path);
}
} // namespace

// A WebP result, opaque or not, is exactly what libwebp makes of its pixels
// at its default effort, as the usual tools encode a photo, and at quality
// 90, the program's for a source that is not a JPEG.
TEST(WebpResult, IsLibwebpsEncodingOfItsPixelsAtNinety)
{
    TempFolder folder;
    const OutputFolderRule rule = [&](OutputKind kind) { return OutputFolderIn(folder.Path() + "/", kind); };
    for (const unsigned bpp : {24u, 32u})
    {
        SCOPED_TRACE(bpp);
        const FreeImageBitmap picture = Noise(97, 61, bpp);
        const wxString source = folder / wxString::Format("rumore%u.png", bpp);
        ASSERT_TRUE(SaveAs(picture.get(), FIF_PNG, source));
        ASSERT_EQ(ConvertImage({source, "WEBP", "97", "1"}, rule), expected::image::kConverted);
        const std::string result = FileBytes(folder / wxString::Format("Conversioni/Immagini/rumore%u.webp", bpp));
        EXPECT_GT(result.size(), 1000u);
        EXPECT_TRUE(result == LibwebpAt(picture.get(), 90));
    }
}

// The colour profile, XMP and EXIF on the bitmap go into the file unchanged,
// and the file reads back in FreeImage with its EXIF.
TEST(WebpWriter, CarriesTheBitmapsProfileXmpAndExif)
{
    TempFolder folder;
    const FreeImageBitmap picture = Noise(40, 30, 24);
    std::string profile(600, '\0');
    for (size_t i = 0; i < profile.size(); ++i)
        profile[i] = char(i * 7);
    FreeImage_CreateICCProfile(picture.get(), profile.data(), long(profile.size()));
    const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>foto</x:xmpmeta>";
    // A TIFF header with no fields, as the JPEG reader keeps it after "Exif\0\0".
    const std::string exif("Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0", 20);
    for (const auto& [model, key, value] :
         {std::tuple{FIMD_XMP, "XMLPacket", &xmp}, std::tuple{FIMD_EXIF_RAW, "ExifRaw", &exif}})
    {
        FITAG* tag = FreeImage_CreateTag();
        FreeImage_SetTagKey(tag, key);
        FreeImage_SetTagLength(tag, DWORD(value->size()));
        FreeImage_SetTagCount(tag, DWORD(value->size()));
        FreeImage_SetTagType(tag, model == FIMD_XMP ? FIDT_ASCII : FIDT_BYTE);
        FreeImage_SetTagValue(tag, value->data());
        FreeImage_SetMetadata(model, picture.get(), key, tag);
        FreeImage_DeleteTag(tag);
    }

    const std::string file = Written(picture.get(), 0, folder / "meta.webp");
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(ChunkOf(file, "ICCP") == profile);
    EXPECT_TRUE(ChunkOf(file, "XMP ") == xmp);
    EXPECT_TRUE(ChunkOf(file, "EXIF") == exif);
    const FreeImageBitmap back = Load(folder / "meta.webp");
    ASSERT_TRUE(back);
    FITAG* tag = nullptr;
    ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_RAW, back.get(), "ExifRaw", &tag));
    EXPECT_EQ(FreeImage_GetTagLength(tag), exif.size());

    // Without any, the file holds none.
    const std::string plain = Written(Noise(40, 30, 24).get(), 0, folder / "plain.webp");
    EXPECT_TRUE(ChunkOf(plain, "ICCP").empty() && ChunkOf(plain, "EXIF").empty() && ChunkOf(plain, "XMP ").empty());
}

// FreeImage's flags keep their meaning: lossless keeps every pixel, alpha
// included, and a bitmap WebP cannot hold is refused without a byte written.
// (Lossless may change the colour of wholly transparent pixels, which no one
// sees, so every pixel here is at least half opaque.)
TEST(WebpWriter, HonoursLosslessAndRefusesWhatWebpCannotHold)
{
    TempFolder folder;
    const FreeImageBitmap picture = Noise(33, 17, 32);
    for (unsigned y = 0; y < 17; ++y)
        for (unsigned x = 0; x < 33; ++x)
            FreeImage_GetScanLine(picture.get(), int(y))[x * 4 + FI_RGBA_ALPHA] |= 0x80;
    ASSERT_FALSE(Written(picture.get(), WEBP_LOSSLESS, folder / "esatto.webp").empty());
    const FreeImageBitmap back = Load(folder / "esatto.webp");
    ASSERT_TRUE(back);
    ASSERT_EQ(FreeImage_GetBPP(back.get()), 32u);
    for (unsigned y = 0; y < 17; ++y)
        for (unsigned x = 0; x < 33; ++x)
            ASSERT_TRUE(Near(PixelAt(back.get(), x, y), PixelAt(picture.get(), x, y), 0)) << x << ", " << y;

    EXPECT_TRUE(Written(GreyRamp(16, 16).get(), 0, folder / "grigio.webp").empty());
    EXPECT_FALSE(wxFileExists(folder / "grigio.webp"));
}
