/*
 * Reads the current RandR monitor layout of a screen in three waves of pipelined requests. First
 * come the screen resources, then the primary output and every output's info, all sent before any
 * reply is awaited, and then the CRTC of each lit output. followOutputs asks the server for change
 * events on the root, and announcesOutputs recognises them in the event stream. The caller then
 * reads the layout again.
 */
#include "platform/xcb/Outputs.h"

#include <xcb/randr.h>

#include <algorithm>

#include "platform/xcb/XcbToolbox.h"

namespace x11 {

std::vector<Output> readOutputs(xcb_connection_t* c, xcb_window_t root) {
    std::vector<Output> outputs;
    // The current resources, which the server answers without probing the outputs.
    const auto resources = own(xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, root), nullptr));
    // Without RandR, or on a failed request, there are no outputs.
    if (!resources) return outputs;
    const auto primaryCookie = xcb_randr_get_output_primary(c, root);
    const xcb_randr_output_t* ids = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    std::vector<xcb_randr_get_output_info_cookie_t> infoCookies;
    // Each request carries the resources' config_timestamp, so every reply refers to that one
    // configuration.
    for (int i = 0; i < count; ++i) infoCookies.push_back(xcb_randr_get_output_info(c, ids[i], resources->config_timestamp));
    // Awaited only after all info requests are queued, so they share the round trip.
    const auto primary = own(xcb_randr_get_output_primary_reply(c, primaryCookie, nullptr));
    struct Lit {
        xcb_randr_output_t id;
        std::string name;
        xcb_randr_get_crtc_info_cookie_t crtc;
    };
    std::vector<Lit> lit;
    for (int i = 0; i < count; ++i) {
        const auto info = own(xcb_randr_get_output_info_reply(c, infoCookies[static_cast<std::size_t>(i)], nullptr));
        // A lit CRTC is what shows: some drivers (Xorg's dummy one) call a lit output other than
        // the first disconnected until a client probes them.
        if (!info || info->crtc == XCB_NONE) continue;
        const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get()));
        lit.push_back({ids[i], std::string(name, static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get()))),
                       xcb_randr_get_crtc_info(c, info->crtc, resources->config_timestamp)});
    }
    for (const Lit& l : lit) {
        const auto crtc = own(xcb_randr_get_crtc_info_reply(c, l.crtc, nullptr));
        // A CRTC that did not answer, or has no area, shows nothing and is skipped.
        if (!crtc || crtc->width == 0 || crtc->height == 0) continue;
        // An output is primary only when the primary reply arrived and names this id.
        outputs.push_back({l.name, crtc->x, crtc->y, crtc->width, crtc->height, primary && primary->output == l.id});
    }
    return outputs;
}

std::optional<Output> outputNamed(const std::vector<Output>& outputs, const std::string& name) {
    const auto found = std::find_if(outputs.begin(), outputs.end(), [&](const Output& o) { return o.name == name; });
    if (found == outputs.end()) return std::nullopt;
    return *found;
}

void followOutputs(xcb_connection_t* c, xcb_window_t root) {
    // A selection replaces this client's earlier one on the window: the toolkit's whole set.
    xcb_randr_select_input(c, root,
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY);
}

// Masking 0x7f clears the bit that marks an event sent by another client. Subtracting RandR's
// first event code gives the event's number within RandR: with a first code of 89, a response type
// of 90 is 1, XCB_RANDR_NOTIFY, which carries CRTC, output and property changes.
bool announcesOutputs(xcb_connection_t* c, const xcb_generic_event_t* event) {
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    // Without RandR on this connection, no event is one of RandR's.
    if (randr == nullptr || !randr->present) return false;
    const int type = (event->response_type & 0x7f) - randr->first_event;
    return type == XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == XCB_RANDR_NOTIFY;
}

}  // namespace x11
