#include "audio/codec/AudioConversion.h"

#include <algorithm>
#include <vector>

#include <wx/defs.h>

#include "audio/AudioFormats.h"
#include "audio/AudioOutcomes.h"
#include "audio/codec/FrameSource.h"
#include "audio/codec/ReadAhead.h"
#include "audio/codec/Resampler.h"
#include "audio/codec/SndFile.h"
#include "audio/codec/TagReading.h"
#include "audio/codec/TagWriting.h"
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

// TagLib reads the tags of every format it knows; FFmpeg's reader has those
// of the others.
TrackTags SourceTags(const SourceFile& file, const SoundDescription& sound)
{
    return ReadTrackTags(file).value_or(sound.tags);
}

// The encoders' quality is set before the first frame, bitrate mode first:
// libsndfile reads the level according to the mode.
void SetQuality(SNDFILE* file, const AudioFormat& format)
{
    if (!format.compressionLevel)
        return;
    int mode = SF_BITRATE_MODE_VARIABLE;
    if ((format.sndfileFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG)
        sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    double level = *format.compressionLevel;
    sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
}

// The output is published only when every frame went in, the encoder
// finished the file and the tags went in after it; otherwise it is dropped
// and the old file, if any, stays.
Outcome Transfer(std::unique_ptr<FrameSource> source, SndFile destination, OutputFile& output,
                 const AudioFormat& target, const TrackTags& tags, const ProgressObserver& progress)
{
    const CopyEnd end = CopyFrames(*source, destination.get(), progress);
    source.reset();
    const bool finished = CloseWrittenSndFile(destination);
    if (end == CopyEnd::ReadError)
        return Message(Ending::ReadFailed);
    if (end == CopyEnd::EndOfSource && finished && WriteTrackTags(output, target.sndfileFormat, tags) &&
        output.Complete())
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
    // The worker loads FFmpeg by the source's name; the spare one has it
    // anyway, and must read a file as a worker started for it would.
    std::unique_ptr<FrameSource> source =
        sourceFile.IsOpen() ? OpenFrameSource(sourceFile, MayNeedFfmpeg(request.sourcePath)) : nullptr;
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
    SetQuality(destination.get(), *target);
    const TrackTags tags = SourceTags(sourceFile, sound);
    return Transfer(ReadAhead(std::move(source)), std::move(destination), output, *target, tags, progress);
}
