// An animated GIF or WebP gives its first frame in every target: the first
// frame is red, the second blue, and every result is red.

#include <gtest/gtest.h>

#include <webp/encode.h>
#include <webp/mux.h>

#include <functional>
#include <string>

#include <wx/filename.h>

#include "ExpectedOutcomes.h"
#include "ImageFixtures.h"
#include "TempFolder.h"
#include "common/WorkerJob.h"
#include "image/ImageFormats.h"
#include "image/ImageJob.h"

using namespace fixtures;

namespace
{
constexpr unsigned kWidth = 40;
constexpr unsigned kHeight = 30;
// Red and blue differ by 200 in both their red and blue channels, so a result of the second frame
// cannot pass for one of the first within the test's tolerance.
const RGBQUAD kRed = Rgba(220, 20, 20);
const RGBQUAD kBlue = Rgba(20, 20, 220);

// Two frames through FreeImage's multi-page writer, each of one colour.
bool WriteAnimatedGif(const wxString& path)
{
    FIMULTIBITMAP* animation =
        FreeImage_OpenMultiBitmap(FIF_GIF, FileSystemPath(path).string().c_str(), TRUE, FALSE, TRUE, 0);
    if (!animation)
        return false;
    for (const RGBQUAD colour : {kRed, kBlue})
    {
        const FreeImageBitmap frame = Palette(kWidth, kHeight, {colour, Rgba(0, 0, 0)});
        FreeImage_AppendPage(animation, frame.get());
    }
    // Closing is what writes the file to disk, so its result counts as part of the writing.
    return FreeImage_CloseMultiBitmap(animation, 0) && FreeImage_GetFileType(FileSystemPath(path).string().c_str());
}

// Two frames through libwebp's animation encoder, a tenth of a second each.
bool WriteAnimatedWebp(const wxString& path)
{
    WebPAnimEncoderOptions options;
    WebPConfig config;
    // Both calls fill their structure with defaults, so they must come before any field is set,
    // and they fail when header and library versions do not match.
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config))
        return false;
    // Lossless keeps the frame's colour exact, so a shift seen in a result comes from the
    // conversion.
    config.lossless = 1;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(kWidth, kHeight, &options);
    int timestamp = 0;
    for (const RGBQUAD colour : {kRed, kBlue})
    {
        std::string rgba;
        for (unsigned i = 0; i < kWidth * kHeight; ++i)
            rgba += {static_cast<char>(colour.rgbRed), static_cast<char>(colour.rgbGreen),
                     static_cast<char>(colour.rgbBlue), '\xff'};
        WebPPicture frame;
        WebPPictureInit(&frame);
        // This must be set before the import, which looks at it to choose between ARGB and YUV
        // storage; lossless encoding works from ARGB.
        frame.use_argb = 1;
        frame.width = kWidth;
        frame.height = kHeight;
        WebPPictureImportRGBA(&frame, reinterpret_cast<const uint8_t*>(rgba.data()), kWidth * 4);
        WebPAnimEncoderAdd(encoder, &frame, timestamp, &config);
        WebPPictureFree(&frame);
        timestamp += 100;
    }
    // A null frame ends the animation. Its timestamp, 200 by now, closes the blue frame that began
    // at 100.
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    const bool made = WebPAnimEncoderAssemble(encoder, &data);
    WebPAnimEncoderDelete(encoder);
    if (made)
        WriteBytes(path, std::string(reinterpret_cast<const char*>(data.bytes), data.size));
    // Assembled data belongs to the caller and outlives the encoder. After a failure it is still
    // as WebPDataInit left it, and clearing that does nothing.
    WebPDataClear(&data);
    return made;
}
} // namespace

TEST(AnimatedPicture, GivesItsFirstFrameInEveryTarget)
{
    TempFolder folder;
    ProgramOutput output;
    const struct
    {
        const char* name;
        std::function<bool(const wxString&)> write;
    } animations[] = {{"animata.gif", WriteAnimatedGif}, {"animata.webp", WriteAnimatedWebp}};
    for (const auto& animation : animations)
    {
        const wxString source = folder / animation.name;
        ASSERT_TRUE(animation.write(source)) << animation.name;
        for (const wxString& label : ImageFormatLabels())
        {
            SCOPED_TRACE(std::string(animation.name) + " to " + label.utf8_string());
            const ImageRequest request{source, label, std::to_string(kWidth), "1"};
            ASSERT_EQ(ConvertImageInWorker(request, WorkerOptions()), expected::image::kConverted);
            // Both sources have the base name animata, so the second round looks for its results
            // under the same names as the first.
            const FreeImageBitmap result =
                Load(ProgramOutput::File("Immagini", wxFileName(animation.name).GetName() + "." + label.Lower()));
            ASSERT_TRUE(result);
            EXPECT_EQ(FreeImage_GetWidth(result.get()), kWidth);
            // An icon is square: the picture stands in its middle.
            EXPECT_EQ(FreeImage_GetHeight(result.get()), label == "ICO" ? kWidth : kHeight);
            // The centre lies in the picture even in an icon: 30 rows in a square of 40 leave 5
            // above and below, and row 20 is well inside. Elsewhere the row is 15.
            const RGBQUAD centre = PixelAt(result.get(), kWidth / 2, FreeImage_GetHeight(result.get()) / 2);
            // The 24 leaves room for targets that do not keep colours exactly.
            EXPECT_TRUE(Near(centre, kRed, 24)) << Describe(centre);
        }
    }
}
