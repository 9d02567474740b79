#include "audio/AudioConversion.h"

#include <vector>

#include <wx/defs.h>

#include "audio/SndFile.h"
#include "common/NativePath.h"
#include "common/WorkerClient.h"

namespace
{
constexpr sf_count_t kBlockFrames = 1024;

// The targets, tested in this order on the lower-cased label.
struct TargetFormat
{
    const char* extension;
    int format;
};
constexpr TargetFormat kTargetFormats[] = {
    {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
};

// Every message the conversion can end with, in the order it can reach them.
namespace Outcomes
{
Outcome Error(const wxString& text)
{
    return {"Errore", text, wxICON_ERROR};
}
Outcome NoFilePicked()
{
    return Error("Seleziona prima un file audio da convertire.");
}
Outcome NoFormatSelected()
{
    return Error("Seleziona un formato di destinazione.");
}
Outcome SourceIsDestination()
{
    return Error("Il file di origine coincide con il file di destinazione: scegli un altro formato.");
}
Outcome SourceDoesNotOpen()
{
    return Error("Impossibile aprire il file di origine.");
}
Outcome TooManyChannelsForMp3(int channels)
{
    return {"Errore Canali",
            wxString::Format("Il formato MP3 supporta al massimo 2 canali (mono o stereo). "
                             "Il file sorgente ne ha %d.",
                             channels),
            wxICON_ERROR};
}
Outcome UnsupportedFormat()
{
    return Error("Formato di output non supportato.");
}
Outcome CodecRefuses()
{
    return {"Errore Codec",
            wxString::FromUTF8("La combinazione di parametri audio non è supportata "
                               "dal codec selezionato."),
            wxICON_ERROR};
}
Outcome DestinationDoesNotOpen(const wxString& libraryText, const wxString& outputPath)
{
    return Error("Impossibile creare il file di output.\nDettaglio errore: " + libraryText +
                 "\nPercorso: " + outputPath);
}
Outcome ReadFailed()
{
    return Error("Errore durante la lettura del file di origine.");
}
Outcome WriteFailed()
{
    return Error("Errore durante la scrittura del file convertito.");
}
Outcome Converted()
{
    return {"Completato", "Audio convertito con successo e salvato nella cartella Conversioni/Audio.",
            wxICON_INFORMATION};
}
} // namespace Outcomes

// 0 when the extension has no entry.
int FormatForExtension(const wxString& extension)
{
    for (const TargetFormat& target : kTargetFormats)
        if (extension == target.extension)
            return target.format;
    return 0;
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
CopyEnd CopyFrames(SNDFILE* source, SNDFILE* destination, int channels, const ProgressObserver& progress)
{
    std::vector<float> block(static_cast<size_t>(channels) * kBlockFrames);
    sf_count_t frames = 0;
    while ((frames = sf_readf_float(source, block.data(), kBlockFrames)) > 0)
    {
        if (sf_writef_float(destination, block.data(), frames) != frames ||
            sf_error(destination) != SF_ERR_NO_ERROR)
            return CopyEnd::WriteError;
        // Each block written shows that a long copy is still moving.
        Report(progress, Stage::Writing);
    }
    return sf_error(source) == SF_ERR_NO_ERROR ? CopyEnd::EndOfSource : CopyEnd::ReadError;
}

Outcome Transfer(SndFile source, SndFile destination, int channels, const wxString& outputPath,
                 const ProgressObserver& progress)
{
    const CopyEnd end = CopyFrames(source.get(), destination.get(), channels, progress);
    source.reset();
    const bool finished = CloseWrittenSndFile(destination);
    if (end == CopyEnd::EndOfSource && finished)
        return Outcomes::Converted();

    RemoveIncompleteOutput(outputPath);
    return end == CopyEnd::ReadError ? Outcomes::ReadFailed() : Outcomes::WriteFailed();
}
} // namespace

Outcome ConvertAudio(const AudioRequest& request, const OutputFolderRule& outputFolder,
                     const ProgressObserver& progress)
{
    if (request.sourcePath.empty())
        return Outcomes::NoFilePicked();
    if (request.label.empty())
        return Outcomes::NoFormatSelected();

    const wxString extension = request.label.Lower();
    const wxString outputPath = OutputFilePath(outputFolder("Audio"), request.sourcePath, request.label);
    // Writing would truncate the very file being read.
    if (IsSameFile(request.sourcePath, outputPath))
        return Outcomes::SourceIsDestination();

    Report(progress, Stage::Opening);
    SF_INFO sourceInfo{};
    SndFile source = OpenSndFile(request.sourcePath, SFM_READ, sourceInfo);
    if (!source)
        return Outcomes::SourceDoesNotOpen();
    if (extension == "mp3" && sourceInfo.channels > 2)
        return Outcomes::TooManyChannelsForMp3(sourceInfo.channels);

    const int format = FormatForExtension(extension);
    if (format == 0)
        return Outcomes::UnsupportedFormat();
    SF_INFO destinationInfo = DestinationDescription(sourceInfo, format);
    if (!sf_format_check(&destinationInfo))
        return Outcomes::CodecRefuses();

    Report(progress, Stage::Writing);
    SndFile destination = OpenSndFile(outputPath, SFM_WRITE, destinationInfo);
    if (!destination)
    {
        source.reset();
        return Outcomes::DestinationDoesNotOpen(wxString::FromUTF8(sf_strerror(nullptr)), outputPath);
    }
    return Transfer(std::move(source), std::move(destination), sourceInfo.channels, outputPath, progress);
}

Outcome AudioFailureAt(std::optional<Stage> stage)
{
    // Once the output is being written, a conversion that dies takes the
    // output with it: that is a failed write whatever the library was doing.
    return stage == Stage::Writing ? Outcomes::WriteFailed() : Outcomes::SourceDoesNotOpen();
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
    return SuperviseConversion(RunWorker(AudioRequestRecord(request), options), request.sourcePath, request.label,
                               AudioFailureAt);
}
