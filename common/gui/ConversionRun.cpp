/*
 * Runs a plan's conversions while the windows only repaint, then tells the user in one box how
 * they went. RunConversions gives the plan to a ConversionPool as a source to pull from, waits
 * quietly at first, and leaves the rest to a modal ProgressWindow once the delay has passed.
 * ReportRun takes the RunResults and works out the saved files' paths again from each outcome and
 * subfolder. The going-on flag and the queue of handed-over files are unlocked globals, so they
 * must stay on one thread.
 */
#include "common/gui/ConversionRun.h"

#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "common/OutputPaths.h"
#include "common/UsableCores.h"
#include "common/gui/ConversionPool.h"
#include "common/gui/FolderNamesWhole.h"
#include "common/gui/FolderOpener.h"
#include "common/gui/ProgressWindow.h"

namespace
{
// The windows repaint at least this often while a run waits quietly; an
// ended worker's successor starts at once.
constexpr std::chrono::milliseconds kWaitStep{10};

// Only the window's thread runs conversions and hands over files.
bool g_runGoingOn = false;
wxArrayString g_queued;

// Marks a run as going on for as long as it lives.
class GoingOn
{
public:
    // A flag, not a count: runs must not nest, since the inner one's end would clear it for the
    // outer.
    GoingOn() { g_runGoingOn = true; }
    ~GoingOn() { g_runGoingOn = false; }
    GoingOn(const GoingOn&) = delete;
    GoingOn& operator=(const GoingOn&) = delete;
};

// Lets the windows repaint, but take no input, until the pool is done or the
// time is up. True when the pool is done.
bool WaitQuietly(ConversionPool& pool, std::chrono::steady_clock::time_point until)
{
    for (;;)
    {
        // Asked before the clock, so a pool that is already done gives true even when the time is
        // up.
        if (pool.Advance())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_UI);
        pool.AwaitEnd(kWaitStep);
    }
}
} // namespace

ConversionPlan::ConversionPlan(const wxArrayString& picked, const wxString& label, FolderWalk::Wanted wanted,
                               ConversionFor conversionFor, std::vector<FileResult> leftOut)
    : m_sources(picked, std::move(wanted)), m_names(label), m_conversionFor(std::move(conversionFor)),
      m_nothingPicked(picked.empty()), m_leftOut(std::move(leftOut))
{
}

std::optional<PlannedConversion> ConversionPlan::Next()
{
    if (m_nothingPicked)
    {
        // Cleared so that the lone empty entry comes once and the next call goes on to the
        // sources.
        m_nothingPicked = false;
        return PlannedConversion{wxString(), m_conversionFor(wxString(), wxString()), std::nullopt};
    }
    const std::optional<BatchSources::Source> source = m_sources.Next();
    if (!source)
    {
        // Reached only when the sources have run dry. With two files left out the index goes 0, 1,
        // and at 2 the plan ends.
        if (m_nextLeftOut == m_leftOut.size())
            return std::nullopt;
        const FileResult& leftOut = m_leftOut[m_nextLeftOut++];
        // The conversion is an empty function, which throws if called, so these entries rely on
        // their outcome being set.
        return PlannedConversion{leftOut.sourcePath, Conversion(), leftOut.outcome, wxString()};
    }
    std::optional<Outcome> settled;
    // The first file to take a name keeps it; a later one still gets its conversion built, but
    // carries the refusal as its outcome.
    if (!m_names.Take(source->subfolder, source->path))
        settled = BatchTexts::DuplicateOutputName();
    return PlannedConversion{source->path, m_conversionFor(source->path, source->subfolder), settled,
                             source->subfolder};
}

bool RunGoingOn()
{
    return g_runGoingOn;
}

void QueueForAfterRun(const wxArrayString& paths)
{
    g_queued = JoinedSelection(g_queued, paths);
}

size_t QueuedForAfterRun()
{
    return g_queued.size();
}

std::chrono::milliseconds& ProgressWindowDelay()
{
    // Handed out by reference: an assignment through it holds for every later run, as
    // RunConversions reads it afresh.
    static std::chrono::milliseconds delay{500};
    return delay;
}

size_t& WorkersAtOnce()
{
    static size_t width = UsableCores();
    return width;
}

RunResults RunConversions(wxDialog* dialog, ConversionPlan& plan)
{
    const auto began = std::chrono::steady_clock::now();
    // Declared before the pool and so destroyed after it: the flag stays set until the pool is
    // gone.
    const GoingOn goingOn;
    ConversionPool pool([&plan] { return plan.Next(); }, WorkersAtOnce());
    // The dialog cannot be closed behind its conversions: closing it cancels them.
    const auto closeMeansCancel = [&pool](wxCloseEvent& event) {
        pool.Cancel();
        // The veto keeps the dialog alive for the code below; a close that cannot be vetoed goes
        // on to the default handling.
        if (!event.CanVeto())
            event.Skip();
        else
            event.Veto();
    };
    dialog->Bind(wxEVT_CLOSE_WINDOW, closeMeansCancel);
    {
        wxBusyCursor busy;
        if (!WaitQuietly(pool, began + ProgressWindowDelay()))
        {
            ProgressWindow progress(dialog, pool, began);
            progress.ShowModal();
            // Should ShowModal return with workers still going, this waits them out: the time
            // given never comes, so only a finished pool ends it.
            WaitQuietly(pool, std::chrono::steady_clock::time_point::max());
        }
    }
    // Unbinding needs the very functor object that was bound, hence the named lambda. Left bound,
    // it would refer to a pool that is gone.
    dialog->Unbind(wxEVT_CLOSE_WINDOW, closeMeansCancel);
    wxArrayString queued;
    // The swap leaves the global empty, so the next run does not report these paths again.
    queued.swap(g_queued);
    return {pool.Results(), pool.Cancelled(), plan.Unreadable(), queued};
}

namespace
{
// The results a run saved, where the conversions wrote them, and the
// subfolder that shows them: the one they all went into, else none (the
// kind's own folder).
struct SavedResults
{
    wxArrayString files;
    wxString subfolder;
};

SavedResults SavedResultsOf(const RunResults& run, const BatchKind& kind, const wxString& label)
{
    SavedResults saved;
    for (const FileResult& file : run.files)
    {
        if (!file.outcome || !Succeeded(*file.outcome))
            continue;
        // Must come before the push, as an empty list marks the first result. Subfolders a, a give
        // a; a, b, a give a, then none, and none again, since none does not equal a.
        saved.subfolder = saved.files.empty() || saved.subfolder == file.subfolder ? file.subfolder : wxString();
        saved.files.push_back(OutputFilePath(OutputFolderFor(kind.output, file.subfolder), file.sourcePath, label));
    }
    return saved;
}

void ShowOutcome(wxWindow* parent, const Outcome& outcome, const SavedResults& saved, const BatchKind& kind)
{
    const bool savedSomething = !saved.files.empty();
    wxMessageDialog box(parent, WithFolderNamesWhole(outcome.text), outcome.caption,
                        wxOK | wxCENTRE | outcome.icon | (savedSomething ? wxHELP : 0));
    if (savedSomething)
        box.SetHelpLabel("Apri cartella");
    // The help button serves as the open-folder button, so its id means that the folder is wanted.
    if (box.ShowModal() == wxID_HELP)
        FolderOpenerInUse()(OutputFolderFor(kind.output, saved.subfolder), saved.files);
}
} // namespace

void ReportRun(wxWindow* parent, const RunResults& run, const BatchKind& kind, const wxString& label)
{
    const SavedResults saved = SavedResultsOf(run, kind, label);
    // One file with an unreadable folder gets the summary, because the file's own outcome would
    // not mention the folder.
    if (run.files.empty())
        ShowOutcome(parent, BatchTexts::NothingFound(kind, run.unreadableFolders), saved, kind);
    else if (run.files.size() == 1 && run.unreadableFolders.empty())
    {
        const std::optional<Outcome>& outcome = run.files.front().outcome;
        ShowOutcome(parent, outcome ? *outcome : BatchTexts::Cancelled(), saved, kind);
    }
    else
        ShowOutcome(parent, BatchTexts::Summary(kind, run.files, run.cancelled, run.unreadableFolders), saved, kind);
}
