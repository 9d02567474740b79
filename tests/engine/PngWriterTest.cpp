// PNG results are compressed on several cores and still hold what
// FreeImage's writer gives the picture: every chunk but the pixels' the
// same, the same rows filtered the same way, and so the same pixels, at any
// thread count.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "ExpectedOutcomes.h"
#include "Fixtures.h"
#include "ImageFixtures.h"
#include "InProcessConversion.h"
#include "TempFolder.h"
#include "common/OutputFile.h"
#include "common/OutputPaths.h"
#include "common/WorkerJob.h"
#include "image/ImageJob.h"
#include "image/codec/PngWriter.h"
#include "image/codec/SplitDeflate.h"

using namespace fixtures;

namespace
{
using Chunk = std::pair<std::string, std::string>;

std::vector<Chunk> ChunksOf(const std::string& file)
{
    std::vector<Chunk> chunks;
    for (std::size_t at = 8; at + 12 <= file.size();)
    {
        const auto byte = [&](std::size_t i) { return std::uint32_t(std::uint8_t(file[at + i])); };
        const std::uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        chunks.emplace_back(file.substr(at + 4, 4), file.substr(at + 8, length));
        at += 12 + length;
    }
    return chunks;
}

std::vector<Chunk> AllButPixels(const std::vector<Chunk>& chunks)
{
    std::vector<Chunk> kept;
    for (const Chunk& chunk : chunks)
        if (chunk.first != "IDAT")
            kept.push_back(chunk);
    return kept;
}

// The filtered rows: the IDAT chunks' stream, inflated.
std::string FilteredRows(const std::vector<Chunk>& chunks)
{
    std::string stream;
    for (const Chunk& chunk : chunks)
        if (chunk.first == "IDAT")
            stream += chunk.second;
    z_stream inflater{};
    if (inflateInit(&inflater) != Z_OK)
        return "no inflater";
    inflater.next_in = reinterpret_cast<Bytef*>(stream.data());
    inflater.avail_in = uInt(stream.size());
    std::string rows;
    int status = Z_OK;
    while (status == Z_OK)
    {
        char room[65536];
        inflater.next_out = reinterpret_cast<Bytef*>(room);
        inflater.avail_out = sizeof room;
        status = inflate(&inflater, Z_NO_FLUSH);
        rows.append(room, sizeof room - inflater.avail_out);
    }
    const bool whole = status == Z_STREAM_END && inflater.avail_in == 0;
    inflateEnd(&inflater);
    return whole ? rows : "not a zlib stream";
}

std::string Todays(FIBITMAP* bitmap, int flags)
{
    FIMEMORY* memory = FreeImage_OpenMemory();
    std::string file;
    BYTE* bytes = nullptr;
    DWORD size = 0;
    if (FreeImage_SaveToMemory(FIF_PNG, bitmap, memory, flags) && FreeImage_AcquireMemory(memory, &bytes, &size))
        file.assign(reinterpret_cast<const char*>(bytes), size);
    FreeImage_CloseMemory(memory);
    return file;
}

std::string Written(FIBITMAP* bitmap, int flags, unsigned threads, const wxString& path)
{
    OutputFile output(path);
    if (!output.IsOpen() || !WritePng(bitmap, flags, threads, output) || !output.Publish())
        return {};
    return FileBytes(path);
}

// The pixels FreeImage reads back, row after row.
std::string Decoded(const wxString& path)
{
    const FreeImageBitmap back = Load(path);
    if (!back)
        return "unreadable";
    std::string pixels;
    for (unsigned y = 0; y < FreeImage_GetHeight(back.get()); ++y)
        pixels.append(reinterpret_cast<const char*>(FreeImage_GetScanLine(back.get(), int(y))),
                      FreeImage_GetLine(back.get()));
    return pixels;
}

// Smooth shades with a little noise, as a photo has, so that every filter
// wins some rows; the noise makes the stream span several blocks.
FreeImageBitmap Shades(unsigned width, unsigned height, unsigned bpp)
{
    FreeImageBitmap bitmap(FreeImage_Allocate(int(width), int(height), int(bpp)));
    std::uint32_t state = 12345;
    const unsigned bytes = bpp / 8;
    for (unsigned y = 0; y < height; ++y)
    {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), int(y));
        for (unsigned x = 0; x < width; ++x)
            for (unsigned c = 0; c < bytes; ++c)
            {
                state = state * 1664525u + 1013904223u;
                const unsigned smooth = (x * (c + 1) + y * (3 - c % 3)) / 4 + ((x / 37 + y / 23) % 2) * 40;
                row[x * bytes + c] = BYTE(smooth + (state >> 29));
            }
    }
    if (bpp == 8)
        for (unsigned i = 0; i < 256; ++i)
            FreeImage_GetPalette(bitmap.get())[i] = Rgba(BYTE(i), BYTE(i), BYTE(i));
    return bitmap;
}

FreeImageBitmap Transparent(FreeImageBitmap bitmap)
{
    Paint(bitmap.get(), 0, 0, 40, 30, Rgba(10, 200, 30, 0));
    Paint(bitmap.get(), 40, 0, 40, 30, Rgba(90, 20, 230, 128));
    return bitmap;
}

FreeImageBitmap Coloured(FreeImageBitmap bitmap)
{
    RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
    for (unsigned i = 0; i < 256; ++i)
        palette[i] = Rgba(BYTE(i), BYTE(255 - i), BYTE(i * 7));
    BYTE alpha[256];
    for (unsigned i = 0; i < 256; ++i)
        alpha[i] = BYTE(i < 16 ? i * 16 : 255);
    FreeImage_SetTransparencyTable(bitmap.get(), alpha, 20);
    return bitmap;
}

void SetTag(FIBITMAP* bitmap, FREE_IMAGE_MDMODEL model, const char* key, const std::string& value)
{
    FITAG* tag = FreeImage_CreateTag();
    FreeImage_SetTagKey(tag, key);
    FreeImage_SetTagLength(tag, DWORD(value.size() + 1));
    FreeImage_SetTagCount(tag, DWORD(value.size() + 1));
    FreeImage_SetTagType(tag, FIDT_ASCII);
    FreeImage_SetTagValue(tag, value.c_str());
    FreeImage_SetMetadata(model, bitmap, key, tag);
    FreeImage_DeleteTag(tag);
}

// What a converted photo may carry besides its pixels: a resolution, a
// comment, XMP, an EXIF date and a background colour.
FreeImageBitmap Described(FreeImageBitmap bitmap)
{
    FreeImage_SetDotsPerMeterX(bitmap.get(), 11811);
    FreeImage_SetDotsPerMeterY(bitmap.get(), 5906);
    SetTag(bitmap.get(), FIMD_COMMENTS, "Comment", "scattata al lago");
    SetTag(bitmap.get(), FIMD_XMP, "XMLPacket", "<x:xmpmeta xmlns:x='adobe:ns:meta/'>foto</x:xmpmeta>");
    SetTag(bitmap.get(), FIMD_EXIF_MAIN, "DateTime", "2026:07:14 18:05:09");
    RGBQUAD background = Rgba(1, 2, 3, 0);
    FreeImage_SetBackgroundColor(bitmap.get(), &background);
    return bitmap;
}

struct Case
{
    const char* what;
    std::function<FreeImageBitmap()> make;
    // libpng refuses to embed an RGB profile in a grey picture.
    bool holdsRgbProfile = true;
};

const Case kPictures[] = {
    {"RGB over many blocks", [] { return Shades(700, 500, 24); }},
    {"RGBA", [] { return Transparent(Shades(300, 200, 32)); }},
    {"32 bits, all opaque (written as RGB)", [] { return Shades(300, 200, 32); }},
    {"grey", [] { return Shades(400, 300, 8); }, false},
    {"palette with transparent entries", [] { return Coloured(Shades(300, 200, 8)); }},
    {"grey with a transparent level (written with its palette)", [] { return Coloured(GreyRamp(64, 48)); }},
    {"tiny", [] { return Shades(1, 1, 24); }},
    {"with what a photo carries", [] { return Described(Shades(120, 80, 24)); }},
    // Palette rows are not filtered, which keeps a picture this large quick.
    {"palette over two parts", [] { return Coloured(Shades(3000, 2900, 8)); }},
};
} // namespace

// Against FreeImage's own writer, with and without a colour profile, at one,
// two and sixteen threads: the same chunks besides the pixels, the same rows
// filtered the same way, the same pixels read back, and the same file at
// every thread count; a picture small enough for one block is today's file
// byte for byte. Where FreeImage's writer fails, this one fails too.
TEST(PngWriter, WritesWhatFreeImageWritesWithThePixelsCompressedSideBySide)
{
    TempFolder folder;
    const std::string profile = FileBytes(Fixture("display-p3.icc"));
    ASSERT_FALSE(profile.empty());
    for (const Case& c : kPictures)
        for (const bool withProfile : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (withProfile ? ", with a profile" : ""));
            const FreeImageBitmap picture = c.make();
            if (withProfile)
                FreeImage_CreateICCProfile(picture.get(), const_cast<char*>(profile.data()), long(profile.size()));
            ASSERT_TRUE(WritesAsPng(picture.get(), PNG_Z_BEST_SPEED));
            const std::string today = Todays(picture.get(), PNG_Z_BEST_SPEED);
            if (withProfile && !c.holdsRgbProfile)
            {
                EXPECT_TRUE(today.empty());
                EXPECT_TRUE(Written(picture.get(), PNG_Z_BEST_SPEED, 2, folder / "nuovo.png").empty());
                continue;
            }
            ASSERT_FALSE(today.empty());
            WriteBytes(folder / "oggi.png", today);
            const std::vector<Chunk> todays = ChunksOf(today);
            const std::string pixels = Decoded(folder / "oggi.png");
            const std::string rows = FilteredRows(todays);
            const bool oneBlock = rows.size() <= SplitDeflate::kBlockSize;
            std::string first;
            for (const unsigned threads : {1u, 2u, 16u})
            {
                SCOPED_TRACE(threads);
                const std::string file = Written(picture.get(), PNG_Z_BEST_SPEED, threads, folder / "nuovo.png");
                ASSERT_FALSE(file.empty());
                const std::vector<Chunk> chunks = ChunksOf(file);
                EXPECT_TRUE(AllButPixels(chunks) == AllButPixels(todays));
                EXPECT_TRUE(FilteredRows(chunks) == rows);
                EXPECT_TRUE(Decoded(folder / "nuovo.png") == pixels);
                if (first.empty())
                    first = file;
                EXPECT_TRUE(file == first);
                EXPECT_TRUE(!oneBlock || file == today);
            }
        }
}

// A profile libpng refuses to embed fails the write, as it fails FreeImage's,
// and nothing is published.
TEST(PngWriter, RefusesTheProfilesFreeImagesWriterRefuses)
{
    TempFolder folder;
    const FreeImageBitmap picture = Shades(30, 20, 24);
    std::string notAProfile(700, '\0');
    for (std::size_t i = 0; i < notAProfile.size(); ++i)
        notAProfile[i] = char(i * 13);
    FreeImage_CreateICCProfile(picture.get(), notAProfile.data(), long(notAProfile.size()));
    EXPECT_TRUE(Todays(picture.get(), PNG_Z_BEST_SPEED).empty());
    EXPECT_TRUE(Written(picture.get(), PNG_Z_BEST_SPEED, 2, folder / "nuovo.png").empty());
    EXPECT_FALSE(wxFileExists(folder / "nuovo.png"));
}

// Kinds of picture this writer leaves to FreeImage's.
TEST(PngWriter, LeavesOtherKindsToFreeImage)
{
    const struct
    {
        const char* what;
        FreeImageBitmap picture;
        int flags;
    } cases[] = {
        {"16-bit grey", Ramp<std::uint16_t>(FIT_UINT16, 8, 4, 1, 65535, 0), 0},
        {"16-bit RGBA", Ramp<std::uint16_t>(FIT_RGBA16, 8, 4, 4, 65535, 65535), 0},
        {"1 bit", FreeImageBitmap(FreeImage_Allocate(8, 4, 1)), 0},
        {"interlaced", Shades(8, 4, 24), PNG_INTERLACED},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(WritesAsPng(c.picture.get(), c.flags)) << c.what;
}

// Through the worker as the program starts it, locked down and with every
// core it may have, a photo to "PNG" gives the very file a conversion on
// one core gives.
TEST(PngWriter, TheWorkersResultIsTheOneCoresResult)
{
    TempFolder folder;
    ProgramOutput output;
    const wxString source = folder / "foto.png";
    ASSERT_TRUE(SaveAs(Shades(1600, 1000, 24).get(), FIF_PNG, source));
    ImageRequest request{source, "PNG", "1500", "1"};
    request.cores = 16;
    ASSERT_EQ(ConvertImageInWorker(request, WorkerOptions()), expected::image::kConverted);
    const std::string fromWorker = FileBytes(ProgramOutput::File("Immagini", "foto.png"));

    request.cores = 1;
    const OutputFolderRule rule = [&](OutputKind kind) { return OutputFolderIn(folder.Path() + "/", kind); };
    ASSERT_EQ(ConvertImage(request, rule), expected::image::kConverted);
    EXPECT_GT(fromWorker.size(), 1000000u);
    EXPECT_TRUE(fromWorker == FileBytes(folder / "Conversioni/Immagini/foto.png"));
}
