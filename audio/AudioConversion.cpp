#include "audio/AudioConversion.h"

#include <algorithm>
#include <vector>

#include <wx/defs.h>

#include "audio/AudioFormats.h"
#include "audio/FrameSource.h"
#include "audio/ReadAhead.h"
#include "audio/Resampler.h"
#include "audio/SndFile.h"
#include "common/NativePath.h"
#include "common/SourceFile.h"
#include "common/WorkerClient.h"

namespace
{
constexpr sf_count_t kBlockFrames = 1024;

// How a conversion ends, in the order the procedure can reach each ending.
enum class Ending
{
    NoFile,
    NoFormat,
    SourceIsTarget,
    SourceDoesNotOpen,
    TooManyChannels,
    UnsupportedFormat,
    CodecRefuses,
    DestinationDoesNotOpen,
    ReadFailed,
    WriteFailed,
    Converted,
};

constexpr OutcomeRow<Ending> kOutcomes[] = {
    {Ending::NoFile, "Errore", "Seleziona prima un file audio da convertire.", wxICON_ERROR},
    {Ending::NoFormat, "Errore", "Seleziona un formato di destinazione.", wxICON_ERROR},
    {Ending::SourceIsTarget, "Errore",
     "Il file di origine coincide con il file di destinazione: scegli un altro formato.", wxICON_ERROR},
    {Ending::SourceDoesNotOpen, "Errore", "Impossibile aprire il file di origine.", wxICON_ERROR},
    // Takes the source's channel count.
    {Ending::TooManyChannels, "Errore Canali",
     "Il formato MP3 supporta al massimo 2 canali (mono o stereo). Il file sorgente ne ha %d.", wxICON_ERROR},
    {Ending::UnsupportedFormat, "Errore", "Formato di output non supportato.", wxICON_ERROR},
    {Ending::CodecRefuses, "Errore Codec",
     "La combinazione di parametri audio non è supportata dal codec selezionato.", wxICON_ERROR},
    // Takes libsndfile's own text and the output path.
    {Ending::DestinationDoesNotOpen, "Errore",
     "Impossibile creare il file di output.\nDettaglio errore: %s\nPercorso: %s", wxICON_ERROR},
    {Ending::ReadFailed, "Errore", "Errore durante la lettura del file di origine.", wxICON_ERROR},
    {Ending::WriteFailed, "Errore", "Errore durante la scrittura del file convertito.", wxICON_ERROR},
    {Ending::Converted, "Completato", "Audio convertito con successo e salvato nella cartella Conversioni/Audio.",
     wxICON_INFORMATION},
};
static_assert(ListsEveryEndingInOrder(kOutcomes, Ending::Converted));

template <typename... Args>
Outcome Message(Ending ending, const Args&... args)
{
    return OutcomeOf(kOutcomes, ending, args...);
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
        if (sf_writef_float(destination, block.data(), frames) != frames ||
            sf_error(destination) != SF_ERR_NO_ERROR)
            return CopyEnd::WriteError;
        // Each block written shows that a long copy is still moving, and how far.
        copied.done += frames;
        copied.total = std::max(copied.total, copied.done);
        Report(progress, Stage::Writing, copied);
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
    if (end == CopyEnd::EndOfSource && finished && output.Publish())
        return Message(Ending::Converted);
    return Message(Ending::WriteFailed);
}
} // namespace

Outcome ConvertAudio(const AudioRequest& request, const OutputFolderRule& outputFolder,
                     const ProgressObserver& progress)
{
    if (request.sourcePath.empty())
        return Message(Ending::NoFile);
    if (request.label.empty())
        return Message(Ending::NoFormat);

    const wxString outputPath = OutputFilePath(outputFolder("Audio"), request.sourcePath, request.label);
    // Writing would truncate the very file being read.
    if (IsSameFile(request.sourcePath, outputPath))
        return Message(Ending::SourceIsTarget);

    Report(progress, Stage::Opening);
    // The one place the conversion opens a file by its name: every reader
    // takes its bytes from this open file.
    SourceFile file = SourceFile::Open(request.sourcePath);
    std::unique_ptr<FrameSource> source = file.IsOpen() ? OpenFrameSource(file) : nullptr;
    if (!source)
        return Message(Ending::SourceDoesNotOpen);
    const SoundDescription sound = source->Description();
    const AudioFormat* target = FindAudioFormat(request.label);
    if (target && ExceedsChannelLimit(*target, sound.channels))
        return Message(Ending::TooManyChannels, sound.channels);
    if (!target)
        return Message(Ending::UnsupportedFormat);
    const int sampleRate = TargetSampleRate(*target, sound.sampleRate);
    SF_INFO destinationInfo = DestinationDescription(sound, sampleRate, target->sndfileFormat);
    if (!sf_format_check(&destinationInfo))
        return Message(Ending::CodecRefuses);
    if (sampleRate != sound.sampleRate && !(source = Resampled(std::move(source), sampleRate)))
        return Message(Ending::CodecRefuses);

    Report(progress, Stage::Writing);
    OutputFile output(outputPath);
    if (!output.IsOpen())
        return Message(Ending::DestinationDoesNotOpen, "System error : " + output.Error() + ".", outputPath);
    SndFile destination = OpenSndFileOutput(output, destinationInfo);
    if (!destination)
    {
        source.reset();
        return Message(Ending::DestinationDoesNotOpen, wxString::FromUTF8(sf_strerror(nullptr)), outputPath);
    }
    // Tags go into the header, which is written with the first frame.
    WriteTags(destination.get(), sound.tags, target->tagText);
    return Transfer(ReadAhead(std::move(source)), std::move(destination), output, progress);
}

Outcome AudioFailureAt(std::optional<Stage> stage)
{
    // Once the output is being written, a conversion that dies takes the
    // output with it: that is a failed write whatever the library was doing.
    return stage == Stage::Writing ? Message(Ending::WriteFailed) : Message(Ending::SourceDoesNotOpen);
}

Record AudioRequestRecord(const AudioRequest& request)
{
    return MakeRecord(RecordKind::AudioRequest, {Field(request.sourcePath), Field(request.label)});
}

std::optional<AudioRequest> AudioRequestFromRecord(const Record& record)
{
    if (KindOf(record) != RecordKind::AudioRequest)
        return std::nullopt;
    return AudioRequest{Text(record[1]), Text(record[2])};
}

Outcome ConvertAudioInWorker(const AudioRequest& request, const WorkerOptions& options)
{
    return SuperviseConversion(RunWorker(AudioRequestRecord(request), options), AudioFailureAt);
}
