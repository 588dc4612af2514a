// The monitors of an X screen as RandR has them now: each output with a lit CRTC, its
// place on the root in device pixels. Read from the server at each call (one batch of requests),
// never kept, so that what a caller computes from it is never older than the last change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace x11 {

struct Output {
    std::string name;  // the connector ("DUMMY1", "HDMI-1")
    int x = 0, y = 0, width = 0, height = 0;
    bool primary = false;
};

std::vector<Output> readOutputs(xcb_connection_t* c, xcb_window_t root);
// The output of that name among `outputs`; none when it is not there (unplugged, off).
std::optional<Output> outputNamed(const std::vector<Output>& outputs, const std::string& name);

// Asks the server for the events that announce a change of the monitors on `root` (the screen's
// size, a CRTC, an output), the same set the toolkit asks for on its connection.
void followOutputs(xcb_connection_t* c, xcb_window_t root);
// Whether `event` is one of those.
bool announcesOutputs(xcb_connection_t* c, const xcb_generic_event_t* event);

}  // namespace x11
