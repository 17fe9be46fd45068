// Real pointer input for a headless Wayland desktop, whose seat has no pointer of its own: a
// client of the wlroots virtual-pointer protocol. The pointer lives as long as the program, so
// that clients have bound it before it moves; each line read is a script of steps, answered
// with "done" once the compositor has taken them.
//
//   wayland_pointer WIDTH HEIGHT      then lines of steps:
//     move X Y    the pointer to (X, Y) of a WIDTH x HEIGHT desktop
//     down / up   the left button
//     click       the left button down and up
//     sleep MS    a pause

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener{OnGlobal, OnGlobalRemove};

uint32_t NowMs()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Sends one step's requests and waits until the compositor has taken them.
void Button(wl_display* display, zwlr_virtual_pointer_v1* pointer, bool down)
{
    zwlr_virtual_pointer_v1_button(pointer, NowMs(), BTN_LEFT,
                                   down ? WL_POINTER_BUTTON_STATE_PRESSED
                                        : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: wayland_pointer WIDTH HEIGHT < steps\n");
        return 2;
    }
    const uint32_t width = uint32_t(std::atoi(argv[1]));
    const uint32_t height = uint32_t(std::atoi(argv[2]));
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wayland_pointer: no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.manager) {
        std::fprintf(stderr, "wayland_pointer: the compositor offers no virtual pointer\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
    wl_display_roundtrip(display);

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream steps(line);
        std::string step;
        while (steps >> step) {
            if (step == "move") {
                uint32_t x = 0;
                uint32_t y = 0;
                steps >> x >> y;
                zwlr_virtual_pointer_v1_motion_absolute(pointer, NowMs(), x, y, width, height);
                zwlr_virtual_pointer_v1_frame(pointer);
                wl_display_roundtrip(display);
            } else if (step == "down" || step == "up") {
                Button(display, pointer, step == "down");
            } else if (step == "click") {
                Button(display, pointer, true);
                Button(display, pointer, false);
            } else if (step == "sleep") {
                int ms = 0;
                steps >> ms;
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            } else {
                std::fprintf(stderr, "wayland_pointer: unknown step %s\n", step.c_str());
                return 2;
            }
        }
        std::cout << "done" << std::endl;
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
