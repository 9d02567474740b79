/*
 * Turns the way an audio conversion ended into the message box the user sees, by looking the
 * ending up in one constant table. Endings with fixed text go through AudioOutcome, while the
 * channel count and the destination error bring their own text. AudioOutcomeFromReport starts from
 * a raw number and a UTF-8 detail instead, checks both against the table, then picks among the
 * same builders.
 */
#include "audio/AudioOutcomes.h"

#include <wx/defs.h>

namespace
{
constexpr OutcomeRow<AudioEnding> kOutcomes[] = {
    {AudioEnding::NoFile, "Errore", "Seleziona prima un file audio da convertire.", wxICON_ERROR},
    {AudioEnding::NoFormat, "Errore", "Seleziona un formato di destinazione.", wxICON_ERROR},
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
    {AudioEnding::Converted, "Completato",
     "Audio convertito con successo e salvato nella cartella Conversioni/Audio.", wxICON_INFORMATION},
};
// A row added, dropped or moved without the same change to AudioEnding stops the build here;
// Converted is passed as the enum's last value.
static_assert(ListsEveryEndingInOrder(kOutcomes, AudioEnding::Converted));
} // namespace

Outcome AudioOutcome(AudioEnding ending)
{
    return OutcomeOf(kOutcomes, ending);
}

Outcome AudioChannelsOutcome(int channels)
{
    // The row's placeholder is %s, so the count goes in as text: 6 channels become "6".
    return OutcomeWithDetail(kOutcomes, AudioEnding::TooManyChannels, wxString::Format("%d", channels));
}

Outcome AudioDestinationOutcome(const wxString& libraryText, const wxString& outputPath)
{
    return OutcomeWithDetail(kOutcomes, AudioEnding::DestinationDoesNotOpen, libraryText, outputPath);
}

std::optional<Outcome> AudioOutcomeFromReport(std::size_t ending, const std::string& detail,
                                              const wxString& outputPath)
{
    // Must come before the cast: ending is a plain number until the table has been found to hold
    // it.
    if (!ReportFits(kOutcomes, ending, detail))
        return std::nullopt;
    const auto row = static_cast<AudioEnding>(ending);
    const wxString text = wxString::FromUTF8(detail);
    switch (row)
    {
    case AudioEnding::TooManyChannels:
        return OutcomeWithDetail(kOutcomes, row, text);
    case AudioEnding::DestinationDoesNotOpen:
        // The report supplies only the library's text; the path comes from the caller.
        return AudioDestinationOutcome(text, outputPath);
    default:
        return AudioOutcome(row);
    }
}
