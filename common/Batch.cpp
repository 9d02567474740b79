#include "common/Batch.h"

#include <wx/defs.h>
#include <wx/filename.h>

#include "common/OutputPaths.h"

namespace
{
// Failures listed by name before the rest are only counted.
constexpr size_t kListedFailures = 5;

// "3 immagini su 10 convertite e salvate nella cartella Conversioni/Immagini."
wxString ConvertedCount(const BatchKind& kind, size_t converted, size_t total)
{
    const bool one = converted == 1;
    const wxString part = total > converted ? wxString::Format(" su %zu", total) : wxString();
    return wxString::Format("%zu %s%s %s nella cartella %s.", converted, one ? kind.noun : kind.nouns, part,
                            one ? kind.convertedOne : kind.convertedMany, OutputFolderShownAs(kind.output));
}

// One line per failed file, its message on the same line; the rest counted.
wxString FailureList(const std::vector<FileResult>& results)
{
    wxString list;
    size_t failures = 0;
    for (const FileResult& result : results)
    {
        if (!result.outcome || Succeeded(*result.outcome))
            continue;
        if (++failures <= kListedFailures)
        {
            wxString text = result.outcome->text;
            text.Replace("\n", " ");
            list += "\n" + wxFileName(result.sourcePath).GetFullName() + ": " + text;
        }
    }
    if (failures > kListedFailures)
        list += wxString::Format("\ne altri %zu", failures - kListedFailures);
    return failures > 0 ? wxString::FromUTF8("\n\nNon convertiti:") + list : wxString();
}
} // namespace

const BatchKind kImageBatch{OutputKind::Images, "immagine", "immagini", "convertita e salvata", "convertite e salvate"};
const BatchKind kAudioBatch{OutputKind::Audio, "file audio", "file audio", "convertito e salvato",
                            "convertiti e salvati"};

bool Succeeded(const Outcome& outcome)
{
    return outcome.icon == wxICON_INFORMATION;
}

std::vector<bool> TakenOutputNames(const wxArrayString& paths, const wxString& label)
{
    std::vector<bool> taken(paths.size(), false);
    for (size_t i = 0; i < paths.size(); ++i)
        for (size_t earlier = 0; earlier < i && !taken[i]; ++earlier)
            taken[i] =
                !taken[earlier] && OutputFileName(paths[i], label)
                                       .IsSameAs(OutputFileName(paths[earlier], label), wxFileName::IsCaseSensitive());
    return taken;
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
    case LeftOutReason::OtherKind:
        break;
    }
    return {"Errore",
            wxString::FromUTF8("Il file va convertito con l'altra funzione del programma: non è stato convertito."),
            wxICON_ERROR};
}

Outcome NothingToConvert(const std::vector<FileResult>& leftOut)
{
    return {"Attenzione", wxString::FromUTF8("Nessuno dei file ricevuti può essere convertito.") + FailureList(leftOut),
            wxICON_WARNING};
}

Outcome Cancelled()
{
    return {"Annullato", wxString::FromUTF8("Conversione annullata: nessun file è stato salvato."), wxICON_INFORMATION};
}

wxString Position(size_t ended, size_t total)
{
    return wxString::Format("%zu di %zu completati", ended, total);
}

wxString Selection(const wxArrayString& paths)
{
    if (paths.size() == 1)
        return wxFileName(paths[0]).GetFullName();
    return paths.empty() ? wxString() : wxString::Format("%zu file selezionati", paths.size());
}

Outcome Summary(const BatchKind& kind, const std::vector<FileResult>& results, bool cancelled)
{
    size_t converted = 0;
    size_t failed = 0;
    for (const FileResult& result : results)
    {
        if (result.outcome)
            ++(Succeeded(*result.outcome) ? converted : failed);
    }
    const wxString failures = FailureList(results);
    if (cancelled)
    {
        if (converted == 0)
            return {Cancelled().caption, Cancelled().text + failures, Cancelled().icon};
        return {"Annullato",
                "Conversione annullata. " + ConvertedCount(kind, converted, results.size()) +
                    wxString::FromUTF8(" Gli altri file non sono stati salvati.") + failures,
                wxICON_INFORMATION};
    }
    if (failed == 0)
        return {"Completato", ConvertedCount(kind, converted, results.size()), wxICON_INFORMATION};
    if (converted == 0)
        return {"Errore", "Nessun file convertito." + failures, wxICON_ERROR};
    return {"Attenzione", ConvertedCount(kind, converted, results.size()) + failures, wxICON_WARNING};
}
} // namespace BatchTexts
