#include "common/gui/ConversionRun.h"

#include <algorithm>
#include <thread>

#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "common/OutputPaths.h"
#include "common/gui/ConversionPool.h"
#include "common/gui/FolderNamesWhole.h"
#include "common/gui/FolderOpener.h"
#include "common/gui/ProgressWindow.h"

namespace
{
constexpr unsigned long kWaitStepMilliseconds = 10;

// Lets the windows repaint, but take no input, until the pool is done or the
// time is up. True when the pool is done.
bool WaitQuietly(ConversionPool& pool, std::chrono::steady_clock::time_point until)
{
    for (;;)
    {
        if (pool.Advance())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_UI);
        wxMilliSleep(kWaitStepMilliseconds);
    }
}
} // namespace

std::vector<PlannedConversion> PlanConversions(const wxArrayString& picked, const wxString& label,
                                               const std::function<Conversion(const wxString& path)>& conversionFor)
{
    const wxArrayString paths = picked.empty() ? wxArrayString(1, wxString()) : picked;
    const std::vector<bool> taken = TakenOutputNames(paths, label);
    std::vector<PlannedConversion> conversions;
    for (size_t i = 0; i < paths.size(); ++i)
    {
        std::optional<Outcome> settled;
        if (taken[i])
            settled = BatchTexts::DuplicateOutputName();
        conversions.push_back({paths[i], conversionFor(paths[i]), settled});
    }
    return conversions;
}

std::chrono::milliseconds& ProgressWindowDelay()
{
    static std::chrono::milliseconds delay{500};
    return delay;
}

size_t& WorkersAtOnce()
{
    static size_t width = static_cast<size_t>(std::max(wxThread::GetCPUCount(), 1));
    return width;
}

RunResults RunConversions(wxDialog* dialog, std::vector<PlannedConversion> conversions)
{
    const auto began = std::chrono::steady_clock::now();
    ConversionPool pool(std::move(conversions), WorkersAtOnce());
    // The dialog cannot be closed behind its conversions: closing it cancels them.
    const auto closeMeansCancel = [&pool](wxCloseEvent& event) {
        pool.Cancel();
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
            WaitQuietly(pool, std::chrono::steady_clock::time_point::max());
        }
    }
    dialog->Unbind(wxEVT_CLOSE_WINDOW, closeMeansCancel);
    return {pool.Results(), pool.Cancelled()};
}

namespace
{
void ShowOutcome(wxWindow* parent, const Outcome& outcome, const wxArrayString& results, const BatchKind& kind)
{
    const bool savedSomething = !results.empty();
    wxMessageDialog box(parent, WithFolderNamesWhole(outcome.text), outcome.caption,
                        wxOK | wxCENTRE | outcome.icon | (savedSomething ? wxHELP : 0));
    if (savedSomething)
        box.SetHelpLabel("Apri cartella");
    if (box.ShowModal() == wxID_HELP)
        FolderOpenerInUse()(OutputFolder(kind.output), results);
}

// The results the run saved, where the conversions wrote them.
wxArrayString SavedResults(const RunResults& run, const BatchKind& kind, const wxString& label)
{
    wxArrayString results;
    for (const FileResult& file : run.files)
        if (file.outcome && Succeeded(*file.outcome))
            results.push_back(OutputFilePath(OutputFolder(kind.output), file.sourcePath, label));
    return results;
}
} // namespace

void ReportRun(wxWindow* parent, const RunResults& run, const BatchKind& kind, const wxString& label)
{
    const wxArrayString results = SavedResults(run, kind, label);
    if (run.files.size() == 1)
    {
        const std::optional<Outcome>& outcome = run.files.front().outcome;
        ShowOutcome(parent, outcome ? *outcome : BatchTexts::Cancelled(), results, kind);
        return;
    }
    ShowOutcome(parent, BatchTexts::Summary(kind, run.files, run.cancelled), results, kind);
}
