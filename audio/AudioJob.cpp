#include "audio/AudioJob.h"

#include "audio/AudioOutcomes.h"
#include "common/OutputPaths.h"
#include "common/WorkerClient.h"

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

Outcome AudioFailureAt(std::optional<Stage> stage)
{
    // Once the output is being written, a conversion that dies takes the
    // output with it: that is a failed write whatever the library was doing.
    return stage == Stage::Writing ? AudioOutcome(AudioEnding::WriteFailed)
                                   : AudioOutcome(AudioEnding::SourceDoesNotOpen);
}

Record AudioRequestRecord(const AudioRequest& request)
{
    return MakeRecord(RecordKind::AudioRequest, {Field(request.sourcePath), Field(request.label)});
}

std::optional<AudioRequest> AudioRequestFromRecord(const Record& record)
{
    if (KindOf(record) != RecordKind::AudioRequest || record.size() != kAudioRequestLength)
        return std::nullopt;
    return AudioRequest{Text(record[kSourcePath]), Text(record[kLabel])};
}

Outcome ConvertAudioInWorker(const AudioRequest& request, const WorkerOptions& options)
{
    const auto fromReport = [&request](const EndingReport& report) {
        // Only a box that names the output needs its path.
        const wxString outputPath =
            report.ending == static_cast<std::size_t>(AudioEnding::DestinationDoesNotOpen)
                ? OutputFilePath(OutputFolder(OutputFolderName(OutputKind::Audio)), request.sourcePath, request.label)
                : wxString();
        return AudioOutcomeFromReport(report.ending, report.detail, outputPath);
    };
    return SuperviseConversion(RunWorker(AudioRequestRecord(request), options), fromReport, AudioFailureAt);
}
