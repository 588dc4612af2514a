/*
 * Builds the single-instance socket name from the environment. The user, the display (reduced to
 * its X display or its Wayland socket) and the application id are each made path-safe and joined
 * with dashes. The result goes under the runtime directory when that is an absolute path.
 */
#include "platform/system/SingleInstance.h"

#include <unistd.h>

#include <cstdlib>

namespace sys {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable reads as empty, which singleInstanceSocketName treats like an absent
    // value.
    return value ? value : "";
}

// Socket names stay one path component of plain characters.
std::string plain(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-' || c == ':';
        // Any other byte becomes '_', slashes and multibyte UTF-8 bytes included, so "my app/x"
        // gives "my_app_x".
        if (!ok) c = '_';
    }
    return out;
}

std::string xDisplay(const std::string& display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) return display;
    // The screen suffix is searched for only after the last colon, so "host.lan:0.1" gives
    // "host.lan:0" and the dots in the host survive.
    const std::size_t dot = display.find('.', colon);
    return dot == std::string::npos ? display : display.substr(0, dot);
}

}  // namespace

InstanceKey instanceKeyFromEnvironment(bool wayland) {
    return InstanceKey{environment("USER"), environment("DISPLAY"), environment("WAYLAND_DISPLAY"),
                       environment("XDG_RUNTIME_DIR"), wayland};
}

std::string singleInstanceSocketName(const std::string& applicationId, const InstanceKey& key) {
    const std::string user = key.user.empty() ? std::to_string(::getuid()) : key.user;
    const std::string display = key.wayland ? "wayland-" + (key.waylandDisplay.empty() ? "wayland-0" : key.waylandDisplay)
                                            : "x" + xDisplay(key.display);
    const std::string name = plain(applicationId) + "-" + plain(user) + "-" + plain(display);
    // An empty or relative runtime directory is ignored and the bare name returned.
    if (key.runtimeDirectory.empty() || key.runtimeDirectory.front() != '/') return name;
    std::string folder = key.runtimeDirectory;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return (folder == "/" ? "" : folder) + "/" + name;
}

}  // namespace sys
