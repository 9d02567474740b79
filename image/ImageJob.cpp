#include "image/ImageJob.h"

#include <string>

#include "image/ImageOutcomes.h"

namespace
{
// The fields of an image request, in order after the record's name.
enum ImageRequestField : std::size_t
{
    kSourcePath = 1,
    kLabel,
    kWidthText,
    kHeightText,
    kCores,
    kImageRequestLength,
};

// The field of a size request: the picture's path.
enum SizeRequestField : std::size_t
{
    kPicturePath = 1,
    kSizeRequestLength,
};
} // namespace

Outcome ImageFailureAt(std::optional<Stage> stage)
{
    switch (stage.value_or(Stage::Opening))
    {
    case Stage::Converting:
        return ImageOutcome(ImageEnding::CannotResize);
    case Stage::Writing:
        return ImageOutcome(ImageEnding::WriteFailed);
    default:
        return ImageOutcome(ImageEnding::UnreadableSource);
    }
}

Record ImageRequestRecord(const ImageRequest& request)
{
    return MakeRecord(RecordKind::ImageRequest, {Field(request.sourcePath), Field(request.label),
                                                 Field(request.widthText), Field(request.heightText),
                                                 std::to_string(request.cores)});
}

std::optional<ImageRequest> ImageRequestFromRecord(const Record& record)
{
    if (KindOf(record) != RecordKind::ImageRequest || record.size() != kImageRequestLength)
        return std::nullopt;
    const std::optional<unsigned> cores = FieldNumber(record[kCores]);
    if (!cores)
        return std::nullopt;
    return ImageRequest{Text(record[kSourcePath]), Text(record[kLabel]), Text(record[kWidthText]),
                        Text(record[kHeightText]), *cores};
}

Outcome ConvertImageInWorker(ImageRequest request, const WorkerOptions& options)
{
    request.cores = options.cores;
    const auto fromReport = [](const EndingReport& report) {
        return ImageOutcomeFromReport(report.ending, report.detail);
    };
    return SuperviseConversion(RunWorker(ImageRequestRecord(request), options), fromReport, ImageFailureAt);
}

Record ImageSizeRequestRecord(const wxString& path)
{
    return MakeRecord(RecordKind::SizeRequest, {Field(path)});
}

std::optional<wxString> ImageSizeRequestFromRecord(const Record& record)
{
    if (KindOf(record) != RecordKind::SizeRequest || record.size() != kSizeRequestLength)
        return std::nullopt;
    return Text(record[kPicturePath]);
}

std::optional<PixelSize> ImageSizeInWorker(const wxString& path, WorkerOptions options)
{
    // However the worker behaves, the dialog waits no longer than this.
    options.inactivityLimit = kSizeReadLimit;
    options.deadline = kSizeReadLimit;
    const std::optional<ReportedSize> size = RunWorker(ImageSizeRequestRecord(path), options).size;
    if (!size)
        return std::nullopt;
    return PixelSize{size->width, size->height};
}
