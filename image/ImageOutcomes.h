#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <wx/defs.h>

#include "common/Outcome.h"
#include "common/OutputPaths.h"

// How an image conversion ends, in the order the procedure can reach each
// ending, and the one box the user sees for each.
enum class ImageEnding
{
    NoFile,
    SizeBelowOne,
    IconTooLarge,
    UnsupportedTarget,
    FolderNotCreated,
    SourceIsTarget,
    UnreadableSource,
    CannotResize,
    WriteFailed,
    Converted,
    // Converted in a batch at its own size, narrower than the width asked.
    ConvertedAtOwnSize,
};

inline constexpr OutcomeRow<ImageEnding> kImageOutcomes[] = {
    {ImageEnding::NoFile, "Attenzione", "Seleziona prima un file da convertire", wxICON_WARNING},
    {ImageEnding::SizeBelowOne, "Errore", "La dimensione dell'immagine non puo' essere inferiore a 1x1", wxICON_ERROR},
    {ImageEnding::IconTooLarge, "Errore", "La dimensione di un file .ICO non puo' essere superiore a 256x256",
     wxICON_ERROR},
    {ImageEnding::UnsupportedTarget, "Errore", "Formato di destinazione non supportato o non selezionato.",
     wxICON_ERROR},
    {ImageEnding::FolderNotCreated, "Errore",
     "La cartella Conversioni non può essere creata accanto al pro"
     "gramma, perché la cartella del programma non è scrivibile: installa il programma in una cartella tua, come "
     "spiega il file README, e riprova.",
     wxICON_ERROR},
    {ImageEnding::SourceIsTarget, "Errore",
     "Il file di origine coincide con il file di destinazione: scegli un altro formato.", wxICON_ERROR},
    {ImageEnding::UnreadableSource, "Errore", "Formato del file originale non riconosciuto o impossibile da caricare.",
     wxICON_ERROR},
    {ImageEnding::CannotResize, "Errore", "Impossibile ridimensionare l'immagine.", wxICON_ERROR},
    {ImageEnding::WriteFailed, "Errore", "Errore durante la scrittura del file convertito.", wxICON_ERROR},
    {ImageEnding::Converted, "Completato", "Immagine convertita con successo e salvata nella cartella %s.",
     wxICON_INFORMATION},
    {ImageEnding::ConvertedAtOwnSize, "Completato",
     "Immagine convertita con successo e salvata nella cartella %s, alla sua dimensione: "
     "è più piccola della larghezza scelta.",
     wxICON_INFORMATION},
};
static_assert(ListsEveryEndingInOrder(kImageOutcomes, ImageEnding::ConvertedAtOwnSize));

// Whether an ending leaves a result to put in place.
inline bool IsImageSaved(ImageEnding ending)
{
    return ending == ImageEnding::Converted || ending == ImageEnding::ConvertedAtOwnSize;
}

inline bool IsImageSaved(const Outcome& outcome)
{
    return IsImageSaved(static_cast<ImageEnding>(outcome.ending));
}

// The box for an ending; a success names the folder the result went into.
inline Outcome ImageOutcome(ImageEnding ending)
{
    if (IsImageSaved(ending))
        return OutcomeOf(kImageOutcomes, ending, OutputFolderShownAs(OutputKind::Images));
    return OutcomeOf(kImageOutcomes, ending);
}

// The box for the ending a worker reported; none for an ending the table does
// not have or a detail its row does not take.
inline std::optional<Outcome> ImageOutcomeFromReport(std::size_t ending, const std::string& detail)
{
    if (!ReportFits(kImageOutcomes, ending, detail))
        return std::nullopt;
    return ImageOutcome(static_cast<ImageEnding>(ending));
}
