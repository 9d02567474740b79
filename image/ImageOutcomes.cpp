/*
 * Turns an image conversion's ending into the title, text and icon shown to the user, all kept in
 * one table. Code in the program names an ending directly, while a number reported by a worker
 * goes through a check first and then takes the same path.
 */
#include "image/ImageOutcomes.h"

#include <wx/defs.h>

namespace
{
constexpr OutcomeRow<ImageEnding> kOutcomes[] = {
    {ImageEnding::NoFile, "Attenzione", "Seleziona prima un file da convertire", wxICON_WARNING},
    {ImageEnding::SizeBelowOne, "Errore", "La dimensione dell'immagine non puo' essere inferiore a 1x1",
     wxICON_ERROR},
    {ImageEnding::IconTooLarge, "Errore", "La dimensione di un file .ICO non puo' essere superiore a 256x256",
     wxICON_ERROR},
    {ImageEnding::UnsupportedTarget, "Errore", "Formato di destinazione non supportato o non selezionato.",
     wxICON_ERROR},
    {ImageEnding::SourceIsTarget, "Errore",
     "Il file di origine coincide con il file di destinazione: scegli un altro formato.", wxICON_ERROR},
    {ImageEnding::UnreadableSource, "Errore",
     "Formato del file originale non riconosciuto o impossibile da caricare.", wxICON_ERROR},
    {ImageEnding::CannotResize, "Errore", "Impossibile ridimensionare l'immagine.", wxICON_ERROR},
    {ImageEnding::WriteFailed, "Errore", "Errore durante la scrittura del file convertito.", wxICON_ERROR},
    {ImageEnding::Converted, "Completato",
     "Immagine convertita con successo e salvata nella cartella Conversioni/Immagini.", wxICON_INFORMATION},
};
// Stops the build when the rows and the enum drift apart, so an ending added or moved there needs
// the same change in the table.
static_assert(ListsEveryEndingInOrder(kOutcomes, ImageEnding::Converted));
} // namespace

Outcome ImageOutcome(ImageEnding ending)
{
    return OutcomeOf(kOutcomes, ending);
}

std::optional<Outcome> ImageOutcomeFromReport(std::size_t ending, const std::string& detail)
{
    // The number must be checked before the cast below, because a cast alone would accept a value
    // that names no ending. A report that does not fit gives no outcome, leaving the caller to
    // choose one.
    if (!ReportFits(kOutcomes, ending, detail))
        return std::nullopt;
    return ImageOutcome(static_cast<ImageEnding>(ending));
}
