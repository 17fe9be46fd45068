#pragma once

#include <atomic>

// Set, the camera writes and decodes the next frame. Set by the window thread
// (CCameraCapture::RequestGrab), cleared by the grab worker only after that frame's save and
// decode have finished, so a request made while a grab runs is absorbed by it.
extern std::atomic<bool> GrabRequested;
