/*
 * Refusals that depend on the request, the folder or the two paths come before the source and
 * output are opened; then the step passed to ConvertAudioInto converts, and its outcome decides
 * whether the output is published. For a worker, that step sends the request as a record with both
 * file handles, then turns the worker's report, or the stage it stopped in, into an outcome. The
 * output object is shared throughout, and its open state also settles which reason the user sees.
 */
#include "audio/AudioJob.h"

#include "audio/AudioOutcomes.h"
#include "common/NativePath.h"
#include "common/OutputPaths.h"
#include "common/SourceFile.h"
#include "common/WorkerJob.h"

std::optional<Outcome> AudioTargetRefusal(const wxString& sourcePath, const wxString& outputPath)
{
    // Writing would truncate the very file being read.
    if (IsSameFile(sourcePath, outputPath))
        return AudioOutcome(AudioEnding::SourceIsTarget);
    return std::nullopt;
}

std::optional<Outcome> AudioOutcomeShown(const EndingReport& report, const OutputFile& output,
                                         const wxString& outputPath)
{
    // The same ending is reported for an output that never started and for one libsndfile rejects.
    // The worker has no text for the first, so the reason comes from the output object held here.
    const bool neverStarted =
        report.ending == static_cast<std::size_t>(AudioEnding::DestinationDoesNotOpen) && !output.IsOpen();
    const std::string detail = neverStarted ? ("System error : " + output.Error() + ".").utf8_string() : report.detail;
    return AudioOutcomeFromReport(report.ending, detail, outputPath);
}

Outcome PublishedAudio(const Outcome& outcome, const SourceFile& source, OutputFile& output)
{
    if (outcome.ending != static_cast<std::size_t>(AudioEnding::Converted))
        return outcome;
    output.TakeTimesOf(source.Handle());
    return output.Publish() ? outcome : AudioOutcome(AudioEnding::WriteFailed);
}

// An empty stage is unequal to Writing, so a worker that stops before reporting any stage counts
// as a source that does not open.
Outcome AudioFailureAt(std::optional<Stage> stage)
{
    // Once the output is being written, a conversion that dies takes the
    // output with it: that is a failed write whatever the library was doing.
    return stage == Stage::Writing ? AudioOutcome(AudioEnding::WriteFailed)
                                   : AudioOutcome(AudioEnding::SourceDoesNotOpen);
}

Outcome ConvertAudioInto(const AudioRequest& request, const OutputFolderRule& outputFolder,
                         const AudioConversionStep& convert)
{
    if (const std::optional<Outcome> refusal = AudioRequestRefusal(request))
        return *refusal;
    const wxString folder = outputFolder(OutputKind::Audio);
    // Said for what it is, before any file is opened: otherwise it shows up
    // as the output that does not open, with the system's English text.
    if (!OutputFolderMade(folder))
        return AudioOutcome(AudioEnding::FolderNotCreated);
    const wxString outputPath = OutputFilePath(folder, request.sourcePath, request.label);
    if (const std::optional<Outcome> refusal = AudioTargetRefusal(request.sourcePath, outputPath))
        return *refusal;
    SourceFile source = SourceFile::Open(request.sourcePath);
    OutputFile output(outputPath);
    // The conversion has returned before PublishedAudio starts, since its outcome is an argument;
    // both files stay open until publishing is over.
    return PublishedAudio(convert(request, source, output, outputPath), source, output);
}

Outcome ConvertAudioInWorker(const AudioRequest& request, const WorkerOptions& options, const wxString& subfolder)
{
    const auto inWorker = [&options](const AudioRequest& asked, SourceFile& source, OutputFile& output,
                                     const wxString& outputPath) {
        const auto fromReport = [&](const EndingReport& report) {
            return AudioOutcomeShown(report, output, outputPath);
        };
        // Neither file is checked for being open here: ConvertAudio tests both and reports the
        // matching ending.
        const WorkerRun run = RunWorker(AudioRequestRecord(asked), options, {source.Handle(), output.Handle()});
        return SuperviseConversion(run, fromReport, AudioFailureAt);
    };
    const auto mirrored = [&subfolder](OutputKind kind) { return OutputFolderFor(kind, subfolder); };
    return ConvertAudioInto(request, mirrored, inWorker);
}
