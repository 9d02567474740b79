#pragma once

#include <atomic>
#include <chrono>

#include <wx/dialog.h>
#include <wx/timer.h>

class ConversionPool;
class wxGauge;
class wxStaticText;

// The small modal window over a converter dialog while its conversions run:
// which file (and, for several, "3 di 10"), a bar, the time so far and
// "Annulla". It drives the pool and closes itself when the pool is done.
class ProgressWindow : public wxDialog
{
public:
    ProgressWindow(wxWindow* parent, ConversionPool& pool, std::chrono::steady_clock::time_point began);
    ~ProgressWindow() override;
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // Whether every conversion has ended (tests wait for it).
    bool Finished() const { return m_finished; }

private:
    void OnTick(wxTimerEvent& event);
    void QueueWake();
    void OnWorkerEnded(wxThreadEvent& event);
    void Advance();
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void ShowState();

    ConversionPool& m_pool;
    std::chrono::steady_clock::time_point m_began;
    wxStaticText* m_position = nullptr;
    wxStaticText* m_names;
    wxGauge* m_bar;
    wxStaticText* m_elapsed;
    wxStaticText* m_queued;
    wxTimer m_timer;
    bool m_finished = false;
    // One wake at a time waits in the queue, however many workers end.
    std::atomic<bool> m_wakeQueued{false};
};
