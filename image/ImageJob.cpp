#include "image/ImageJob.h"

#include "common/NativePath.h"
#include "common/OutputPaths.h"
#include "common/SourceFile.h"
#include "image/ImageOutcomes.h"

std::optional<Outcome> ImageTargetRefusal(const wxString& sourcePath, const wxString& outputPath)
{
    // Writing would truncate the source before it is read.
    if (IsSameFile(sourcePath, outputPath))
        return ImageOutcome(ImageEnding::SourceIsTarget);
    return std::nullopt;
}

Outcome PublishedImage(const Outcome& outcome, const SourceFile& source, OutputFile& output)
{
    if (!IsImageSaved(outcome))
        return outcome;
    output.TakeTimesOf(source.Handle());
    return output.Publish() ? outcome : ImageOutcome(ImageEnding::WriteFailed);
}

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

Outcome ConvertImageInto(const ImageRequest& request, const OutputFolderRule& outputFolder,
                         const ImageConversionStep& convert)
{
    if (const std::optional<Outcome> refusal = ImageRequestRefusal(request))
        return *refusal;
    const wxString folder = outputFolder(OutputKind::Images);
    // Said for what it is, before any file is opened: otherwise it shows up
    // as the result's failed write.
    if (!OutputFolderMade(folder))
        return ImageOutcome(ImageEnding::FolderNotCreated);
    const wxString outputPath = OutputFilePath(folder, request.sourcePath, request.label);
    if (const std::optional<Outcome> refusal = ImageTargetRefusal(request.sourcePath, outputPath))
        return *refusal;
    SourceFile source = SourceFile::Open(request.sourcePath);
    OutputFile output(outputPath);
    return PublishedImage(convert(request, source, output), source, output);
}

Outcome ConvertImageInWorker(ImageRequest request, const WorkerOptions& options, const wxString& subfolder)
{
    request.cores = options.cores;
    const auto inWorker = [&options](const ImageRequest& asked, SourceFile& source, OutputFile& output) {
        const auto fromReport = [](const EndingReport& report) {
            return ImageOutcomeFromReport(report.ending, report.detail);
        };
        const WorkerRun run = RunWorker(ImageRequestRecord(asked), options, {source.Handle(), output.Handle()});
        return SuperviseConversion(run, fromReport, ImageFailureAt);
    };
    const auto mirrored = [&subfolder](OutputKind kind) { return OutputFolderFor(kind, subfolder); };
    return ConvertImageInto(request, mirrored, inWorker);
}

std::optional<PixelSize> ImageSizeInWorker(const wxString& path, WorkerOptions options)
{
    // However the worker behaves, the dialog waits no longer than this.
    options.inactivityLimit = kSizeReadLimit;
    options.deadline = kSizeReadLimit;
    // Nothing but a regular file is handed over: a FIFO would block its
    // reader, a folder has no bytes.
    const SourceFile source = SourceFile::Open(path);
    if (!source.IsOpen())
        return std::nullopt;
    return RunWorker(ImageSizeRequestRecord(path), options, {source.Handle()}).size;
}
