#include "image/codec/ImageWriting.h"

#include <cstdio>
#include <utility>

#include "image/ImageOutcomes.h"
#include "image/codec/HelperThreads.h"
#include "image/codec/PngWriter.h"
#include "image/codec/WebpWriter.h"

namespace
{
// FreeImage's writers reach the output through these hooks. The PNG and TIFF
// writers ignore what a write returns; the output remembers a short one.
unsigned DLL_CALLCONV WriteToOutput(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    if (size == 0)
        return 0;
    return static_cast<unsigned>(static_cast<OutputFile*>(handle)->Write(buffer, size_t(size) * count) / size);
}

unsigned DLL_CALLCONV ReadFromOutput(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    if (size == 0)
        return 0;
    return static_cast<unsigned>(static_cast<OutputFile*>(handle)->Read(buffer, size_t(size) * count) / size);
}

int DLL_CALLCONV SeekInOutput(fi_handle handle, long offset, int origin)
{
    auto* output = static_cast<OutputFile*>(handle);
    const std::int64_t base = origin == SEEK_CUR ? output->Tell() : origin == SEEK_END ? output->Length() : 0;
    return base >= 0 && output->Seek(base + offset) ? 0 : -1;
}

long DLL_CALLCONV TellOutput(fi_handle handle)
{
    return static_cast<long>(static_cast<OutputFile*>(handle)->Tell());
}

// WebP goes through libwebp itself, at its default effort (see WebpWriter.h);
// PNG through a writer that compresses on several cores (see PngWriter.h),
// for the kinds of picture it takes.
bool WriteImage(FIBITMAP* image, const ImageFormat& format, unsigned cores, OutputFile& output)
{
    if (format.format == FIF_WEBP)
        return WriteWebp(image, format.saveFlags, output);
    if (format.format == FIF_PNG && WritesAsPng(image, format.saveFlags))
        return WritePng(image, format.saveFlags, ThreadCount(cores), output);
    FreeImageIO io{ReadFromOutput, WriteToOutput, SeekInOutput, TellOutput};
    return FreeImage_SaveToHandle(format.format, image, &io, &output, format.saveFlags);
}

bool Save(FreeImageBitmap image, const ImageFormat& format, unsigned cores, OutputFile& output)
{
    if (!output.IsOpen())
        return false;
    return WriteImage(image.get(), format, cores, output) && output.Complete();
}

// The source's profile goes into formats that carry one; for the others the
// pixels are turned into sRGB, which is what viewers assume without one.
void ApplyProfile(FIBITMAP* image, const std::optional<ColourProfile>& profile, const ImageFormat& target)
{
    if (target.holdsColourProfile)
    {
        SetProfile(image, profile);
        return;
    }
    if (profile)
        ConvertToSrgb(image, *profile);
    SetProfile(image, std::nullopt);
}
} // namespace

bool SaveBytes(const std::vector<std::uint8_t>& bytes, OutputFile& output)
{
    return output.IsOpen() && output.Write(bytes.data(), bytes.size()) == bytes.size() && output.Complete();
}

Outcome SaveScaled(FreeImageBitmap image, const std::optional<ColourProfile>& profile, const ImageFormat& target,
                   unsigned cores, OutputFile& output, const ProgressObserver& progress)
{
    if (!image)
        return ImageOutcome(ImageEnding::CannotResize);
    ApplyProfile(image.get(), profile, target);
    ReportProgress(progress, Stage::Writing);
    if (!Save(std::move(image), target, cores, output))
        return ImageOutcome(ImageEnding::WriteFailed);
    return ImageOutcome(ImageEnding::Converted);
}
