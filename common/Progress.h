#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

// Where a conversion stands. A conversion that runs in a child process tells
// its parent as it goes, so that a crash or a hang can be reported as the
// failure of the stage it happened in.
enum class Stage
{
    Opening,    // finding out what the source is and loading it
    Converting, // preparing pixels, scaling
    Writing,    // creating, writing or finishing the output; reported again
                // for every block of a long copy
};

// How much of a stage is done, in the stage's own units (a sound's frames);
// a total of 0 when the stage does not count.
struct Amount
{
    std::int64_t done = 0;
    std::int64_t total = 0;
};

using ProgressObserver = std::function<void(Stage, Amount)>;

inline void ReportProgress(const ProgressObserver& observer, Stage stage, Amount amount = {})
{
    if (observer)
        observer(stage, amount);
}

// A long copy reports every block it writes, thousands of times a second;
// nobody watches that fast, and sending each report to the program made a
// plain copy slower than other converters. This passes a stage's first
// report at once and then at most one every kInterval, keeping back the
// latest of the others until its turn comes, a new stage begins, or Flush()
// is called, so the last amount heard is always the true one.
class ProgressThrottle
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kInterval{50};

    explicit ProgressThrottle(ProgressObserver observer, std::function<Clock::time_point()> now = Clock::now)
        : m_observer(std::move(observer)), m_now(std::move(now))
    {
    }

    void operator()(Stage stage, Amount amount)
    {
        const Clock::time_point now = m_now();
        if (m_stage == stage && now - m_lastPassed < kInterval)
        {
            m_heldBack = amount;
            return;
        }
        if (m_stage != stage)
            Flush();
        m_stage = stage;
        m_heldBack.reset();
        m_lastPassed = now;
        ReportProgress(m_observer, stage, amount);
    }

    // Passes on the report kept back, if any: call it before the conversion's
    // outcome is told.
    void Flush()
    {
        if (m_stage && m_heldBack)
            ReportProgress(m_observer, *m_stage, *std::exchange(m_heldBack, std::nullopt));
    }

private:
    ProgressObserver m_observer;
    std::function<Clock::time_point()> m_now;
    std::optional<Stage> m_stage;
    std::optional<Amount> m_heldBack;
    Clock::time_point m_lastPassed;
};
