#include "audio/AudioJob.h"

#include "audio/AudioOutcomes.h"
#include "common/NativePath.h"
#include "common/OutputPaths.h"
#include "common/SourceFile.h"
#include "common/WorkerJob.h"

namespace
{
// The fields of an audio request, in order after the record's name.
enum AudioRequestField : std::size_t
{
    kSourcePath = 1,
    kLabel,
    kAudioRequestLength,
};
} // namespace

std::optional<Outcome> AudioRequestRefusal(const AudioRequest& request)
{
    if (request.sourcePath.empty())
        return AudioOutcome(AudioEnding::NoFile);
    if (request.label.empty())
        return AudioOutcome(AudioEnding::NoFormat);
    return std::nullopt;
}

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

Outcome AudioFailureAt(std::optional<Stage> stage)
{
    // Once the output is being written, a conversion that dies takes the
    // output with it: that is a failed write whatever the library was doing.
    return stage == Stage::Writing ? AudioOutcome(AudioEnding::WriteFailed)
                                   : AudioOutcome(AudioEnding::SourceDoesNotOpen);
}

Record AudioRequestRecord(const AudioRequest& request)
{
    return MakeRecord(RecordKind::AudioRequest, {FieldOfText(request.sourcePath), FieldOfText(request.label)});
}

std::optional<AudioRequest> AudioRequestFromRecord(const Record& record)
{
    if (KindOf(record) != RecordKind::AudioRequest || record.size() != kAudioRequestLength)
        return std::nullopt;
    return AudioRequest{TextOfField(record[kSourcePath]), TextOfField(record[kLabel])};
}

Outcome ConvertAudioInWorker(const AudioRequest& request, const WorkerOptions& options, const wxString& subfolder)
{
    if (const std::optional<Outcome> refusal = AudioRequestRefusal(request))
        return *refusal;
    const wxString outputPath =
        OutputFilePath(OutputFolderFor(OutputKind::Audio, subfolder), request.sourcePath, request.label);
    if (const std::optional<Outcome> refusal = AudioTargetRefusal(request.sourcePath, outputPath))
        return *refusal;
    const SourceFile source = SourceFile::Open(request.sourcePath);
    OutputFile output(outputPath);
    const auto fromReport = [&](const EndingReport& report) { return AudioOutcomeShown(report, output, outputPath); };
    const WorkerRun run = RunWorker(AudioRequestRecord(request), options, {source.Handle(), output.Handle()});
    return PublishedAudio(SuperviseConversion(run, fromReport, AudioFailureAt), source, output);
}
