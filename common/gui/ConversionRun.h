#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "common/Batch.h"
#include "common/BatchSources.h"
#include "common/FolderWalk.h"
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
    // Where below the kind's output folder its result goes.
    wxString subfolder{};
};

// Gives a run's conversions one at a time, as they are found; none once
// there are no more.
using ConversionSource = std::function<std::optional<PlannedConversion>()>;

// The conversions of a selection, all with the same target label: one per
// picked file, and one per file of the kind found in a picked folder as the
// walk reaches it, its result in the folder's mirrored tree. A lone empty
// path when nothing is picked, for the conversion to say so. A file whose
// output name an earlier one takes in the same folder is settled as refused.
// The files left out of what the program was handed come last, settled with
// their reasons, so that the batch's box names them with the files that
// failed.
class ConversionPlan
{
public:
    using ConversionFor = std::function<Conversion(const wxString& path, const wxString& subfolder)>;
    ConversionPlan(const wxArrayString& picked, const wxString& label, FolderWalk::Wanted wanted,
                   ConversionFor conversionFor, std::vector<FileResult> leftOut = {});

    std::optional<PlannedConversion> Next();
    // The picked folders' subfolders that could not be read, so far.
    std::vector<wxString> Unreadable() const { return m_sources.Unreadable(); }

private:
    BatchSources m_sources;
    OutputNames m_names;
    ConversionFor m_conversionFor;
    bool m_nothingPicked;
    std::vector<FileResult> m_leftOut;
    std::size_t m_nextLeftOut = 0;
};

// How a run ended: each file's result, and whether it was cancelled.
struct RunResults
{
    std::vector<FileResult> files;
    bool cancelled = false;
    std::vector<wxString> unreadableFolders;
    // Files handed over by later starts of the program while it ran.
    wxArrayString queued;
};

// Whether a run is going on now, in any dialog.
bool RunGoingOn();
// Keeps files that later starts of the program hand over while a run goes
// on, for the dialog to select once it has ended; the progress window says
// how many wait.
void QueueForAfterRun(const wxArrayString& paths);
size_t QueuedForAfterRun();

// How long conversions may run before the progress window comes up: half a
// second. Tests that do not look at the window put it beyond their
// conversions' time.
std::chrono::milliseconds& ProgressWindowDelay();

// How many conversions run at once: one per core the program may use. Tests set
// other widths, so that a two-core machine runs a batch as a sixteen-core
// one does.
size_t& WorkersAtOnce();

// Runs the conversions in workers, at most WorkersAtOnce() at a time, while the
// windows repaint but take no input. If they are not all done after that
// delay, a modal progress window over the dialog shows how far they are and
// offers "Annulla"; that, Escape, or closing the progress window ends every
// worker at once (so does closing the dialog, where a window manager lets
// it). Files finished by then keep their results.
// The plan is walked as the run goes: the first file starts at once, and the
// progress window counts the files found so far.
RunResults RunConversions(wxDialog* dialog, ConversionPlan& plan);

// The one box a run ends with: the file's own outcome when it is one file,
// the batch's summary otherwise, and a box saying that the picked folders
// hold nothing of the kind when nothing was found in them. A box that
// reports saved results offers "Apri cartella" besides OK, which shows their
// folder with them selected (the results named by the run's target label).
void ReportRun(wxWindow* parent, const RunResults& run, const BatchKind& kind, const wxString& label);
