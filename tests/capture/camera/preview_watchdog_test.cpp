// The preview watchdog's decisions over scripted runs of time, frame counts and errors.
#include "capture/camera/preview_watchdog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Action = PreviewWatchdog::Action;
using std::chrono::milliseconds;

// One event of a run: at ms after the start, either a look at the frame count or an error
// report, and what the watchdog should answer. A Restart answer is followed, as the camera does,
// by restarted() at the same moment with the same count.
struct Step {
    int ms;
    int frames; // -1: the camera reports an error instead
    Action expected = Action::None;
};

TEST(PreviewWatchdog, RestartsOnceThenGivesUp)
{
    constexpr auto kNone = Action::None;
    constexpr auto kRestart = Action::Restart;
    constexpr auto kGiveUp = Action::GiveUp;
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"frames keep coming", {{1000, 10}, {5000, 50}, {9000, 90}, {13000, 130}}},
        {"no frame at all",
         {{3999, 0, kNone}, {4000, 0, kRestart}, {7999, 0, kNone}, {8000, 0, kGiveUp}}},
        {"frames stop later",
         {{1000, 30},
          {4999, 30},
          {5000, 30, kRestart},
          {6000, 31},
          {9999, 31},
          {10000, 31, kGiveUp}}},
        {"restart brings frames back, a second stall ends it",
         {{4000, 0, kRestart}, {5000, 20}, {20000, 400}, {24000, 400, kGiveUp}}},
        {"an error restarts, a second error gives up",
         {{500, 10}, {600, -1, kRestart}, {1000, 20}, {1200, -1, kGiveUp}}},
        {"an error after a stall restart gives up", {{4000, 0, kRestart}, {4100, -1, kGiveUp}}},
    };
    for (const auto& c : cases) {
        const auto start = PreviewWatchdog::Clock::time_point{} + std::chrono::hours(1);
        PreviewWatchdog watchdog(milliseconds(4000));
        watchdog.started(start, 0);
        for (const Step& step : c.steps) {
            const auto now = start + milliseconds(step.ms);
            const Action action =
                step.frames < 0 ? watchdog.failed() : watchdog.check(now, step.frames);
            EXPECT_EQ(action, step.expected) << c.what << ", at " << step.ms << " ms";
            if (action == Action::Restart)
                watchdog.restarted(now, step.frames < 0 ? 0 : step.frames);
        }
    }
}

TEST(PreviewWatchdog, NewStartMakesTheRestartAvailableAgain)
{
    const auto t0 = PreviewWatchdog::Clock::time_point{} + std::chrono::hours(1);
    PreviewWatchdog watchdog(milliseconds(1000));
    watchdog.started(t0, 0);
    EXPECT_EQ(watchdog.failed(), Action::Restart);
    EXPECT_EQ(watchdog.failed(), Action::GiveUp);
    watchdog.started(t0 + milliseconds(5000), 7);
    EXPECT_EQ(watchdog.check(t0 + milliseconds(5500), 7), Action::None);
    EXPECT_EQ(watchdog.failed(), Action::Restart);
}

} // namespace
