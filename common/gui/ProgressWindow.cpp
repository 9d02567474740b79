#include "common/gui/ProgressWindow.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/Batch.h"
#include "common/gui/ConversionPool.h"
#include "common/gui/ConversionRun.h"
#include "common/gui/ProgramIcons.h"

namespace
{
constexpr int kBarRange = 1000;
constexpr int kTickMilliseconds = 100;
constexpr int kTextWidth = 380;

wxString ElapsedText(std::chrono::steady_clock::duration elapsed)
{
    const long seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
    // Minutes do not roll over into hours: 75 seconds give 1:15 and 3600 give 60:00.
    return wxString::Format("Tempo trascorso: %ld:%02ld", seconds / 60, seconds % 60);
}
} // namespace

ProgressWindow::ProgressWindow(wxWindow* parent, ConversionPool& pool, std::chrono::steady_clock::time_point began)
    : wxDialog(parent, wxID_ANY, "Conversione in corso"), m_pool(pool), m_began(began), m_timer(this)
{
    SetIcons(ProgramIcons());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (m_pool.Total() > 1 || m_pool.StillFinding())
    {
        m_position = new wxStaticText(this, wxID_ANY, wxEmptyString);
        sizer->Add(m_position, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    }
    m_names = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(kTextWidth, -1),
                               wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
    m_bar = new wxGauge(this, wxID_ANY, kBarRange, wxDefaultPosition, wxSize(kTextWidth, -1));
    m_elapsed = new wxStaticText(this, wxID_ANY, ElapsedText({}));
    m_queued = new wxStaticText(this, wxID_ANY, wxEmptyString);
    auto* cancel = new wxButton(this, wxID_CANCEL, "Annulla");

    sizer->Add(m_names, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(m_bar, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(m_elapsed, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(m_queued, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(cancel, 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(sizer);
    CentreOnParent();
    ShowState();

    // Escape presses the button with wxID_CANCEL, so it cancels too.
    cancel->Bind(wxEVT_BUTTON, &ProgressWindow::OnCancel, this);
    Bind(wxEVT_CLOSE_WINDOW, &ProgressWindow::OnClose, this);
    Bind(wxEVT_TIMER, &ProgressWindow::OnTick, this);
    Bind(wxEVT_THREAD, &ProgressWindow::OnWorkerEnded, this);
    // The tick shows how far the run is; a worker that ends starts the next
    // file at once, or a batch of short files would wait a tick for each.
    // Those that ended before the window came are taken at once.
    m_pool.WakeOnEnd([this] { QueueWake(); });
    QueueWake();
    m_timer.Start(kTickMilliseconds);
}

void ProgressWindow::QueueWake()
{
    if (!m_wakeQueued.exchange(true))
        QueueEvent(new wxThreadEvent());
}

// Once this returns no worker's thread queues another wake; those queued go
// with the window.
ProgressWindow::~ProgressWindow()
{
    m_pool.WakeOnEnd(nullptr);
}

void ProgressWindow::OnTick(wxTimerEvent&)
{
    if (m_finished)
        return;
    Advance();
    ShowState();
}

void ProgressWindow::OnWorkerEnded(wxThreadEvent&)
{
    m_wakeQueued = false;
    if (!m_finished)
        Advance();
}

void ProgressWindow::Advance()
{
    m_finished = m_pool.Advance();
    if (!m_finished)
        return;
    m_timer.Stop();
    ShowState();
    // Under the tests' modal hook the window is never shown modally.
    if (IsModal())
        EndModal(m_pool.Cancelled() ? wxID_CANCEL : wxID_OK);
}

void ProgressWindow::OnCancel(wxCommandEvent&)
{
    m_pool.Cancel();
    // The button stays disabled while the workers end, which shows that the request was taken.
    FindWindow(wxID_CANCEL)->Disable();
}

// Closing the window is one more way to cancel; it goes once the workers have.
void ProgressWindow::OnClose(wxCloseEvent& event)
{
    m_pool.Cancel();
    // A close that cannot be vetoed is not skipped either, so the default close handling does not
    // run.
    if (event.CanVeto())
        event.Veto();
}

void ProgressWindow::ShowState()
{
    const size_t total = m_pool.Total();
    if (m_position)
        m_position->SetLabel(BatchTexts::Position(m_pool.Ended(), total, m_pool.StillFinding()));
    wxString names;
    for (const wxString& name : m_pool.RunningNames())
        names += (names.empty() ? "" : ", ") + name;
    m_names->SetLabel(names);
    m_bar->SetValue(static_cast<int>(m_pool.Fraction() * kBarRange));
    m_elapsed->SetLabel(ElapsedText(std::chrono::steady_clock::now() - m_began));
    const wxString queued = BatchTexts::Queued(QueuedForAfterRun());
    if (m_queued->GetLabel() != queued)
    {
        m_queued->SetLabel(queued);
        Fit();
    }
}
