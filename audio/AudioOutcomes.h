#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <wx/defs.h>
#include <wx/string.h>

#include "common/Outcome.h"
#include "common/OutputPaths.h"

// How an audio conversion ends, in the order the procedure can reach each
// ending, and the one box the user sees for each.
enum class AudioEnding
{
    NoFile,
    NoFormat,
    FolderNotCreated,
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

inline constexpr OutcomeRow<AudioEnding> kAudioOutcomes[] = {
    {AudioEnding::NoFile, "Errore", "Seleziona prima un file audio da convertire.", wxICON_ERROR},
    {AudioEnding::NoFormat, "Errore", "Seleziona un formato di destinazione.", wxICON_ERROR},
    {AudioEnding::FolderNotCreated, "Errore",
     "La cartella Conversioni non può essere creata accanto al pro"
     "gramma, perché la cartella del programma non è scrivibile: installa il programma in una cartella tua, come "
     "spiega il file README, e riprova.",
     wxICON_ERROR},
    {AudioEnding::SourceIsTarget, "Errore",
     "Il file di origine coincide con il file di destinazione: scegli un altro formato.", wxICON_ERROR},
    {AudioEnding::SourceDoesNotOpen, "Errore", "Impossibile aprire il file di origine.", wxICON_ERROR},
    // Takes the source's channel count.
    {AudioEnding::TooManyChannels, "Errore Canali",
     "Il formato MP3 supporta al massimo 2 canali (mono o stereo). Il file sorgente ne ha %s.", wxICON_ERROR,
     Detail::Number},
    {AudioEnding::UnsupportedFormat, "Errore", "Formato di output non supportato.", wxICON_ERROR},
    {AudioEnding::CodecRefuses, "Errore Codec",
     "La combinazione di parametri audio non è supportata dal codec selezionato.", wxICON_ERROR},
    // Takes libsndfile's own text, then the output path.
    {AudioEnding::DestinationDoesNotOpen, "Errore",
     "Impossibile creare il file di output.\nDettaglio errore: %s\nPercorso: %s", wxICON_ERROR, Detail::Text},
    {AudioEnding::ReadFailed, "Errore", "Errore durante la lettura del file di origine.", wxICON_ERROR},
    {AudioEnding::WriteFailed, "Errore", "Errore durante la scrittura del file convertito.", wxICON_ERROR},
    {AudioEnding::Converted, "Completato", "Audio convertito con successo e salvato nella cartella %s.",
     wxICON_INFORMATION},
};
static_assert(ListsEveryEndingInOrder(kAudioOutcomes, AudioEnding::Converted));

// The box for an ending whose text takes nothing from the procedure; a
// success names the folder the result went into.
inline Outcome AudioOutcome(AudioEnding ending)
{
    return PlainOutcome(kAudioOutcomes, ending, AudioEnding::Converted, OutputFolderShownAs(OutputKind::Audio));
}

// The box for too many channels, with the source's count.
inline Outcome AudioChannelsOutcome(int channels)
{
    return OutcomeWithDetail(kAudioOutcomes, AudioEnding::TooManyChannels, wxString::Format("%d", channels));
}

// The box for an output that does not open: libsndfile's own text and the
// output's path.
inline Outcome AudioDestinationOutcome(const wxString& libraryText, const wxString& outputPath)
{
    return OutcomeWithDetail(kAudioOutcomes, AudioEnding::DestinationDoesNotOpen, libraryText, outputPath);
}

// The box for the ending a worker reported, with the output path the program
// worked out itself; none for an ending the table does not have or a detail
// its row does not take.
inline std::optional<Outcome> AudioOutcomeFromReport(std::size_t ending, const std::string& detail,
                                                     const wxString& outputPath)
{
    if (!ReportFits(kAudioOutcomes, ending, detail))
        return std::nullopt;
    const auto row = static_cast<AudioEnding>(ending);
    const wxString text = wxString::FromUTF8(detail);
    switch (row)
    {
    case AudioEnding::TooManyChannels:
        return OutcomeWithDetail(kAudioOutcomes, row, text);
    case AudioEnding::DestinationDoesNotOpen:
        return AudioDestinationOutcome(text, outputPath);
    default:
        return AudioOutcome(row);
    }
}
