/*
 * Runs one conversion from request to finished output. ConvertImage settles the width, then
 * ConvertAtWidth tries a route that converts while decoding for JPEG and PNG sources, and
 * otherwise loads, prepares, scales and saves the picture. Icons leave the general route before
 * scaling, because MakeIcon scales the prepared picture once per side. Every failure comes back as
 * an outcome, and progress is reported as the stages are reached.
 */
#include "image/codec/ImageConversion.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "image/ImageFormats.h"
#include "image/ImageOutcomes.h"
#include "image/codec/ColourProfile.h"
#include "image/codec/FreeImageBitmap.h"
#include "image/codec/IconAssembly.h"
#include "image/codec/ImageSize.h"
#include "image/codec/JpegWhileDecoding.h"
#include "image/codec/PictureWidth.h"
#include "image/codec/PixelBudget.h"
#include "image/codec/PixelPreparation.h"
#include "image/codec/PngWhileDecoding.h"
#include "image/codec/ResultQuality.h"
#include "image/codec/ImageWriting.h"
#include "image/codec/SourceLoading.h"
#include "image/codec/Upright.h"

namespace
{
// An icon has no side above 256: a picture that passed the area test with a
// longer side (1000 x 10) cannot be one.
Outcome ConvertToIcon(FreeImageBitmap image, Orientation orientation, const std::optional<ColourProfile>& profile,
                      int width, int height, unsigned cores, OutputFile& output, const ProgressObserver& progress)
{
    // Tested before any pixel work, and it keeps every side within what IconFileBytes accepts.
    if (static_cast<unsigned>(std::max(width, height)) > kLargestIconSide)
        return ImageOutcome(ImageEnding::IconTooLarge);
    // Icons hold no profile.
    if (profile)
        ConvertToSrgb(image.get(), *profile);
    SetProfile(image.get(), std::nullopt);
    const std::optional<std::vector<std::uint8_t>> icon = MakeIcon(std::move(image), orientation, width, height, cores);
    if (!icon)
        return ImageOutcome(ImageEnding::CannotResize);
    ReportProgress(progress, Stage::Writing);
    if (!SaveBytes(*icon, output))
        return ImageOutcome(ImageEnding::WriteFailed);
    return ImageOutcome(ImageEnding::Converted);
}

Outcome ConvertAtWidth(const ImageRequest& request, int width, SourceFile& file, OutputFile& output,
                       const ProgressObserver& progress)
{
    const FREE_IMAGE_FORMAT sourceFormat = SourceFormat(file, request.sourcePath);
    // FindImageFormat's result is used unchecked, so the label must be one it knows; ConvertImage
    // runs ImageRequestRefusal before coming here.
    const ImageFormat target = AtQuality(*FindImageFormat(request.label), ResultQuality(sourceFormat, file));
    // An empty result means this route did not take the picture, and the general one below goes
    // on. Any outcome it does return is final, a failure included. Icons are left out because they
    // need the picture at several sizes.
    if (sourceFormat == FIF_JPEG && target.format != FIF_ICO)
        if (std::optional<Outcome> outcome =
                ConvertJpegWhileDecoding(file, width, request.cores, target, output, progress))
            return *outcome;
    if (sourceFormat == FIF_PNG && target.format != FIF_ICO)
        if (std::optional<Outcome> outcome =
                ConvertPngWhileDecoding(file, width, request.cores, target, output, progress))
            return *outcome;
    // The width is passed along to the loader, yet the output height below is worked out from
    // source.size, not from the dimensions of the loaded bitmap.
    Source source = LoadSource(sourceFormat, file, width, request.cores);
    if (!source.image)
        return ImageOutcome(ImageEnding::UnreadableSource);

    ReportProgress(progress, Stage::Converting);
    FreeImageBitmap image = PreparePixels(std::move(source.image), sourceFormat, target);
    if (!image)
        return ImageOutcome(ImageEnding::CannotResize);

    const std::optional<int> outputHeight = OutputHeight(source.size.width, source.size.height, width);
    // The height is tested first, since the budget check reads its value. Both must pass before
    // anything is allocated at the output size.
    if (!outputHeight ||
        !WithinPixelBudget(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(*outputHeight)))
        return ImageOutcome(ImageEnding::CannotResize);
    if (target.format == FIF_ICO)
        return ConvertToIcon(std::move(image), source.orientation, source.profile, width, *outputHeight, request.cores,
                             output, progress);
    // The width and height are those of the upright picture, so the stored orientation is applied
    // together with the scaling.
    image = ScaleUpright(std::move(image), source.orientation, width, *outputHeight, request.cores);
    return SaveScaled(std::move(image), source.profile, target, request.cores, output, progress);
}

// A batch reads each picture's own size first, to keep it from being enlarged.
PictureWidth ChosenWidth(const ImageRequest& request, SourceFile& file)
{
    // A typed width is used without reading the picture's size, so the file is not touched here.
    if (request.width == ImageRequest::Width::AsTyped)
        return WidthForPicture(request, std::nullopt);
    const std::optional<PixelSize> upright = ImageSizeByExtension(request.sourcePath, file);
    // Reading the size moves the file's position; the conversion that follows starts again from
    // the first byte.
    file.Seek(0);
    // The size may be empty when it could not be read; WidthForPicture then decides without it,
    // and an unreadable picture is left for the conversion to report.
    return WidthForPicture(request, upright);
}
} // namespace

Outcome ConvertImage(const ImageRequest& request, SourceFile& file, OutputFile& output,
                     const ProgressObserver& progress)
{
    // The program has refused such requests already; a worker run by hand
    // need not have been asked by it.
    if (const std::optional<Outcome> refusal = ImageRequestRefusal(request))
        return *refusal;

    ReportProgress(progress, Stage::Opening);
    if (!file.IsOpen())
        return ImageOutcome(ImageEnding::UnreadableSource);
    const PictureWidth chosen = ChosenWidth(request, file);
    const Outcome outcome = ConvertAtWidth(request, chosen.width, file, output, progress);
    // Only a success is renamed to say that the picture kept its own size; a failure keeps its own
    // ending, so its cause is not hidden.
    if (chosen.keptOwn && outcome.ending == static_cast<std::size_t>(ImageEnding::Converted))
        return ImageOutcome(ImageEnding::ConvertedAtOwnSize);
    return outcome;
}

std::optional<PixelSize> ImageSizeForFields(const wxString& name, SourceFile& source)
{
    // Unlike ChosenWidth, this does not rewind the source afterwards, so a caller that reads on
    // must seek first.
    return ImageSizeByExtension(name, source);
}
