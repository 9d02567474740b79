/*
 * Checks the code that finds a picture's size and EXIF orientation in the headers of JPEG, XPM and
 * PNG files, and the function that resets the orientation inside an EXIF block. Malformed and
 * unusual inputs are built in memory: helpers assemble segments, a callback serves the bytes to
 * the reader, and tables pair the bytes with the expected answer, with a phrase printed when a
 * case fails. Other tests write real pictures to a temporary folder and read them back, so that
 * the readers also meet files laid out by FreeImage. An unreadable size is an empty optional,
 * while a PNG without a usable orientation counts as upright.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "PhotoFixtures.h"
#include "TempFolder.h"
#include "image/codec/ImageHeader.h"
#include "ImageFiles.h"
#include "image/codec/ImageSize.h"
#include "image/codec/SourceStream.h"

using namespace fixtures;

namespace
{
// The callback holds a reference to the string, not a copy, so the string must outlive the reads.
// A temporary lasts until the end of the full expression: enough when the reader is called in that
// same expression, not if the callback were stored.
ReadAt FromBytes(const std::string& bytes)
{
    return [&bytes](std::uint64_t offset, void* into, std::size_t size) -> std::size_t {
        // This test must come before the subtraction below: the numbers are unsigned, so an offset
        // past the end would wrap to a huge count and memcpy would run outside the string.
        if (offset >= bytes.size())
            return 0;
        // A read across the end is shortened, not refused: 16 bytes asked at offset 90 of 100 give
        // 10. The type is spelled out because std::uint64_t and std::size_t may differ, and
        // std::min deduces from one type.
        const std::size_t count = std::min<std::uint64_t>(size, bytes.size() - offset);
        std::memcpy(into, bytes.data() + offset, count);
        return count;
    };
}

// Builds a marker segment: 0xFF, the marker, a big-endian length, the payload. The length has 16
// bits, so a payload may hold at most 65533 bytes; a longer one would get a wrapped length.
std::string Segment(std::uint8_t marker, const std::string& payload)
{
    // The length counts its own two bytes but not the marker: the 65 bytes of kTables give 67,
    // stored as 00 43, in a segment of 69 bytes.
    const std::size_t length = payload.size() + 2;
    return std::string{'\xFF', char(marker), char(length >> 8), char(length & 0xFF)} + payload;
}

// A frame header: precision 8, the size, three components.
std::string FrameHeader(std::uint8_t marker, unsigned width, unsigned height)
{
    // Height comes before width, both big-endian: 4000 x 3000 is stored as 0B B8 0F A0. The nine
    // filler bytes stand for three per component, so the payload is 6 + 9 = 15 bytes and the
    // length field says 17.
    return Segment(marker,
                   std::string{8, char(height >> 8), char(height & 0xFF), char(width >> 8), char(width & 0xFF), 3} +
                       std::string(9, '\x11'));
}

const std::string kStart("\xFF\xD8", 2);
const std::string kTables = Segment(0xDB, std::string(65, '\x01'));
// The two zero bytes are added as a counted string because a literal converted to std::string ends
// at its first zero.
const std::string kExif6 = Segment(0xE1, "Exif" + std::string(2, '\0') + CameraExif(6));
const std::string kFrame = FrameHeader(0xC0, 4000, 3000);
// The 100 bytes after the scan's segment contain no 0xFF, so nothing in them can pass for a
// marker.
const std::string kPixels = Segment(0xDA, std::string(10, '\0')) + std::string(100, '\x55');

// Folds size and orientation into one text, such as "4000x3000 o6", so that a single comparison
// covers the whole result, including its absence, and a failure prints all of it.
std::string Described(const std::optional<JpegHeader>& header)
{
    if (!header)
        return "unknown";
    return std::to_string(header->stored.width) + "x" + std::to_string(header->stored.height) + " o" +
           std::to_string(header->orientation);
}
} // namespace

TEST(JpegHeaderReader, ReadsTheFrameSizeAndTheFirstExifOrientation)
{
    // Each comment segment takes 5 bytes (FF FE 00 03 78), so the EXIF block comes after some
    // 10000 bytes. A reader that gave up after a fixed number of segments or a short first read
    // would miss it.
    std::string manyComments;
    for (int i = 0; i < 2000; ++i)
        manyComments += Segment(0xFE, "x");
    struct Case
    {
        const char* why;
        std::string bytes;
        const char* expected;
    };
    // The order of segments decides much here. EXIF counts before or after the frame header but
    // not once the pixels begin, so finding the size must not end the search. A bad EXIF block
    // costs just the orientation, which falls back to 1, while a missing or zero side makes the
    // whole header unknown.
    const Case cases[] = {
        {"baseline with EXIF", kStart + kExif6 + kTables + kFrame + kPixels, "4000x3000 o6"},
        {"no EXIF: upright", kStart + kTables + kFrame + kPixels, "4000x3000 o1"},
        {"progressive frame", kStart + kExif6 + FrameHeader(0xC2, 17, 9) + kPixels, "17x9 o6"},
        {"big-endian EXIF", kStart + Segment(0xE1, "Exif" + std::string(2, '\0') + CameraExif(8, true)) + kFrame,
         "4000x3000 o8"},
        {"fill bytes before a marker", kStart + "\xFF\xFF\xFF" + kFrame, "4000x3000 o1"},
        {"restart marker without length", kStart + "\xFF\xD0" + kFrame, "4000x3000 o1"},
        {"orientation 9 means nothing", kStart + Segment(0xE1, "Exif" + std::string(2, '\0') + CameraExif(9)) + kFrame,
         "4000x3000 o1"},
        {"orientation stored as a long, as libtiff reads it",
         kStart + Segment(0xE1, "Exif" + std::string(2, '\0') + ExifBody({{kOrientationTag, kLong, 1, 6}})) + kFrame,
         "4000x3000 o6"},
        {"EXIF after the frame header", kStart + kTables + kFrame + kExif6 + kPixels, "4000x3000 o6"},
        {"EXIF after the pixels is not a header", kStart + kFrame + kPixels + kExif6, "4000x3000 o1"},
        {"directory beyond the block",
         kStart + Segment(0xE1, "Exif" + std::string(2, '\0') + "II*\0\xFF\xFF\x00\x00") + kFrame, "4000x3000 o1"},
        {"directory claiming 65535 entries",
         kStart + Segment(0xE1, "Exif" + std::string(2, '\0') + std::string("II*\0\x08\0\0\0\xFF\xFF", 10)) + kFrame,
         "4000x3000 o1"},
        {"XMP in APP1 is not EXIF", kStart + Segment(0xE1, "http://ns.adobe.com/xap/1.0/") + kFrame, "4000x3000 o1"},
        {"the first EXIF block counts",
         kStart + kExif6 + Segment(0xE1, "Exif" + std::string(2, '\0') + CameraExif(3)) + kFrame, "4000x3000 o6"},
        {"not a JPEG", "\x89PNG\r\n\x1a\n" + kFrame, "unknown"},
        {"empty", "", "unknown"},
        {"pixels before any frame header", kStart + kTables + kPixels + kFrame, "unknown"},
        {"end before any frame header", kStart + "\xFF\xD9" + kFrame, "unknown"},
        {"segment length below 2", kStart + std::string("\xFF\xE0\x00\x01", 4) + kFrame, "unknown"},
        {"garbage where a marker belongs", kStart + "abcd" + kFrame, "unknown"},
        {"height given after the pixels", kStart + FrameHeader(0xC0, 640, 0) + kPixels, "unknown"},
        {"zero width", kStart + FrameHeader(0xC0, 0, 480) + kPixels, "unknown"},
        {"frame header too short", kStart + Segment(0xC0, std::string(3, '\x10')) + kPixels, "unknown"},
        {"thousands of segments before the EXIF block", kStart + manyComments + kExif6 + kFrame, "4000x3000 o6"},
        {"a segment length beyond the file", kStart + std::string("\xFF\xE1\xFF\xF0", 4) + "Exif", "unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Described(ReadJpegHeader(FromBytes(c.bytes))), c.expected) << c.why;
}

TEST(JpegHeaderReader, EveryTruncationAndEveryChangedByteIsReadSafely)
{
    // Cut anywhere before the frame header's size, the header is unknown;
    // the changed bytes must never crash or hang the reader (run under the
    // sanitizers, this is a small fuzz of it).
    const std::string whole = kStart + kExif6 + kTables + kFrame + kPixels;
    // The whole file is put together from the same pieces in the same order; a piece added before
    // the frame must be added to this sum too.
    const std::size_t frameStart = kStart.size() + kExif6.size() + kTables.size();
    // Marker, length, precision, height and width.
    const std::size_t sizeEnd = frameStart + 9;
    for (std::size_t length = 0; length < whole.size(); ++length)
    {
        const std::optional<JpegHeader> header = ReadJpegHeader(FromBytes(whole.substr(0, length)));
        // With exactly sizeEnd bytes the size is already complete, although the frame segment
        // claims more. From there on, running out of file before the pixels still gives the size
        // and the EXIF orientation read earlier.
        EXPECT_EQ(Described(header), length < sizeEnd ? "unknown" : "4000x3000 o6") << length;
    }
    // The fixed seed makes the 20000 rounds the same on each run, so a failing round can be
    // repeated.
    std::uint32_t state = 2024;
    for (int round = 0; round < 20000; ++round)
    {
        std::string bytes = whole;
        for (int change = 0; change < 1 + round % 4; ++change)
        {
            // The multiplication is meant to wrap at 32 bits, which is well defined for unsigned
            // numbers.
            state = state * 1664525u + 1013904223u;
            // Changes stay within the headers, up to the end of the frame segment, since altered
            // pixel bytes would exercise little. A round makes 1 to 4 changes, which may hit the
            // same byte twice.
            bytes[(state >> 8) % (frameStart + kFrame.size())] = char(state >> 24);
        }
        const std::optional<JpegHeader> header = ReadJpegHeader(FromBytes(bytes));
        if (header)
        {
            // Both sides are 16-bit fields in a JPEG, so the product is at most 65535 x 65535 =
            // 4294836225, which still fits 32 bits: it is zero only if a side is.
            EXPECT_GT(header->stored.width * header->stored.height, 0u);
            EXPECT_TRUE(header->orientation >= 1 && header->orientation <= 8);
        }
    }
}

TEST(JpegHeaderReader, AgreesWithFreeImageOnRealFiles)
{
    TempFolder folder;
    struct Case
    {
        const char* name;
        unsigned width, height, bpp;
        int flags;
    };
    const Case cases[] = {
        {"baseline.jpg", 301, 203, 24, JPEG_QUALITYGOOD},
        {"progressive.jpg", 203, 301, 24, JPEG_PROGRESSIVE},
        {"grey.jpg", 64, 48, 8, 0},
        {"subsampled.jpg", 99, 77, 24, JPEG_SUBSAMPLING_420 | JPEG_OPTIMIZE},
    };
    for (const Case& c : cases)
    {
        const wxString path = folder / c.name;
        ASSERT_TRUE(SaveAs(Solid(c.width, c.height, 24, Rgba(10, 20, 30)).get(), FIF_JPEG, path, c.flags));
        const SourceFile file = SourceFile::Open(path);
        const std::optional<JpegHeader> header = ReadJpegHeader(ReadFromSource(file));
        // An assertion that ends the test, because the lines below dereference the optional.
        ASSERT_TRUE(header) << c.name;
        EXPECT_EQ(header->stored.width, c.width) << c.name;
        EXPECT_EQ(header->stored.height, c.height) << c.name;
        EXPECT_EQ(header->orientation, kUpright) << c.name;
    }
    // A file that could not be opened reads no bytes.
    const SourceFile missing;
    EXPECT_FALSE(ReadJpegHeader(ReadFromSource(missing)));
}

// An XPM's size comes from its values line, as FreeImage reads it, without
// FreeImage's header-only load, which parses every pixel row too.
TEST(XpmHeaderReader, ReadsTheValuesLineAsFreeImageDoes)
{
    using Size = std::optional<std::pair<unsigned, unsigned>>;
    // Turns the size into a pair, which has the comparison that EXPECT_EQ needs; no size stays
    // std::nullopt, so refused texts use the same check.
    const auto sides = [](const std::optional<PixelSize>& size) {
        return size ? Size({size->width, size->height}) : std::nullopt;
    };
    TempFolder folder;
    const wxString written = folder / "scritto.xpm";
    ASSERT_TRUE(SaveAs(Solid(301, 203, 24, Rgba(10, 20, 30)).get(), FIF_XPM, written));
    EXPECT_EQ(sides(ReadImageSize(FIF_XPM, SourceFile::Open(written))), Size({301, 203}));

    struct Case
    {
        const char* why;
        std::string text;
        Size size;
    };
    // The rest of a picture of one pixel and one colour, with two characters per pixel: the
    // colour's line, whose key is two spaces, then the single row.
    const std::string pixels = "\"  c #000000\",\n\"  \"};\n";
    // The values are width, height, colours and characters per pixel. Four are required and a hot
    // spot may follow, but three are refused. The commented-out "9 9 1 2" would give 9x9 if
    // comments were not skipped, and 3000000000 exceeds the largest 32-bit int, 2147483647.
    const Case cases[] = {
        {"a comment before the values", "/* XPM */\nstatic char *x[] = {\n/* w h c cpp */\n\"1 1 1 2\",\n" + pixels,
         Size({1, 1})},
        {"a values line commented out before the real one",
         "/* XPM */\nstatic char *x[] = {\n/* \"9 9 1 2\" */\n\"1 1 1 2\",\n" + pixels, Size({1, 1})},
        {"a large picture", "/* XPM */\nstatic char *x[]={\"40000 30000 1 2\",\n" + pixels, Size({40000, 30000})},
        {"hot spot values", "/* XPM */\n{\"7 5 1 2 3 4\"", Size({7, 5})},
        {"no brace", "/* XPM */\n\"7 5 1 2\"", std::nullopt},
        {"no closing quote", "/* XPM */\n{\"7 5 1 2", std::nullopt},
        {"three values", "/* XPM */\n{\"7 5 1\"", std::nullopt},
        {"a zero width", "/* XPM */\n{\"0 5 1 2\"", std::nullopt},
        {"a negative height", "/* XPM */\n{\"7 -5 1 2\"", std::nullopt},
        {"beyond an int", "/* XPM */\n{\"7 3000000000 1 2\"", std::nullopt},
        {"the values past the limit", "/* XPM */\n" + std::string(kXpmHeaderLimit, ' ') + "{\"7 5 1 2\"", std::nullopt},
    };
    for (const Case& c : cases)
    {
        const std::optional<PixelSize> size =
            ReadXpmSize([&](std::uint64_t offset, void* into, std::size_t length) -> std::size_t {
                if (offset >= c.text.size())
                    return 0;
                const std::size_t n = std::min<std::size_t>(length, c.text.size() - offset);
                std::memcpy(into, c.text.data() + offset, n);
                return n;
            });
        EXPECT_EQ(sides(size), c.size) << c.why;
    }
}

TEST(PngHeaderReader, ReadsTheOrientationOfAnyEXifChunk)
{
    const std::string signature("\x89PNG\r\n\x1a\n", 8);
    const std::string header = PngChunk("IHDR", std::string(13, '\x01'));
    const std::string pixels = PngChunk("IDAT", std::string(40, '\x55'));
    const std::string end = PngChunk("IEND", "");
    struct Case
    {
        const char* why;
        std::string bytes;
        Orientation expected;
    };
    // The chunks are followed past the pixels up to IEND, and an eXIf behind that is ignored. The
    // overlong chunk claims 4294967280 bytes from offset 33: adding its 12 bytes of framing in 32
    // bits would wrap to 29, in front of the chunk itself.
    const Case cases[] = {
        {"eXIf before the pixels", signature + header + PngChunk("eXIf", CameraExif(6)) + pixels + end, 6},
        {"eXIf after the pixels", signature + header + pixels + PngChunk("eXIf", CameraExif(8, true)) + end, 8},
        {"with the JPEG's Exif prefix",
         signature + header + PngChunk("eXIf", "Exif" + std::string(2, '\0') + CameraExif(3)) + end, 3},
        {"no eXIf", signature + header + pixels + end, kUpright},
        {"after the end", signature + header + end + PngChunk("eXIf", CameraExif(6)), kUpright},
        {"a chunk longer than the file", signature + header + std::string("\xFF\xFF\xFF\xF0", 4) + "eXIf", kUpright},
        {"a directory beyond the chunk", signature + PngChunk("eXIf", "II*\0\xF0\x00\x00\x00") + CameraExif(6) + end,
         kUpright},
        {"not a PNG", "GIF89a" + header, kUpright},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadPngOrientation(FromBytes(c.bytes)), c.expected) << c.why;
}

TEST(ExifOrientation, IsRewrittenUprightInPlaceAndNothingElseChanges)
{
    for (const bool bigEndian : {false, true})
        for (const bool prefixed : {false, true})
        {
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (prefixed ? " with prefix" : ""));
            const std::string block = (prefixed ? "Exif" + std::string(2, '\0') : "") + CameraExif(6, bigEndian);
            std::string patched = block;
            ASSERT_TRUE(MarkExifUpright(reinterpret_cast<std::uint8_t*>(patched.data()), patched.size()));
            // The same block built with orientation 1 in place of 6. Comparing all the bytes shows
            // that the value was written in the block's own byte order and that its neighbours and
            // length stayed as they were.
            const std::string expected = (prefixed ? "Exif" + std::string(2, '\0') : "") + CameraExif(1, bigEndian);
            EXPECT_EQ(patched, expected);
        }
    // A valid directory without an orientation: the function must report false and not add or
    // overwrite an entry.
    std::string noTag = ExifBody({{kResolutionUnitTag, kShort, 1, 2}});
    const std::string before = noTag;
    EXPECT_FALSE(MarkExifUpright(reinterpret_cast<std::uint8_t*>(noTag.data()), noTag.size()));
    EXPECT_EQ(noTag, before);
    // An EXIF body starts with 8 header bytes, then a 2-byte entry count and entries of 12 bytes,
    // so the first entry cannot end before byte 22. Cut at 20, no entry is whole and the call must
    // fail.
    std::string cut = CameraExif(6).substr(0, 20);
    EXPECT_FALSE(MarkExifUpright(reinterpret_cast<std::uint8_t*>(cut.data()), cut.size()));
}

TEST(ImageSizeFromHeader, IsTheUprightSizeForEveryFormatThatCarriesAnOrientation)
{
    TempFolder folder;
    const FreeImageBitmap stored = RedCorner(120, 80);
    struct Case
    {
        const char* name;
        int orientation;
        unsigned width, height;
    };
    // Orientations 5 to 8 include a quarter turn and swap the sides, 120x80 becoming 80x120; 1 to
    // 4 only mirror or turn by half and keep them. The sides differ so that a missed swap shows.
    const Case cases[] = {
        {"a.jpg", 1, 120, 80}, {"b.jpg", 3, 120, 80}, {"c.jpg", 6, 80, 120},
        {"d.jpg", 8, 80, 120}, {"e.tif", 5, 80, 120}, {"f.tif", 2, 120, 80},
        {"g.tif", 7, 80, 120}, {"h.png", 6, 80, 120}, {"i.png", 3, 120, 80},
    };
    for (const Case& c : cases)
    {
        const wxString path = folder / c.name;
        // The extension picks the writer here and the reader in ImageSizeByExtension, so a new
        // case needs a name that suits both; any other extension is written as TIFF.
        if (wxString(c.name).EndsWith(".jpg"))
            WriteOrientedJpeg(stored.get(), c.orientation, path);
        else if (wxString(c.name).EndsWith(".png"))
            WriteOrientedPng(stored.get(), c.orientation, path);
        else
            WriteOrientedTiff(stored.get(), c.orientation, path);
        const std::optional<PixelSize> size = ImageSizeByExtension(path);
        ASSERT_TRUE(size) << c.name;
        EXPECT_EQ(size->width, c.width) << c.name;
        EXPECT_EQ(size->height, c.height) << c.name;
    }
}
