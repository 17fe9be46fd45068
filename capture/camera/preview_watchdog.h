#pragma once

#include <chrono>
#include <cstdint>

// Decides what to do about a preview that does not deliver: when no new frame has arrived for
// a while after the start (or since the last frame), or when the camera reports an error, the
// pipeline is restarted once; when that does not bring frames back, the preview is given up.
// Pure logic: the caller feeds it the time and the count of frames seen so far.
class PreviewWatchdog {
public:
    using Clock = std::chrono::steady_clock;

    enum class Action { None, Restart, GiveUp };

    explicit PreviewWatchdog(std::chrono::milliseconds patience) : patience_(patience) {}

    void setPatience(std::chrono::milliseconds patience) { patience_ = patience; }
    std::chrono::milliseconds patience() const { return patience_; }

    // A new preview starts: the restart is available again.
    void started(Clock::time_point now, std::uint64_t frames);
    // The pipeline was restarted: the wait for frames begins anew.
    void restarted(Clock::time_point now, std::uint64_t frames);

    // A periodic look at the frame count.
    Action check(Clock::time_point now, std::uint64_t frames);
    // The camera reported an error.
    Action failed();

private:
    Action escalate();

    std::chrono::milliseconds patience_;
    Clock::time_point lastFrameAt_{};
    std::uint64_t frames_ = 0;
    bool restartUsed_ = false;
};
