/*
 * Turns a stalled frame count or a reported error into one restart, then into giving up, until
 * started() allows another restart.
 */
#include "capture/camera/preview_watchdog.h"

void PreviewWatchdog::started(Clock::time_point now, std::uint64_t frames)
{
    restartUsed_ = false;
    restarted(now, frames);
}

void PreviewWatchdog::restarted(Clock::time_point now, std::uint64_t frames)
{
    lastFrameAt_ = now;
    frames_ = frames;
}

PreviewWatchdog::Action PreviewWatchdog::check(Clock::time_point now, std::uint64_t frames)
{
    // Any change, even to a lower count, restarts the wait.
    if (frames != frames_) {
        frames_ = frames;
        lastFrameAt_ = now;
        return Action::None;
    }
    if (now - lastFrameAt_ < patience_)
        return Action::None;
    return escalate();
}

PreviewWatchdog::Action PreviewWatchdog::failed()
{
    return escalate();
}

PreviewWatchdog::Action PreviewWatchdog::escalate()
{
    if (restartUsed_)
        return Action::GiveUp;
    // Only started() clears this; frames that return after a restart do not.
    restartUsed_ = true;
    return Action::Restart;
}
