#include "capture/camera/grab_request.h"

std::atomic<int> GrabRequested{0};
