/*
 * Tries a PNG reduction in stages, cheapest test first: the stored size, then a header-only load,
 * then a row decoder checked against that header. The scaler pulls rows from the decoder through a
 * callback, and the scaled image then gets its texts, is turned upright and saved. The output is
 * handed on only to that last step, so every empty return leaves it untouched for the caller's
 * other route.
 */
#include "image/codec/PngWhileDecoding.h"

#include <memory>
#include <utility>

#include "image/codec/ColourProfile.h"
#include "image/codec/HelperThreads.h"
#include "image/codec/FreeImageBitmap.h"
#include "image/codec/ImageHeader.h"
#include "image/codec/ImageScaling.h"
#include "image/codec/ImageSize.h"
#include "image/codec/ImageWriting.h"
#include "image/codec/PixelBudget.h"
#include "image/codec/PngProfile.h"
#include "image/codec/PngRows.h"
#include "image/codec/SourceStream.h"
#include "image/codec/Upright.h"

namespace
{
// As the program prepares a loaded picture: one with transparency keeps it
// where the target stores it, in 32 bits, which these rows do not give.
bool HasTransparency(FIBITMAP* header)
{
    // A header-only load holds no pixels to inspect, so any 32-bit picture counts as transparent,
    // even one opaque throughout.
    return FreeImage_GetBPP(header) == 32 || FreeImage_IsTransparent(header);
}
} // namespace

std::optional<Outcome> ConvertPngWhileDecoding(const SourceFile& file, int width, unsigned cores,
                                               const ImageFormat& target, OutputFile& output,
                                               const ProgressObserver& progress)
{
    const std::optional<ImageLayout> layout = ReadImageLayout(FIF_PNG, file);
    if (!layout || !WithinPixelBudget(layout->stored))
        return std::nullopt;
    const PixelSize upright = layout->Upright();
    const std::optional<int> height = OutputHeight(upright.width, upright.height, width);
    // An equal width is refused too, and a negative one turns into a huge unsigned number and
    // fails here.
    if (!height || static_cast<unsigned>(width) >= upright.width)
        return std::nullopt;
    const FreeImageBitmap header(SourceStream(file).Load(FIF_PNG, FIF_LOAD_NOPIXELS));
    if (!header || (target.keepsTransparency && HasTransparency(header.get())))
        return std::nullopt;
    const std::unique_ptr<PngRows> rows = PngRows::Open(file, header.get(), ThreadCount(cores) > 1);
    // Scaled as stored, then turned, as ScaleUpright does.
    const bool quarter = SwapsSides(layout->orientation);
    // For a quarter turn, an upright target of 1500 x 2000 is scaled as 2000 x 1500 in stored
    // order.
    const int storedWidth = quarter ? *height : width;
    const int storedHeight = quarter ? width : *height;
    if (!rows || static_cast<unsigned>(storedWidth) > rows->Size().width ||
        static_cast<unsigned>(storedHeight) > rows->Size().height)
        return std::nullopt;
    const std::optional<ColourProfile> profile = UsableProfile(header.get(), ReadPngProfile(ReadFromSource(file)));

    ReportProgress(progress, Stage::Converting);
    const auto read = [&rows](unsigned count, BYTE* const* into) { return rows->Read(count, into); };
    FreeImageBitmap image = ScaleRowsWithLanczos(read, rows->Size(), storedWidth, storedHeight, header.get(), cores,
                                                 quarter ? TurnAfter::Quarter : TurnAfter::None);
    // FreeImage's load reads a file the rows gave up on, and ends as it
    // always has.
    if (!image)
        return std::nullopt;
    // Texts behind the pixels are known only after the last row is read, so this has to follow the
    // scaling.
    rows->PutTextsOn(image.get());
    return SaveScaled(TurnUpright(std::move(image), layout->orientation), profile, target, cores, output, progress);
}
