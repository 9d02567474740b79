#pragma once

#include <optional>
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
};
extern const BatchKind kImageBatch;
extern const BatchKind kAudioBatch;

// How one file of a batch ended: its outcome, or none when it was stopped
// (or never started) because the batch was cancelled.
struct FileResult
{
    wxString sourcePath;
    std::optional<Outcome> outcome;
};

// A conversion's only information box is its success.
bool Succeeded(const Outcome& outcome);

// For each path, whether an earlier path already takes its output name
// (<name>.<label>): such a file is not converted, so that no result
// silently replaces another of the same batch.
std::vector<bool> TakenOutputNames(const wxArrayString& paths, const wxString& label);

// Why a file handed over on the command line or by a drop is not converted.
enum class LeftOutReason
{
    NotFound,      // not there, or not a file
    UnknownFormat, // no format the program reads
    OtherKind,     // read by the other dialog
};

// Every text a batch can show, in one place.
namespace BatchTexts
{
Outcome DuplicateOutputName();
Outcome LeftOut(LeftOutReason reason);
// The one box for files handed over of which none can be converted.
Outcome NothingToConvert(const std::vector<FileResult>& leftOut);
Outcome Cancelled();
// How many files have ended so far: "3 di 10 completati".
wxString Position(size_t ended, size_t total);
// The picked file's name, or "N file selezionati".
wxString Selection(const wxArrayString& paths);
// The one box at the end of a batch of two or more files.
Outcome Summary(const BatchKind& kind, const std::vector<FileResult>& results, bool cancelled);
} // namespace BatchTexts
