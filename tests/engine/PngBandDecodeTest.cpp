// A PNG that is only made smaller is decoded a band of rows at a time beside
// the filter. Whatever the PNG, the result file and the outcome are those of
// FreeImage's whole load, prepared for the target and scaled whole, on any
// number of cores; the kinds the bands do not take go that way themselves.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "ExpectedOutcomes.h"
#include "Fixtures.h"
#include "ImageFixtures.h"
#include "PhotoFixtures.h"
#include "TempFolder.h"
#include "common/WorkerJob.h"
#include "image/ImageFormats.h"
#include "image/ImageJob.h"
#include "image/ImageOutcomes.h"
#include "image/codec/PixelBudget.h"
#include "image/codec/PixelPreparation.h"
#include "image/codec/PngWhileDecoding.h"
#include "image/codec/ResultQuality.h"
#include "image/codec/ImageWriting.h"
#include "image/codec/SourceLoading.h"
#include "image/codec/Upright.h"

using namespace fixtures;

namespace
{
constexpr unsigned kWidth = 301, kHeight = 203; // not a whole number of bands
// Smaller than 301 and also than 203, the width of the sideways picture once upright, so every
// source here is made smaller.
constexpr int kResultWidth = 120;

// PNG stores its integers high byte first: 301 becomes 00 00 01 2D.
std::string BigEndian(std::uint32_t value)
{
    return {char(value >> 24), char(value >> 16 & 0xFF), char(value >> 8 & 0xFF), char(value & 0xFF)};
}

// The bytes as a zlib stream of stored blocks: no compressor needed.
std::string StoredZlib(const std::string& data)
{
    // The two bytes of a zlib header. The stream must end with the Adler-32 of the uncompressed
    // data, kept in a and b, both modulo 65521; for empty data it is 1.
    std::string out = "\x78\x01";
    std::uint32_t a = 1, b = 0;
    for (const char c : data)
    {
        a = (a + std::uint8_t(c)) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block holds at most 65535 bytes, as its length has 16 bits. The 183512 bytes of an
    // 8-bit RGB picture take three blocks, the last of 52442; the test for zero gives empty data
    // its one block.
    for (std::size_t at = 0; at < data.size() || at == 0; at += 65535)
    {
        const std::size_t length = std::min<std::size_t>(65535, data.size() - at);
        const bool last = at + length >= data.size();
        // The flag for the last block, then the length and its complement, each low byte first,
        // unlike the checksum at the end. A last block of 52442 bytes starts with 01 DA CC 25 33.
        out += {char(last ? 1 : 0), char(length & 0xFF), char(length >> 8), char(~length & 0xFF),
                char(~length >> 8 & 0xFF)};
        out += data.substr(at, length);
    }
    return out + BigEndian(b << 16 | a);
}

// A PNG of noise written by hand, its rows marked with each filter type in
// turn, with the chunks given before and after its pixels: kinds
// FreeImage's writer does not make. A filter type of 5 does not exist.
std::string HandMadePng(int colourType, int depth, const std::string& before = {}, const std::string& after = {},
                        unsigned filterTypes = 5, unsigned width = kWidth, unsigned height = kHeight)
{
    // Samples per pixel, indexed by PNG colour type: grey, RGB, palette, grey with alpha, RGBA at
    // 0, 2, 3, 4 and 6. Types 1 and 5 do not exist and only fill the table.
    const unsigned channels[] = {1, 0, 3, 1, 2, 0, 4};
    // Rows are rounded up to whole bytes: 301 pixels of 2-bit grey are 602 bits, so 76 bytes.
    const std::size_t rowBytes = (std::size_t(width) * channels[colourType] * unsigned(depth) + 7) / 8;
    std::string rows;
    std::uint32_t state = 12345;
    for (unsigned y = 0; y < height; ++y)
    {
        // With the default of 5 the rows cycle through the valid types 0 to 4; with 6, row 5 is
        // the first to carry the type that does not exist.
        rows += char(y % filterTypes);
        // The fixed start value gives the same bytes on every call, so repeated conversions can be
        // compared. The top byte is used because the low bits of such a generator repeat quickly.
        for (std::size_t x = 0; x < rowBytes; ++x, state = state * 1664525u + 1013904223u)
            rows += char(state >> 24);
    }
    const std::string header =
        BigEndian(width) + BigEndian(height) + std::string{char(depth), char(colourType), 0, 0, 0};
    return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", header) + before + PngChunk("IDAT", StoredZlib(rows)) + after +
           PngChunk("IEND", "");
}

// FreeImage's own PNG of a bitmap.
std::string Written(FIBITMAP* bitmap)
{
    TempFolder folder;
    const wxString path = folder / "scritta.png";
    SaveAs(bitmap, FIF_PNG, path);
    return FileBytes(path);
}

// Noise with a resolution, a text and a colour profile, which the result
// must carry as FreeImage's load carries them.
std::string RgbWithMetadata()
{
    const FreeImageBitmap noise = Noise(kWidth, kHeight, 24);
    // The two resolutions differ, so that a result with its axes swapped would not match.
    FreeImage_SetDotsPerMeterX(noise.get(), 5905);
    FreeImage_SetDotsPerMeterY(noise.get(), 2953);
    FreeImage_SetMetadataKeyValue(FIMD_COMMENTS, noise.get(), "Title", "rumore prima dei pixel");
    const std::string profile = FileBytes(Fixture("display-p3.icc"));
    FreeImage_CreateICCProfile(noise.get(), const_cast<char*>(profile.data()), long(profile.size()));
    return Written(noise.get());
}

std::string Paletted(bool transparent)
{
    const FreeImageBitmap noise = Noise(kWidth, kHeight, 8);
    RGBQUAD* palette = FreeImage_GetPalette(noise.get());
    BYTE alpha[256];
    for (unsigned i = 0; i < 256; ++i)
    {
        palette[i] = Rgba(BYTE(i * 7), BYTE(255 - i), BYTE(i * 13 + 5));
        // The product wraps at 256, so entry 7 gets 3. As 37 is odd, the 256 entries take every
        // alpha value once, from clear to opaque.
        alpha[i] = BYTE(i * 37);
    }
    if (transparent)
        FreeImage_SetTransparencyTable(noise.get(), alpha, 256);
    return Written(noise.get());
}

// FreeImage's own PNG with a chunk put in after its header.
std::string WithChunk(const std::string& png, const std::string& chunk)
{
    // Past the 8 bytes of the signature and the 25 of IHDR: length, type, 13 bytes of data and
    // CRC. This puts the chunk ahead of the palette, where gAMA has to stand.
    return png.substr(0, 8 + 25) + chunk + png.substr(8 + 25);
}

std::string Gamma(double gamma)
{
    // The chunk holds the gamma times 100000, rounded: 1 / 2.2 gives 45455.
    return PngChunk("gAMA", BigEndian(std::uint32_t(gamma * 100000 + 0.5)));
}

std::string OnItsSide()
{
    TempFolder folder;
    const wxString path = folder / "girata.png";
    WriteOrientedPng(Noise(kWidth, kHeight, 24).get(), 6, path);
    return FileBytes(path);
}

// An RGB picture whose pixels a gamma of 1.0 changes, with a text and a
// time only after its pixels.
std::string GammaAndLateTexts()
{
    // The year fills the upper two bytes, month and day one each; hour, minute and second follow,
    // making the 7 bytes of a tIME chunk.
    const std::string time = BigEndian(2026 << 16 | 12 << 8 | 31) + std::string{23, 59, 58};
    return HandMadePng(2, 8, Gamma(1.0),
                       PngChunk("tEXt", std::string("Comment\0dopo i pixel", 20)) + PngChunk("tIME", time));
}

// Without gamma; the same time before the pixels and after, and the same
// key, as ImageMagick puts texts and EXIF after the pixels.
std::string LateChunks()
{
    const std::string time = PngChunk("tIME", BigEndian(2026 << 16 | 12 << 8 | 31) + std::string{23, 59, 58});
    // Differs from the earlier time in every field, as the two comments differ in text, so the
    // comparison shows which of the repeated values the result carries.
    const std::string otherTime = PngChunk("tIME", BigEndian(2027 << 16 | 1 << 8 | 2) + std::string{3, 4, 5});
    return HandMadePng(2, 8, time + PngChunk("tEXt", std::string("Comment\0prima", 13)),
                       PngChunk("tEXt", std::string("Comment\0dopo", 12)) + otherTime +
                           PngChunk("zTXt", std::string("Title\0\0", 7) + StoredZlib("compresso")) +
                           PngChunk("eXIf", CameraExif(3)));
}

std::string Truncated(const std::string& png)
{
    // The pixels make up nearly all of these files, so the cut falls inside them: the header is
    // whole and the fault appears only once decoding is under way.
    return png.substr(0, png.size() * 2 / 3);
}

std::string Truncated()
{
    return Truncated(Written(Noise(kWidth, kHeight, 24).get()));
}

std::string BrokenCrc()
{
    std::string png = Written(Noise(kWidth, kHeight, 24).get());
    const std::size_t type = png.find("IDAT");
    // The chunk's length stands in the four bytes before its type. Without the casts to an
    // unsigned byte, a char above 127 could be extended with its sign and spoil the higher bytes.
    const std::uint32_t length = std::uint32_t(std::uint8_t(png[type - 4])) << 24 |
                                 std::uint32_t(std::uint8_t(png[type - 3])) << 16 |
                                 std::uint32_t(std::uint8_t(png[type - 2])) << 8 | std::uint8_t(png[type - 1]);
    // The first byte of the CRC, just past the type and the data. The exclusive or is sure to
    // change it, while the pixel data stay whole.
    png[type + 4 + length] ^= 0x55;
    return png;
}

// A header that declares 10 gigapixels, and a few bytes of pixels.
std::string Bomb()
{
    // At 3 bytes a pixel this declares about 30 GB, while the 900 bytes that follow do not fill
    // even one row of 300001.
    const std::string header = BigEndian(100000) + BigEndian(100000) + std::string{8, 2, 0, 0, 0};
    return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", header) + PngChunk("IDAT", StoredZlib(std::string(900, '\0'))) +
           PngChunk("IEND", "");
}

struct Result
{
    // Empty when the way left the picture to FreeImage's load, which is not the same as a
    // conversion that failed.
    std::optional<Outcome> outcome;
    std::string bytes;
};

// Today's way, in the codec's own calls: FreeImage's whole load, the pixels
// prepared for the target, scaled whole and turned upright.
Outcome LoadedWhole(SourceFile& file, const ImageFormat& target, OutputFile& output)
{
    Source source = LoadSource(FIF_PNG, file, kResultWidth, 1);
    if (!source.image)
        return ImageOutcome(ImageEnding::UnreadableSource);
    // Only the image is moved out of source; its size, orientation and profile are still needed
    // below.
    FreeImageBitmap image = PreparePixels(std::move(source.image), FIF_PNG, target);
    const std::optional<int> height = OutputHeight(source.size.width, source.size.height, kResultWidth);
    if (!image || !height)
        return ImageOutcome(ImageEnding::CannotResize);
    image = ScaleUpright(std::move(image), source.orientation, kResultWidth, *height, 1);
    return SaveScaled(std::move(image), source.profile, target, 1, output, {});
}

using Way = std::function<std::optional<Outcome>(SourceFile&, const ImageFormat&, OutputFile&)>;

Result ConvertedBy(const Way& way, const wxString& source, const wxString& label, const wxString& into)
{
    SourceFile file = SourceFile::Open(source);
    // Both ways get the same target, with the quality worked out from the source, or the bytes of
    // their results could not be compared.
    const ImageFormat target = AtQuality(*FindImageFormat(label), ResultQuality(FIF_PNG, file));
    Result result;
    {
        // The inner block ends the OutputFile's life before the check for a file, so what is read
        // is what remains after it.
        OutputFile output(into);
        result.outcome = way(file, target, output);
        // A way that declined or failed is not published, and its bytes stay empty.
        if (result.outcome && result.outcome->icon == wxICON_INFORMATION)
        {
            EXPECT_TRUE(output.Publish());
        }
    }
    if (wxFileName::FileExists(into))
        result.bytes = FileBytes(into);
    return result;
}

Result Expected(const wxString& source, const wxString& label, const wxString& into)
{
    return ConvertedBy(LoadedWhole, source, label, into);
}

struct Case
{
    const char* what;
    std::function<std::string()> png;
    const char* label;
    bool inBands; // false: the bands leave it to FreeImage's load
};

// The pictures come from functions, so they are made inside the tests and not while the program's
// statics are set up.
const Case kCases[] = {
    {"RGB with resolution, text and profile", RgbWithMetadata, "JPG", true},
    {"the same to PNG", RgbWithMetadata, "PNG", true},
    {"RGBA, flattened", [] { return Written(Noise(kWidth, kHeight, 32).get()); }, "JPG", true},
    {"RGBA kept: FreeImage's load", [] { return Written(Noise(kWidth, kHeight, 32).get()); }, "PNG", false},
    {"grey", [] { return HandMadePng(0, 8); }, "JPG", true},
    {"grey to PNG", [] { return HandMadePng(0, 8); }, "PNG", true},
    {"grey and alpha, flattened", [] { return HandMadePng(4, 8); }, "JPG", true},
    {"palette", [] { return Paletted(false); }, "JPG", true},
    {"palette with tRNS, flattened", [] { return Paletted(true); }, "JPG", true},
    {"palette with tRNS kept: FreeImage's load", [] { return Paletted(true); }, "PNG", false},
    {"RGB with a tRNS colour, flattened", [] { return HandMadePng(2, 8, PngChunk("tRNS", std::string(6, '\0'))); },
     "JPG", true},
    {"gamma, text and time after the pixels", GammaAndLateTexts, "JPG", true},
    {"sRGB's gamma, which changes nothing", [] { return HandMadePng(2, 8, Gamma(1 / 2.2)); }, "JPG", true},
    {"grey with gamma", [] { return HandMadePng(0, 8, Gamma(1.0)); }, "JPG", true},
    {"palette with gamma", [] { return WithChunk(Paletted(false), Gamma(1.0)); }, "JPG", true},
    {"RGBA with gamma", [] { return HandMadePng(6, 8, Gamma(0.8)); }, "JPG", true},
    {"texts, time and EXIF after the pixels", LateChunks, "JPG", true},
    {"a chunk of another kind after the pixels: FreeImage's load",
     [] { return HandMadePng(2, 8, {}, PngChunk("sPLT", std::string("tavolozza\0\x08", 11))); }, "JPG", false},
    {"on its side", OnItsSide, "JPG", true},
    {"16-bit RGB: FreeImage's load", [] { return HandMadePng(2, 16); }, "JPG", false},
    {"2-bit grey: FreeImage's load", [] { return HandMadePng(0, 2); }, "JPG", false},
    {"truncated: FreeImage's load", [] { return Truncated(); }, "JPG", false},
    {"truncated, with gamma: FreeImage's load", [] { return Truncated(HandMadePng(2, 8, Gamma(1.0))); }, "JPG", false},
    {"a broken CRC: FreeImage's load", BrokenCrc, "JPG", false},
    {"an unknown filter type: FreeImage's load", [] { return HandMadePng(2, 8, {}, {}, 6); }, "JPG", false},
    {"a declared 10 gigapixels: refused as before", Bomb, "JPG", false},
};
} // namespace

TEST(PngBandDecode, EveryKindGivesTheFileOfFreeImagesLoadOnAnyNumberOfCores)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const wxString source = folder / "sorgente.png";
        WriteBytes(source, c.png());
        const Result expected = Expected(source, c.label, folder / "attesa");
        ASSERT_TRUE(expected.outcome);
        for (const unsigned cores : {1u, 2u, 16u})
        {
            SCOPED_TRACE(testing::Message() << cores << " cores");
            const wxString into = folder / wxString::Format("a-bande-%u", cores);
            const Result banded = ConvertedBy(
                [cores](SourceFile& file, const ImageFormat& target, OutputFile& output) {
                    return ConvertPngWhileDecoding(file, kResultWidth, cores, target, output, {});
                },
                source, c.label, into);
            // A kind the bands do not take must be declined on every number of cores. There is
            // then no outcome to compare, so the loop goes on.
            EXPECT_EQ(banded.outcome.has_value(), c.inBands);
            if (!banded.outcome)
                continue;
            EXPECT_EQ(*banded.outcome, *expected.outcome);
            // Compared inside EXPECT_TRUE so that a difference does not print two whole files.
            EXPECT_TRUE(banded.bytes == expected.bytes);
        }
    }
}

// The program's own flow: the worker, locked down, with its cores.
TEST(PngBandDecode, TheWorkerGivesTheSameFileAndOutcomes)
{
    struct WorkerCase
    {
        const char* what;
        std::function<std::string()> png;
        Outcome outcome;
    };
    // The last two are kinds that the bands decline, so their outcome shows that the worker goes
    // on to the whole load and reports that load's failure.
    const WorkerCase cases[] = {
        {"RGB with resolution, text and profile", RgbWithMetadata, expected::image::kConverted},
        {"palette with tRNS, flattened", [] { return Paletted(true); }, expected::image::kConverted},
        {"truncated", [] { return Truncated(); }, expected::image::kUnreadableSource},
        {"a declared 10 gigapixels", Bomb, expected::image::kUnreadableSource},
    };
    TempFolder folder;
    ProgramOutput output;
    for (const WorkerCase& c : cases)
        for (const unsigned cores : {1u, 2u, 16u})
        {
            SCOPED_TRACE(testing::Message() << c.what << ", " << cores << " cores");
            const wxString source = folder / "foto.png";
            WriteBytes(source, c.png());
            WorkerOptions options;
            options.cores = cores;
            const ImageRequest request{source, "JPG", std::to_string(kResultWidth), "1"};
            EXPECT_EQ(ConvertImageInWorker(request, options), c.outcome);
            const wxString result = ProgramOutput::File("Immagini", "foto.jpg");
            EXPECT_EQ(wxFileName::FileExists(result), c.outcome == expected::image::kConverted);
            if (wxFileName::FileExists(result))
            {
                EXPECT_TRUE(FileBytes(result) == Expected(source, "JPG", folder / "attesa").bytes);
                // Every turn writes the same foto.jpg. Left in place, it would make the check for
                // a file in a later, failing case find the result of an earlier one.
                wxRemoveFile(result);
            }
        }
}
