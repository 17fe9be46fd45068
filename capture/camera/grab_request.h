#pragma once

#include <atomic>

// Nonzero asks the camera to write and decode the next frame. Set by the window thread
// (CCameraCapture::RequestGrab), cleared by the grab worker only after that frame's save and
// decode have finished, so a request made while a grab runs is absorbed by it.
extern std::atomic<int> GrabRequested;
