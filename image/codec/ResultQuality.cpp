/*
 * Chooses the quality number a lossy result is saved at, then merges it into the target's save
 * flags.
 */
#include "image/codec/ResultQuality.h"

#include <algorithm>

#include "image/codec/JpegQuality.h"
#include "image/codec/SourceStream.h"

namespace
{
constexpr int kLargestQuality = 95;
constexpr int kQualityOfOthers = 90;
} // namespace

int ResultQuality(FREE_IMAGE_FORMAT sourceFormat, const SourceFile& file)
{
    if (sourceFormat != FIF_JPEG)
        return kQualityOfOthers;
    return std::min(EstimateJpegQuality(ReadFromSource(file)).value_or(kQualityOfOthers), kLargestQuality);
}

ImageFormat AtQuality(ImageFormat target, int quality)
{
    const bool lossy = target.format == FIF_JPEG || (target.format == FIF_WEBP && !(target.saveFlags & WEBP_LOSSLESS));
    // The quality is or-ed in, so the flags must arrive without one: 75 | 90 would give 91.
    if (lossy)
        target.saveFlags |= quality;
    return target;
}
