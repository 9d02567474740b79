#include "common/gui/ConversionPool.h"

#include <algorithm>

#include <wx/filename.h>

#include "common/Batch.h"
#include "common/WorkerJob.h"
#include "common/WorkerProcess.h"

namespace
{
// How long each Advance may go on finding conversions once its workers are
// busy: the window's thread runs it, between repaints.
constexpr std::chrono::milliseconds kFindingBudget{5};

// How far one file is, in thousandths, by the last thing its worker reported:
// a share per stage, and a long copy that counts its frames by those.
int Permille(const WorkerRun& run)
{
    if (!run.stage)
        return 0;
    if (run.amount.total > 0)
        return 100 + static_cast<int>(900 * run.amount.done / run.amount.total);
    switch (*run.stage)
    {
    case Stage::Opening:
        return 100;
    case Stage::Converting:
        return 400;
    case Stage::Writing:
        return 800;
    }
    return 0;
}
} // namespace

struct ConversionPool::Slot
{
    wxString sourcePath;
    wxString subfolder;
    Conversion convert;
    std::optional<Outcome> outcome;
    bool started = false;
    // The most memory its worker was given.
    std::uint64_t memoryLimit = 0;
    std::thread thread;
    // Whether its worker was ended by a cancel; only its own thread uses it.
    bool stopped = false;
    // Written by the supervising thread, read by the window's.
    std::atomic<bool> ended{false};
    std::atomic<int> permille{0};
};

// The conversions the first workers take are found first, so that the
// memory is shared among as many as will run: a lone file gets the budget.
ConversionPool::ConversionPool(ConversionSource source, size_t limit)
    : m_source(std::move(source)), m_limit(std::max<size_t>(limit, 1)), m_cores(m_limit)
{
    FindWaiting(m_limit);
    ShareMemory(AvailableMemory() / 2);
}

ConversionPool::ConversionPool(std::vector<PlannedConversion> conversions, size_t limit)
    : ConversionPool(
          [conversions = std::move(conversions), next = size_t{0}]() mutable -> std::optional<PlannedConversion> {
              if (next == conversions.size())
                  return std::nullopt;
              return std::move(conversions[next++]);
          },
          limit)
{
}

bool ConversionPool::Find()
{
    if (m_sourceDone)
        return false;
    std::optional<PlannedConversion> conversion = m_source();
    if (!conversion)
    {
        m_sourceDone = true;
        return false;
    }
    auto slot = std::make_unique<Slot>();
    slot->sourcePath = conversion->sourcePath;
    slot->subfolder = conversion->subfolder;
    slot->convert = std::move(conversion->convert);
    slot->outcome = conversion->settled;
    if (conversion->settled)
    {
        slot->started = true;
        slot->ended = true;
        slot->permille = 1000;
    }
    m_slots.push_back(std::move(slot));
    return true;
}

void ConversionPool::FindWaiting(size_t count)
{
    while (Waiting() < count && Find())
        continue;
}

void ConversionPool::FindAheadFor(std::chrono::steady_clock::duration budget)
{
    const auto until = std::chrono::steady_clock::now() + budget;
    while (std::chrono::steady_clock::now() < until && Find())
        continue;
}

// One memory budget for the whole run, half of what the machine has free as
// it starts (the rest stays with the desktop and the user's other
// programs), shared among the workers that run at once: a batch of files
// that each make a decoder ask for gigabytes cannot together take the
// machine's memory. Where the shares would fall below the floor, fewer run
// at once instead.
void ConversionPool::ShareMemory(std::uint64_t budget)
{
    // A source not yet done may give a conversion for every worker.
    const size_t toRun = std::count_if(m_slots.begin(), m_slots.end(),
                                       [](const std::unique_ptr<Slot>& slot) { return !slot->started; }) +
                         (m_sourceDone ? 0 : m_limit);
    while (m_limit > 1 && m_limit * FloorOfEach(m_limit) > budget)
        --m_limit;
    const size_t atOnce = std::max<size_t>(std::min(m_limit, toRun), 1);
    m_memoryEach = std::clamp<std::uint64_t>(budget / atOnce, FloorOfEach(atOnce), kWorkerMemoryLimit);
    m_memoryAlone = std::clamp<std::uint64_t>(budget, FloorOfEach(1), kWorkerMemoryLimit);
}

std::uint64_t ConversionPool::FloorOfEach(size_t atOnce) const
{
    return WorkerMemoryFloor(static_cast<unsigned>(std::max<size_t>(m_cores / atOnce, 1)));
}

ConversionPool::~ConversionPool()
{
    Cancel();
    for (const std::unique_ptr<Slot>& slot : m_slots)
        if (slot->thread.joinable())
            slot->thread.join();
}

void ConversionPool::Start(Slot& slot, unsigned cores, std::uint64_t memory)
{
    slot.started = true;
    slot.memoryLimit = memory;
    // Made here: the worker's default location is read through the toolkit.
    WorkerOptions options;
    options.cores = cores;
    options.memoryLimit = memory;
    options.cancelled = [this, &slot] {
        slot.stopped = slot.stopped || m_cancelled;
        return slot.stopped;
    };
    options.onNews = [&slot](const WorkerRun& run) { slot.permille = Permille(run); };
    slot.thread = std::thread([this, &slot, options] {
        const Outcome outcome = slot.convert(options);
        // A worker ended by Annulla did not finish: its file has no outcome.
        if (!slot.stopped)
            slot.outcome = outcome;
        slot.permille = 1000;
        slot.ended = true;
        TellEnded();
    });
}

void ConversionPool::TellEnded()
{
    {
        const std::lock_guard<std::mutex> lock(m_endMutex);
        m_endSeen = true;
        if (m_wake)
            m_wake();
    }
    m_endSignal.notify_all();
}

void ConversionPool::AwaitEnd(std::chrono::milliseconds longest)
{
    std::unique_lock<std::mutex> lock(m_endMutex);
    m_endSignal.wait_for(lock, longest, [this] { return m_endSeen; });
    m_endSeen = false;
}

void ConversionPool::WakeOnEnd(std::function<void()> wake)
{
    const std::lock_guard<std::mutex> lock(m_endMutex);
    m_wake = std::move(wake);
}

bool ConversionPool::Advance()
{
    size_t running = 0;
    for (const std::unique_ptr<Slot>& slot : m_slots)
    {
        if (slot->started && slot->ended && slot->thread.joinable())
        {
            slot->thread.join();
            if (FailedForItsShare(*slot))
                m_alone.push_back(slot.get());
        }
        running += slot->thread.joinable() ? 1 : 0;
    }
    if (!m_cancelled)
        FindWaiting(m_limit - std::min(running, m_limit));
    for (; !m_cancelled && running < m_limit && m_next < m_slots.size(); ++m_next)
    {
        Slot& slot = *m_slots[m_next];
        if (slot.started)
            continue;
        Start(slot, CoresEach(running), m_memoryEach);
        ++running;
    }
    const bool allStarted = m_sourceDone && m_next == m_slots.size();
    if (!m_cancelled && allStarted && running == 0 && !m_alone.empty())
    {
        StartAlone();
        ++running;
    }
    if (!m_cancelled)
        FindAheadFor(kFindingBudget);
    return running == 0 && (m_cancelled || (allStarted && m_alone.empty()));
}

// A file may need more memory than its share of the batch: one that failed
// within a share smaller than a lone conversion's is tried again once the
// others are done, alone, with the whole budget and every core. A file that
// fails alone too keeps that outcome.
bool ConversionPool::FailedForItsShare(const Slot& slot) const
{
    return !m_cancelled && slot.outcome && !Succeeded(*slot.outcome) && slot.memoryLimit < m_memoryAlone;
}

void ConversionPool::StartAlone()
{
    Slot& slot = *m_alone.front();
    m_alone.pop_front();
    slot.ended = false;
    slot.permille = 0;
    Start(slot, static_cast<unsigned>(m_cores), m_memoryAlone);
}

// The cores the run was given are shared by the conversions that run side
// by side, at most the limit. The waiting ones count the one about to
// start, so at least one runs and each gets at least one core. A lone
// conversion gets them all; in a batch each keeps its share busy: one core
// where as many run as there are cores, more where the memory lets fewer
// run at once, so that no core idles behind the budget.
unsigned ConversionPool::CoresEach(size_t running) const
{
    // A source not yet done may give a conversion for every worker.
    const size_t waiting = std::count_if(m_slots.begin() + static_cast<std::ptrdiff_t>(m_next), m_slots.end(),
                                         [](const std::unique_ptr<Slot>& slot) { return !slot->started; }) +
                           (m_sourceDone ? 0 : m_limit);
    return static_cast<unsigned>(m_cores / std::min(m_limit, running + waiting));
}

void ConversionPool::Cancel()
{
    m_cancelled = true;
}

size_t ConversionPool::Ended() const
{
    return std::count_if(m_slots.begin(), m_slots.end(),
                         [](const std::unique_ptr<Slot>& slot) { return slot->started && slot->ended; });
}

wxArrayString ConversionPool::RunningNames() const
{
    wxArrayString names;
    for (const std::unique_ptr<Slot>& slot : m_slots)
        if (slot->started && !slot->ended)
            names.push_back(wxFileName(slot->sourcePath).GetFullName());
    return names;
}

double ConversionPool::Fraction() const
{
    double sum = 0;
    for (const std::unique_ptr<Slot>& slot : m_slots)
        sum += slot->permille / 1000.0;
    return m_slots.empty() ? 1.0 : sum / m_slots.size();
}

std::vector<FileResult> ConversionPool::Results() const
{
    std::vector<FileResult> results;
    for (const std::unique_ptr<Slot>& slot : m_slots)
        results.push_back({slot->sourcePath, slot->outcome, slot->subfolder});
    return results;
}
