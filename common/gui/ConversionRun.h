#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "common/Batch.h"
#include "common/Outcome.h"

class wxDialog;
class wxWindow;
struct WorkerOptions;

// One file's conversion, run in a worker with the options it is given.
using Conversion = std::function<Outcome(const WorkerOptions&)>;

struct PlannedConversion
{
    wxString sourcePath;
    Conversion convert;
    // An outcome known before running it (the file is then not run).
    std::optional<Outcome> settled;
};

// One conversion per picked file, all with the same target label; a lone
// empty path when none is picked, for the conversion to say so. A file whose
// output name an earlier one already takes is settled as refused.
std::vector<PlannedConversion> PlanConversions(const wxArrayString& paths, const wxString& label,
                                               const std::function<Conversion(const wxString& path)>& conversionFor);

// How a run ended: each file's result, and whether it was cancelled.
struct RunResults
{
    std::vector<FileResult> files;
    bool cancelled = false;
};

// How long conversions may run before the progress window comes up: half a
// second. Tests that do not look at the window put it beyond their
// conversions' time.
std::chrono::milliseconds& ProgressWindowDelay();

// How many conversions run at once: one per core of the machine. Tests set
// other widths, so that a two-core machine runs a batch as a sixteen-core
// one does.
size_t& WorkersAtOnce();

// Runs the conversions in workers, at most WorkersAtOnce() at a time, while the
// windows repaint but take no input. If they are not all done after that
// delay, a modal progress window over the dialog shows how far they are and
// offers "Annulla"; that, Escape, or closing the progress window ends every
// worker at once (so does closing the dialog, where a window manager lets
// it). Files finished by then keep their results.
RunResults RunConversions(wxDialog* dialog, std::vector<PlannedConversion> conversions);

// The one box a run ends with: the file's own outcome when it is one file,
// the batch's summary otherwise. A box that reports saved results offers
// "Apri cartella" besides OK, which shows their folder with them selected
// (the results named by the run's target label).
void ReportRun(wxWindow* parent, const RunResults& run, const BatchKind& kind, const wxString& label);
