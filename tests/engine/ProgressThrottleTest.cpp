#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "common/Progress.h"

namespace
{
using namespace std::chrono_literals;

struct Passed
{
    Stage stage;
    std::int64_t done;
    bool operator==(const Passed& other) const { return stage == other.stage && done == other.done; }
};

// A throttle on a clock the test moves by hand, and what it passed on.
struct ThrottleOnFakeClock
{
    ProgressThrottle::Clock::time_point now{};
    std::vector<Passed> passed;
    ProgressThrottle throttle{[this](Stage stage, Amount amount) {
                                  passed.push_back({stage, amount.done});
                              },
                              [this] { return now; }};

    void At(std::chrono::milliseconds when, Stage stage, std::int64_t done)
    {
        now = ProgressThrottle::Clock::time_point{} + when;
        throttle(stage, {done, 100});
    }
};
} // namespace

TEST(ProgressThrottle, PassesStageChangesAtOnceAndTheLatestAmountAtMostEveryInterval)
{
    ThrottleOnFakeClock fake;
    fake.At(0ms, Stage::Opening, 0);
    fake.At(1ms, Stage::Writing, 0);   // a new stage: at once
    fake.At(2ms, Stage::Writing, 10);  // too soon: kept back
    fake.At(30ms, Stage::Writing, 20); // too soon: replaces the one kept back
    fake.At(51ms, Stage::Writing, 30); // its turn has come
    fake.At(60ms, Stage::Writing, 40); // kept back ...
    fake.At(70ms, Stage::Opening, 0);  // ... and passed on before the new stage
    fake.At(71ms, Stage::Opening, 1);  // kept back until the end
    fake.throttle.Flush();
    fake.throttle.Flush(); // nothing left to pass on

    const std::vector<Passed> expected = {{Stage::Opening, 0},  {Stage::Writing, 0}, {Stage::Writing, 30},
                                          {Stage::Writing, 40}, {Stage::Opening, 0}, {Stage::Opening, 1}};
    EXPECT_EQ(fake.passed, expected);
}

TEST(ProgressThrottle, KeepsAFastCopyToTwentyReportsASecond)
{
    ThrottleOnFakeClock fake;
    // One block a millisecond for ten seconds, as a fast copy writes them.
    for (int block = 0; block < 10000; ++block)
        fake.At(std::chrono::milliseconds(block), Stage::Writing, block);
    fake.throttle.Flush();
    EXPECT_LE(fake.passed.size(), 10u * 20u + 1u);
    EXPECT_GE(fake.passed.size(), 10u * 20u - 1u);
    EXPECT_EQ(fake.passed.back().done, 9999);
}
