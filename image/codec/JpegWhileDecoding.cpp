/*
 * Shrinks a JPEG by letting the scaling filter pull rows from the decoder, so that decoding and
 * filtering share one pass. Pixels and metadata take separate paths: JpegRows gives the pixels,
 * while a header-only FreeImage bitmap gives the size, profile and metadata. Whatever rules this
 * way out is found before progress is reported and gives nullopt; a failure after that is a final
 * outcome. Markers met between scans are complete only once the last row is read, so their
 * metadata is added after scaling.
 */
#include "image/codec/JpegWhileDecoding.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "image/ImageOutcomes.h"
#include "image/codec/ColourProfile.h"
#include "image/codec/FreeImageBitmap.h"
#include "image/codec/HelperThreads.h"
#include "image/codec/ImageHeader.h"
#include "image/codec/ImageScaling.h"
#include "image/codec/ImageSize.h"
#include "image/codec/ImageWriting.h"
#include "image/codec/JpegRows.h"
#include "image/codec/PixelBudget.h"
#include "image/codec/ReducedDecode.h"
#include "image/codec/SourceStream.h"
#include "image/codec/Upright.h"

namespace
{
// The markers before the first scan are read whole only within a sane length.
constexpr std::uint64_t kLargestJpegHeaders = 16 << 20;
} // namespace

FreeImageBitmap JpegHeaderBitmap(const SourceFile& file, int flags, const std::vector<BYTE>& late)
{
    const std::optional<JpegScanHeader> scan = FirstJpegScanHeader(ReadFromSource(file));
    // The bound comes before the buffer is sized, because scan->end is worked out from the file's
    // own contents.
    if (!scan || scan->end + late.size() > kLargestJpegHeaders)
        return nullptr;
    std::vector<BYTE> headers(static_cast<std::size_t>(scan->end));
    if (file.ReadAt(0, headers.data(), headers.size()) != headers.size())
        return nullptr;
    // Late segments go in ahead of the first scan's header, where a header-only load still meets
    // them. With start 600, end 614 and 100 late bytes, they fill 600 to 699, and the scan header
    // moves to 700.
    headers.insert(headers.begin() + std::ptrdiff_t(scan->start), late.begin(), late.end());
    // FreeImage reads straight from `headers` here without copying it, so the vector must outlive
    // this handle.
    const std::unique_ptr<FIMEMORY, decltype(&FreeImage_CloseMemory)> memory(
        FreeImage_OpenMemory(headers.data(), static_cast<DWORD>(headers.size())), FreeImage_CloseMemory);
    return FreeImageBitmap(FreeImage_LoadFromMemory(FIF_JPEG, memory.get(), FIF_LOAD_NOPIXELS | flags));
}

std::optional<Outcome> ConvertJpegWhileDecoding(const SourceFile& file, int width, unsigned cores,
                                                const ImageFormat& target, OutputFile& output,
                                                const ProgressObserver& progress)
{
    const std::optional<ImageLayout> layout = ReadImageLayout(FIF_JPEG, file);
    if (!layout || !WithinPixelBudget(layout->stored))
        return std::nullopt;
    const PixelSize upright = layout->Upright();
    const std::optional<int> height = OutputHeight(upright.width, upright.height, width);
    // An equal width still passes; only enlarging is turned away.
    if (!height || static_cast<unsigned>(width) > upright.width)
        return std::nullopt;
    const unsigned scale = JpegDecodeScale(upright, width, *height);
    FreeImageBitmap header = JpegHeaderBitmap(file, LoadFlags(FIF_JPEG, upright, width));
    // Scaled as stored, then turned, as ScaleUpright does.
    const bool quarter = SwapsSides(layout->orientation);
    // A 4000 by 3000 picture stored on its side is 3000 by 4000 upright. Asked for at 600 by 800,
    // it is scaled to 800 by 600 as stored.
    const int storedWidth = quarter ? *height : width;
    const int storedHeight = quarter ? width : *height;
    // A picture turned a quarter is scaled down first, which the bands leave to the filter.
    const std::unique_ptr<JpegRows> rows =
        JpegRows::Open(file, scale, ThreadCount(cores), quarter ? 0 : unsigned(storedWidth));
    // The header bitmap and the rows come from separate decoders, so their reduced sizes must
    // agree. The reduced picture must also be no smaller than the target, as the filter here only
    // scales down.
    if (!header || !rows || rows->Size().width != FreeImage_GetWidth(header.get()) ||
        rows->Size().height != FreeImage_GetHeight(header.get()) ||
        static_cast<unsigned>(storedWidth) > rows->Size().width ||
        static_cast<unsigned>(storedHeight) > rows->Size().height)
        return std::nullopt;
    const std::optional<ColourProfile> profile = UsableProfile(header.get(), ProfileOnBitmap(header.get()));
    // FreeImage drops a profile in the EXIF of a CMYK picture it turns into RGB.
    if (rows->IsCmyk())
        FreeImage_SetMetadata(FIMD_EXIF_MAIN, header.get(), "InterColorProfile", nullptr);

    ReportProgress(progress, Stage::Converting);
    // Each call carries on from the row where the last one stopped, so rows can be taken only
    // once, from the top.
    const auto read = [&rows](unsigned count, BYTE* const* into) { return rows->Read(count, into); };
    // Rows scaled across in bands come all at once after the last scan.
    FreeImageBitmap image =
        rows->RowWidth() == unsigned(storedWidth) && rows->RowWidth() < rows->Size().width
            ? ScaleWholeDown(read, {rows->RowWidth(), rows->Size().height}, storedHeight, header.get(), cores)
            : ScaleRowsWithLanczos(read, rows->Size(), storedWidth, storedHeight, header.get(), cores,
                                   quarter ? TurnAfter::Quarter : TurnAfter::None);
    if (!image)
        return ImageOutcome(ImageEnding::UnreadableSource);
    // FreeImage's own load keeps the metadata of markers met between scans.
    if (const std::vector<BYTE>& late = rows->LateMarkers(); !late.empty())
        if (const FreeImageBitmap whole = JpegHeaderBitmap(file, LoadFlags(FIF_JPEG, upright, width), late))
            FreeImage_CloneMetadata(image.get(), whole.get());
    // The call takes the image over, so late metadata must be on it by now.
    return SaveScaled(TurnUpright(std::move(image), layout->orientation), profile, target, cores, output, progress);
}
