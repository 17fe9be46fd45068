/*
 * Defines the program-wide grab flag, which is clear until something sets it.
 */
#include "capture/camera/grab_request.h"

std::atomic<bool> GrabRequested{false};
