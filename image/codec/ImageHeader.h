#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "common/PixelSize.h"

// What a picture's header says about it, read from its bytes without
// decoding anything: a JPEG's size from its frame header, an XPM's from its
// values line, and the orientation that EXIF (in a JPEG or a PNG's eXIf
// chunk) or a TIFF's own tag gives.
//
// Every reader is bounded: it reads only what the markers, chunks and
// directories point at, stops at a JPEG's first scan, gives up after a fixed
// number of directory entries, and gives "unknown" for a truncated or
// malformed header instead of guessing.

// Reads up to `size` bytes at `offset` into `into` and returns how many it
// read; fewer than asked means the end of the data.
using ReadAt = std::function<std::size_t(std::uint64_t offset, void* into, std::size_t size)>;

// Orientation as EXIF and TIFF number it: 1 is upright; 2 to 8 say how the
// stored rows must be flipped or turned to show the picture as it was taken.
using Orientation = int;
constexpr Orientation kUpright = 1;

// Orientations 5 to 8 turn the picture a quarter, swapping width and height.
bool SwapsSides(Orientation orientation);
PixelSize UprightSize(PixelSize stored, Orientation orientation);

// Where the orientation tag of a TIFF structure (a TIFF file or the body of
// an EXIF block) is: its value, and the offset and size of its value bytes
// (two for a short, four for a long).
struct OrientationTag
{
    Orientation value = kUpright;
    std::uint64_t offset = 0;
    std::size_t size = 2;
};
std::optional<OrientationTag> FindOrientationTag(const ReadAt& read);

// The orientation a TIFF structure declares; upright when it declares none
// or a value outside 1 to 8.
Orientation ReadTiffOrientation(const ReadAt& read);

// The orientation a camera file declares in its first TIFF directory, as
// LibRaw reads it: DNG, CR2, NEF and ARW files are TIFF files, ORF and RW2
// ones TIFF files with a number of their own in place of TIFF's 42. Upright
// for the others (RAF, CR3) and where none is declared.
Orientation ReadCameraOrientation(const ReadAt& read);

// The orientation a PNG's eXIf chunk declares; upright without one.
Orientation ReadPngOrientation(const ReadAt& read);

struct JpegHeader
{
    PixelSize stored;                   // as the frame header gives it
    Orientation orientation = kUpright; // from the first EXIF block
};
std::optional<JpegHeader> ReadJpegHeader(const ReadAt& read);

// Where a JPEG's first scan header starts and ends: the bytes before it hold
// the markers that describe the picture (size, colours, EXIF, profile,
// comments), but for any met between the scans of a progressive one.
struct JpegScanHeader
{
    std::uint64_t start;
    std::uint64_t end;
};
std::optional<JpegScanHeader> FirstJpegScanHeader(const ReadAt& read);

// An XPM's size from its values line ("width height colours
// characters-per-pixel"), found as FreeImage finds it: the first quoted text
// after the first "{". Only the file's first kXpmHeaderLimit bytes are read.
constexpr std::size_t kXpmHeaderLimit = 64 * 1024;
std::optional<PixelSize> ReadXpmSize(const ReadAt& read);

// Rewrites the orientation in an EXIF block (as a JPEG's APP1 segment holds
// it, with or without its leading "Exif\0\0") to upright, in place. Returns
// false when the block has no orientation tag to rewrite.
bool MarkExifUpright(std::uint8_t* exif, std::size_t size);
