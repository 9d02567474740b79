#pragma once

#include <optional>
#include <set>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "common/Outcome.h"
#include "common/OutputPaths.h"

// Several files converted with the same settings, and the one box that
// reports them all.

// How a batch's messages name its files and their folder.
struct BatchKind
{
    OutputKind output;         // where its results go
    const char* noun;          // one file
    const char* nouns;         // several
    const char* convertedOne;  // "convertita e salvata"
    const char* convertedMany; // "convertite e salvate"
    // The ending of a file converted at its own size for being smaller than
    // asked, as its procedure numbers it; 0 for a kind that has none.
    std::size_t keptOwnSize;
};
extern const BatchKind kImageBatch;
extern const BatchKind kAudioBatch;

// How one file of a batch ended: its outcome, or none when it was stopped
// (or never started) because the batch was cancelled.
struct FileResult
{
    wxString sourcePath;
    std::optional<Outcome> outcome;
    // Where below the kind's output folder its result goes (see FolderWalk).
    wxString subfolder{};
};

// A conversion's only information box is its success.
bool Succeeded(const Outcome& outcome);

// The output names the files of a batch have taken so far, folder by folder
// below the kind's output folder, as the file system compares names.
class OutputNames
{
public:
    explicit OutputNames(const wxString& label) : m_label(label) {}
    // Takes the name the source's result has in subfolder; false when an
    // earlier source has taken it.
    bool Take(const wxString& subfolder, const wxString& sourcePath);

private:
    wxString m_label;
    std::set<wxString> m_taken;
};

// A selection with more paths added, each path once, in the order they came.
wxArrayString JoinedSelection(const wxArrayString& selected, const wxArrayString& added);

// Why a file or folder handed over on the command line, by a drop or by a
// later start of the program is not converted.
enum class LeftOutReason
{
    NotFound,        // not there, or neither a file nor a folder
    UnknownFormat,   // no format the program reads
    NothingInFolder, // a folder with no file the program reads
    OtherKind,       // read by the other dialog
};

// Every text a batch can show, in one place.
namespace BatchTexts
{
Outcome DuplicateOutputName();
Outcome LeftOut(LeftOutReason reason);
// The one box for files handed over of which none can be converted.
Outcome NothingToConvert(const std::vector<FileResult>& leftOut);
Outcome Cancelled();
// How many files have ended so far: "3 di 10 completati"; while picked
// folders are still being walked, the total is what was found so far.
wxString Position(size_t ended, size_t total, bool stillFinding = false);
// What the progress window says of the files handed over while it runs;
// empty for none.
wxString Queued(size_t count);
// The picked file's name, or "N file selezionati".
wxString Selection(const wxArrayString& paths);
// The one box at the end of a batch of two or more files, or of one found in
// folders some of which could not be read.
Outcome Summary(const BatchKind& kind, const std::vector<FileResult>& results, bool cancelled,
                const std::vector<wxString>& unreadableFolders = {});
// The box of a run that found nothing of its kind in the picked folders.
Outcome NothingFound(const BatchKind& kind, const std::vector<wxString>& unreadableFolders);
} // namespace BatchTexts
