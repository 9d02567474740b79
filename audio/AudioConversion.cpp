#include "audio/AudioConversion.h"

#include <algorithm>
#include <vector>

#include <wx/defs.h>

#include "audio/AudioFormats.h"
#include "audio/AudioOutcomes.h"
#include "audio/SndFile.h"
#include "common/NativePath.h"

namespace
{
constexpr sf_count_t kBlockFrames = 1024;

using Ending = AudioEnding;

Outcome Message(Ending ending)
{
    return AudioOutcome(ending);
}

SF_INFO DestinationDescription(const SF_INFO& source, int format)
{
    SF_INFO destination{};
    destination.samplerate = source.samplerate;
    destination.channels = source.channels;
    destination.format = format;
    return destination;
}

enum class CopyEnd
{
    EndOfSource,
    ReadError,
    WriteError
};

// A full disk shows up differently per encoder: PCM and Vorbis write fewer
// frames than asked, while the MP3 encoder buffers, reports every frame as
// written and flags the failed write on the handle. Likewise a damaged source
// ends its reads with 0 frames exactly as a healthy one does, and only the
// handle's error tells them apart.
CopyEnd CopyFrames(SNDFILE* source, SNDFILE* destination, const SF_INFO& sourceInfo, const ProgressObserver& progress)
{
    std::vector<float> block(static_cast<size_t>(sourceInfo.channels) * kBlockFrames);
    sf_count_t frames = 0;
    Amount copied{0, sourceInfo.frames};
    while ((frames = sf_readf_float(source, block.data(), kBlockFrames)) > 0)
    {
        if (sf_writef_float(destination, block.data(), frames) != frames ||
            sf_error(destination) != SF_ERR_NO_ERROR)
            return CopyEnd::WriteError;
        // Each block written shows that a long copy is still moving, and how far.
        copied.done += frames;
        copied.total = std::max(copied.total, copied.done);
        ReportProgress(progress, Stage::Writing, copied);
    }
    return sf_error(source) == SF_ERR_NO_ERROR ? CopyEnd::EndOfSource : CopyEnd::ReadError;
}

// The output is published only when every frame went in and the encoder
// finished the file; otherwise it is dropped and the old file, if any, stays.
Outcome Transfer(SndFile source, SndFile destination, const SF_INFO& sourceInfo, OutputFile& output,
                 const ProgressObserver& progress)
{
    const CopyEnd end = CopyFrames(source.get(), destination.get(), sourceInfo, progress);
    source.reset();
    const bool finished = CloseWrittenSndFile(destination);
    if (end == CopyEnd::ReadError)
        return Message(Ending::ReadFailed);
    if (end == CopyEnd::EndOfSource && finished && output.Complete())
        return Message(Ending::Converted);
    return Message(Ending::WriteFailed);
}
} // namespace

Outcome ConvertAudio(const AudioRequest& request, SourceFile& sourceFile, OutputFile& output,
                     const ProgressObserver& progress)
{
    // The program has refused such requests already; a worker run by hand
    // need not have been asked by it.
    if (const std::optional<Outcome> refusal = AudioRequestRefusal(request))
        return *refusal;

    ReportProgress(progress, Stage::Opening);
    if (!sourceFile.IsOpen())
        return Message(Ending::SourceDoesNotOpen);
    SF_INFO sourceInfo{};
    SndFile source = OpenSndFileSource(sourceFile, sourceInfo);
    if (!source)
        return Message(Ending::SourceDoesNotOpen);
    const AudioFormat* target = FindAudioFormat(request.label);
    if (target && ExceedsChannelLimit(*target, sourceInfo.channels))
        return AudioChannelsOutcome(sourceInfo.channels);
    if (!target)
        return Message(Ending::UnsupportedFormat);
    SF_INFO destinationInfo = DestinationDescription(sourceInfo, target->sndfileFormat);
    if (!sf_format_check(&destinationInfo))
        return Message(Ending::CodecRefuses);

    ReportProgress(progress, Stage::Writing);
    // Whoever started the output knows why it could not, and its path.
    if (!output.IsOpen())
        return AudioDestinationOutcome("", "");
    SndFile destination = OpenSndFileOutput(output, destinationInfo);
    if (!destination)
    {
        source.reset();
        return AudioDestinationOutcome(wxString::FromUTF8(sf_strerror(nullptr)), "");
    }
    return Transfer(std::move(source), std::move(destination), sourceInfo, output, progress);
}

Outcome ConvertAudio(const AudioRequest& request, const OutputFolderRule& outputFolder,
                     const ProgressObserver& progress)
{
    if (const std::optional<Outcome> refusal = AudioRequestRefusal(request))
        return *refusal;
    const wxString outputPath =
        OutputFilePath(outputFolder(OutputFolderName(OutputKind::Audio)), request.sourcePath, request.label);
    if (const std::optional<Outcome> refusal = AudioTargetRefusal(request.sourcePath, outputPath))
        return *refusal;
    SourceFile source = SourceFile::Open(request.sourcePath);
    OutputFile output(outputPath);
    const Outcome outcome = ConvertAudio(request, source, output, progress);
    return PublishedAudio(AudioOutcomeShown({outcome.ending, outcome.detail}, output, outputPath).value_or(outcome),
                          output);
}
