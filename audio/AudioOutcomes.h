#pragma once

#include <wx/defs.h>

#include "common/Outcome.h"
#include "common/OutputPaths.h"

// How an audio conversion ends, in the order the procedure can reach each
// ending, and the one box the user sees for each.
enum class AudioEnding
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

inline constexpr OutcomeRow<AudioEnding> kAudioOutcomes[] = {
    {AudioEnding::NoFile, "Errore", "Seleziona prima un file audio da convertire.", wxICON_ERROR},
    {AudioEnding::NoFormat, "Errore", "Seleziona un formato di destinazione.", wxICON_ERROR},
    {AudioEnding::SourceIsTarget, "Errore",
     "Il file di origine coincide con il file di destinazione: scegli un altro formato.", wxICON_ERROR},
    {AudioEnding::SourceDoesNotOpen, "Errore", "Impossibile aprire il file di origine.", wxICON_ERROR},
    // Takes the source's channel count.
    {AudioEnding::TooManyChannels, "Errore Canali",
     "Il formato MP3 supporta al massimo 2 canali (mono o stereo). Il file sorgente ne ha %d.", wxICON_ERROR},
    {AudioEnding::UnsupportedFormat, "Errore", "Formato di output non supportato.", wxICON_ERROR},
    {AudioEnding::CodecRefuses, "Errore Codec",
     "La combinazione di parametri audio non è supportata dal codec selezionato.", wxICON_ERROR},
    // Takes libsndfile's own text and the output path.
    {AudioEnding::DestinationDoesNotOpen, "Errore",
     "Impossibile creare il file di output.\nDettaglio errore: %s\nPercorso: %s", wxICON_ERROR},
    {AudioEnding::ReadFailed, "Errore", "Errore durante la lettura del file di origine.", wxICON_ERROR},
    {AudioEnding::WriteFailed, "Errore", "Errore durante la scrittura del file convertito.", wxICON_ERROR},
    {AudioEnding::Converted, "Completato", "Audio convertito con successo e salvato nella cartella %s.",
     wxICON_INFORMATION},
};
static_assert(ListsEveryEndingInOrder(kAudioOutcomes, AudioEnding::Converted));

// The box for an ending, with the arguments its text takes; a success names
// the folder the result went into.
template <typename... Args>
Outcome AudioOutcome(AudioEnding ending, const Args&... args)
{
    if (ending == AudioEnding::Converted)
        return OutcomeOf(kAudioOutcomes, ending, OutputFolderShownAs(OutputKind::Audio));
    return OutcomeOf(kAudioOutcomes, ending, args...);
}
