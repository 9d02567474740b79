/*
 * Writes the Italian messages that report on a batch of conversions, and guards against repeated
 * selections and clashing output names. An outcome's icon is more than decoration: Succeeded reads
 * success from it, and the counts and lists rest on that. A FileResult without an outcome is
 * neither a success nor a failure, yet it is part of the total. Summary joins the count, the note
 * on sizes, the failures and the unreadable folders into one text and picks the caption and icon.
 */
#include "common/Batch.h"

#include <algorithm>

#include <wx/defs.h>
#include <wx/filename.h>

#include "common/OutputPaths.h"
#include "image/ImageOutcomes.h"

namespace
{
// Failures listed by name before the rest are only counted.
constexpr size_t kListedFailures = 5;

// "3 immagini su 10 convertite e salvate nella cartella Conversioni/Immagini."
wxString ConvertedCount(const BatchKind& kind, size_t converted, size_t total)
{
    // Only exactly one takes the singular: 1 of 10 reads "1 immagine su 10 convertita e salvata",
    // while 0 takes the plural. The "su" part is left out when everything was converted.
    const bool one = converted == 1;
    const wxString part = total > converted ? wxString::Format(" su %zu", total) : wxString();
    return wxString::Format("%zu %s%s %s nella cartella %s.", converted, one ? kind.noun : kind.nouns, part,
                            one ? kind.convertedOne : kind.convertedMany, OutputFolderShownAs(kind.output));
}

// How many results kept their own size, the width asked being larger.
wxString KeptSizeNote(const BatchKind& kind, const std::vector<FileResult>& results)
{
    // A keptOwnSize of 0, as in kAudioBatch, means that the kind has no such ending. Without that
    // test, outcomes whose ending is 0 would be counted.
    const size_t kept = std::count_if(results.begin(), results.end(), [&kind](const FileResult& result) {
        return kind.keptOwnSize != 0 && result.outcome && result.outcome->ending == kind.keptOwnSize &&
               Succeeded(*result.outcome);
    });
    if (kept == 0)
        return wxString();
    // FromUTF8 because of the accented letters, which a plain literal would pass through the
    // locale's encoding.
    return kept == 1 ? wxString::FromUTF8(" 1 era più piccola della larghezza scelta e ha mantenuto la sua dimensione.")
                     : wxString::Format(wxString::FromUTF8(" %zu erano più piccole della larghezza scelta e hanno "
                                                           "mantenuto la loro dimensione."),
                                        kept);
}

// The folders that could not be read, one a line, the rest counted.
wxString UnreadableList(const std::vector<wxString>& folders)
{
    if (folders.empty())
        return wxString();
    wxString list = "\n\nCartelle che non si possono leggere:";
    // Seven folders give five lines and then "e altre 2".
    for (size_t i = 0; i < folders.size() && i < kListedFailures; ++i)
        list += "\n" + folders[i];
    if (folders.size() > kListedFailures)
        list += wxString::Format("\ne altre %zu", folders.size() - kListedFailures);
    return list;
}

// One line per failed file, its message on the same line; the rest counted.
wxString FailureList(const std::vector<FileResult>& results)
{
    wxString list;
    size_t failures = 0;
    for (const FileResult& result : results)
    {
        // A file with no outcome did not fail and is not listed.
        if (!result.outcome || Succeeded(*result.outcome))
            continue;
        // The count goes on past the limit, so that eight failures give five lines and "e altri
        // 3".
        if (++failures <= kListedFailures)
        {
            wxString text = result.outcome->text;
            // A message of several lines would break the list's one line per file.
            text.Replace("\n", " ");
            list += "\n" + wxFileName(result.sourcePath).GetFullName() + ": " + text;
        }
    }
    if (failures > kListedFailures)
        list += wxString::Format("\ne altri %zu", failures - kListedFailures);
    return failures > 0 ? wxString::FromUTF8("\n\nNon convertiti:") + list : wxString();
}
} // namespace

// The verb forms agree with the noun in gender and number, because ConvertedCount sets them side
// by side. The last value is the ending that KeptSizeNote looks for.
const BatchKind kImageBatch{OutputKind::Images,
                            "immagine",
                            "immagini",
                            "convertita e salvata",
                            "convertite e salvate",
                            static_cast<std::size_t>(ImageEnding::ConvertedAtOwnSize)};
// The noun is the same in singular and plural; only the verb forms differ.
const BatchKind kAudioBatch{OutputKind::Audio,      "file audio",           "file audio",
                            "convertito e salvato", "convertiti e salvati", 0};

bool Succeeded(const Outcome& outcome)
{
    // This is the one test of success, so a file's outcome given another icon moves it from the
    // converted to the failed.
    return outcome.icon == wxICON_INFORMATION;
}

bool OutputNames::Take(const wxString& subfolder, const wxString& sourcePath)
{
    // The subfolder is part of the key, so equal names in different subfolders do not clash.
    wxString name = subfolder + wxFILE_SEP_PATH + OutputFileName(sourcePath, m_label);
    // Where case does not count, "Foto" and "foto" would be the same file, so they must be the
    // same key.
    if (!wxFileName::IsCaseSensitive())
        name.MakeLower();
    // The first file to ask for a name gets it; a later one gets false, and the set stays as it
    // was.
    return m_taken.insert(name).second;
}

wxArrayString JoinedSelection(const wxArrayString& selected, const wxArrayString& added)
{
    wxArrayString joined = selected;
    for (const wxString& path : added)
        if (joined.Index(path) == wxNOT_FOUND)
            joined.push_back(path);
    return joined;
}

namespace BatchTexts
{
Outcome DuplicateOutputName()
{
    return {"Errore",
            wxString::FromUTF8("Un altro file selezionato dà lo stesso nome al file convertito: "
                               "non è stato convertito."),
            wxICON_ERROR};
}

Outcome LeftOut(LeftOutReason reason)
{
    switch (reason)
    {
    case LeftOutReason::NotFound:
        return {"Errore", wxString::FromUTF8("Il file non è stato trovato: non è stato convertito."), wxICON_ERROR};
    case LeftOutReason::UnknownFormat:
        return {"Errore", wxString::FromUTF8("Formato del file non supportato: non è stato convertito."), wxICON_ERROR};
    case LeftOutReason::NothingInFolder:
        return {"Errore", wxString::FromUTF8("La cartella non contiene file da convertire: non è stata convertita."),
                wxICON_ERROR};
    // The remaining reason leaves the switch for the return below, which also gives the function a
    // result on every path.
    case LeftOutReason::OtherKind:
        break;
    }
    return {"Errore",
            wxString::FromUTF8("Il file va convertito con l'altra funzione del programma: non è stato convertito."),
            wxICON_ERROR};
}

Outcome NothingToConvert(const std::vector<FileResult>& leftOut)
{
    // The files left out are listed with their reasons by the same FailureList that Summary uses,
    // with the same limit of five.
    return {"Attenzione", wxString::FromUTF8("Nessuno dei file ricevuti può essere convertito.") + FailureList(leftOut),
            wxICON_WARNING};
}

Outcome Cancelled()
{
    return {"Annullato", wxString::FromUTF8("Conversione annullata: nessun file è stato salvato."), wxICON_INFORMATION};
}

wxString Position(size_t ended, size_t total, bool stillFinding)
{
    // Both texts must keep two %zu in the same order, since one list of arguments serves them.
    return wxString::Format(stillFinding ? "%zu di %zu trovati finora completati" : "%zu di %zu completati", ended,
                            total);
}

wxString Queued(size_t count)
{
    if (count == 0)
        return wxString();
    return count == 1 ? wxString::FromUTF8("1 file arrivato in attesa: sarà selezionato al termine.")
                      : wxString::Format(wxString::FromUTF8("%zu file arrivati in attesa: saranno selezionati al "
                                                            "termine."),
                                         count);
}

wxString Selection(const wxArrayString& paths)
{
    // A single file is shown by its name without the folder, more than one only as a count.
    if (paths.size() == 1)
        return wxFileName(paths[0]).GetFullName();
    return paths.empty() ? wxString() : wxString::Format("%zu file selezionati", paths.size());
}

Outcome Summary(const BatchKind& kind, const std::vector<FileResult>& results, bool cancelled,
                const std::vector<wxString>& unreadableFolders)
{
    size_t converted = 0;
    size_t failed = 0;
    for (const FileResult& result : results)
    {
        // The conditional gives the variable itself, not a copy, so the increment reaches the
        // counter chosen.
        if (result.outcome)
            ++(Succeeded(*result.outcome) ? converted : failed);
    }
    const wxString unreadable = UnreadableList(unreadableFolders);
    // Put together before the cases are told apart, because each ending below adds it, a cancelled
    // batch included.
    const wxString failures = KeptSizeNote(kind, results) + FailureList(results) + unreadable;
    if (cancelled)
    {
        // Nothing was saved, so the plain text of Cancelled() holds; failures met before the stop
        // are still added.
        if (converted == 0)
            return {Cancelled().caption, Cancelled().text + failures, Cancelled().icon};
        // The total counts the files never reached as well: 4 converted out of 10 before the stop
        // reads "su 10".
        return {"Annullato",
                "Conversione annullata. " + ConvertedCount(kind, converted, results.size()) +
                    wxString::FromUTF8(" Gli altri file non sono stati salvati.") + failures,
                wxICON_INFORMATION};
    }
    // One unreadable folder is enough to rule this out: 3 files converted out of 3 with such a
    // folder end as "Attenzione", since part of what was asked for could not be looked at.
    if (failed == 0 && unreadable.empty())
        return {"Completato", ConvertedCount(kind, converted, results.size()) + failures, wxICON_INFORMATION};
    // Reached only when a file failed or a folder could not be read.
    if (converted == 0)
        return {"Errore", "Nessun file convertito." + failures, wxICON_ERROR};
    return {"Attenzione", ConvertedCount(kind, converted, results.size()) + failures, wxICON_WARNING};
}

Outcome NothingFound(const BatchKind& kind, const std::vector<wxString>& unreadableFolders)
{
    // The unreadable folders are named here too, since files to convert may lie in them.
    return {"Attenzione",
            wxString::Format("Nelle cartelle scelte non ci sono %s da convertire.", kind.nouns) +
                UnreadableList(unreadableFolders),
            wxICON_WARNING};
}
} // namespace BatchTexts
