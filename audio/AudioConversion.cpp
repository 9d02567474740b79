#include "audio/AudioConversion.h"

#include <algorithm>
#include <vector>

#include <wx/defs.h>

#include "audio/AudioFormats.h"
#include "audio/AudioOutcomes.h"
#include "audio/FrameSource.h"
#include "audio/ReadAhead.h"
#include "audio/Resampler.h"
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

SF_INFO DestinationDescription(const SoundDescription& source, int sampleRate, int format)
{
    SF_INFO destination{};
    destination.samplerate = sampleRate;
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
// written and flags the failed write on the handle.
CopyEnd CopyFrames(FrameSource& source, SNDFILE* destination, const ProgressObserver& progress)
{
    const SoundDescription& sound = source.Description();
    std::vector<float> block(static_cast<size_t>(sound.channels) * kBlockFrames);
    sf_count_t frames = 0;
    Amount copied{0, sound.frames};
    while ((frames = source.Read(block.data(), kBlockFrames)) > 0)
    {
        if (sf_writef_float(destination, block.data(), frames) != frames || sf_error(destination) != SF_ERR_NO_ERROR)
            return CopyEnd::WriteError;
        // Each block written shows that a long copy is still moving, and how far.
        copied.done += frames;
        copied.total = std::max(copied.total, copied.done);
        ReportProgress(progress, Stage::Writing, copied);
    }
    return source.Failed() ? CopyEnd::ReadError : CopyEnd::EndOfSource;
}

// The output is published only when every frame went in and the encoder
// finished the file; otherwise it is dropped and the old file, if any, stays.
Outcome Transfer(std::unique_ptr<FrameSource> source, SndFile destination, OutputFile& output,
                 const ProgressObserver& progress)
{
    const CopyEnd end = CopyFrames(*source, destination.get(), progress);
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
    std::unique_ptr<FrameSource> source = sourceFile.IsOpen() ? OpenFrameSource(sourceFile) : nullptr;
    if (!source)
        return Message(Ending::SourceDoesNotOpen);
    const SoundDescription sound = source->Description();
    const AudioFormat* target = FindAudioFormat(request.label);
    if (target && ExceedsChannelLimit(*target, sound.channels))
        return AudioChannelsOutcome(sound.channels);
    if (!target)
        return Message(Ending::UnsupportedFormat);
    const int sampleRate = TargetSampleRate(*target, sound.sampleRate);
    SF_INFO destinationInfo = DestinationDescription(sound, sampleRate, target->sndfileFormat);
    if (!sf_format_check(&destinationInfo))
        return Message(Ending::CodecRefuses);
    if (sampleRate != sound.sampleRate && !(source = Resampled(std::move(source), sampleRate)))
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
    // Tags go into the header, which is written with the first frame.
    WriteTags(destination.get(), sound.tags, target->tagText);
    return Transfer(ReadAhead(std::move(source)), std::move(destination), output, progress);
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
                          source, output);
}
