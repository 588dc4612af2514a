/*
 * Decides, before Qt starts, which QT_QPA_PLATFORM to set from how the X server at DISPLAY and the
 * Wayland compositor answer, and phrases why Qt would find no display at all. chooseQtPlatform
 * drives the whole choice. It connects to the X server under a time bound and keeps that
 * connection in a never-destroyed record, which keptXConnection later hands out. It probes Wayland
 * only when WAYLAND_DISPLAY is set, and lets qtPlatformForDesktop pick a platform. It then steers
 * away from a silent display, and finally asks unreachableDisplay for a reason or builds a note.
 */
#include "platform/appkit/live/QtPlatformChoice.h"

#include <xcb/xcb.h>

#include "platform/system/process/NeverDestroyed.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace appkit::live {

namespace {
// A prefix test: "wayland" and "wayland-egl" match, "xwayland" does not.
bool isWaylandPlatform(const std::string& name) { return name.rfind("wayland", 0) == 0; }

// A variable set to an empty string counts as unset.
bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// The seconds are truncated: 2.7 prints as "2 s".
std::string silentCompositor(const char* waylandDisplay, double seconds) {
    return std::string("WAYLAND_DISPLAY '") + (waylandDisplay ? waylandDisplay : "") +
           "' names a Wayland compositor that does not answer within " + std::to_string(static_cast<int>(seconds)) + " s";
}
}  // namespace

std::optional<std::string> qtPlatformForDesktop(const char* requested, WaylandDesktop desktop, bool xServerReachable) {
    // For example, without a layer shell, with an X server reachable and "wayland" requested, the
    // result is "xcb"; with "offscreen" requested, it is nothing.
    const bool asked = requested != nullptr && *requested != '\0';
    switch (desktop) {
        case WaylandDesktop::none: return std::nullopt;
        case WaylandDesktop::withLayerShell:
            if (asked) return std::nullopt;
            return std::string("wayland;xcb");
        case WaylandDesktop::withoutLayerShell:
            if (asked && !isWaylandPlatform(requested)) return std::nullopt;
            // No X server to go to: an ordinary Wayland window, not Qt's default of xcb.
            if (!xServerReachable) return asked ? std::nullopt : std::optional<std::string>("wayland");
            return std::string("xcb");
    }
    // Reached only for a value outside the enum's three.
    return std::nullopt;
}

xcb_connection_t* connectXServer(const char* display, double seconds, XServerAnswer* answer) {
    // xcb_connect has no timeout: it runs on a thread of its own, left behind when it outlasts the
    // wait (blocked on a server that never answers, it costs nothing but its stack; one that
    // answers late has its connection closed there).
    struct Asked {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<xcb_connection_t*> made;
        bool abandoned = false;
    };
    // Shared, so whichever of the caller and the detached thread ends last frees it.
    auto asked = std::make_shared<Asked>();
    // The name is copied into the thread; an empty one becomes null, so xcb_connect reads DISPLAY
    // itself.
    std::thread([asked, name = std::string(display ? display : "")] {
        xcb_connection_t* connection = xcb_connect(name.empty() ? nullptr : name.c_str(), nullptr);
        // Under the lock, either the caller still waits and sees the connection, or it has given
        // up and the thread closes the connection itself; it is never both or neither.
        std::lock_guard lock(asked->mutex);
        if (asked->abandoned) {
            xcb_disconnect(connection);
            return;
        }
        asked->made = connection;
        asked->done.notify_all();
    }).detach();
    std::unique_lock lock(asked->mutex);
    // The predicate covers a result published before the wait starts; the optional tells "not yet"
    // apart from any pointer value.
    if (!asked->done.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return asked->made.has_value(); })) {
        asked->abandoned = true;
        if (answer) *answer = XServerAnswer::silent;
        return nullptr;
    }
    xcb_connection_t* connection = *asked->made;
    // A failed xcb_connect still returns a connection object, in an error state, and it must be
    // disconnected.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        if (answer) *answer = XServerAnswer::refuses;
        return nullptr;
    }
    if (answer) *answer = XServerAnswer::answers;
    return connection;
}

XServerAnswer askXServer(const char* display, double seconds) {
    XServerAnswer answer = XServerAnswer::refuses;
    if (xcb_connection_t* connection = connectXServer(display, seconds, &answer)) xcb_disconnect(connection);
    return answer;
}

bool xServerAnswers(const char* display) { return askXServer(display) == XServerAnswer::answers; }

std::optional<std::string> unreachableDisplay(const char* platform, const char* display, bool xServer,
                                              const char* waylandDisplay, bool compositor, bool xSilent,
                                              double waylandSilentAfter) {
    bool wantsX = platform == nullptr || *platform == '\0', wantsWayland = wantsX;
    if (!wantsX) {
        // Qt tries the platforms of a list in turn; one it cannot judge here (offscreen, vnc, ...)
        // is the user's to know.
        std::string list = platform;
        // The bound is <= so that the part after the last ';' is read: "xcb;wayland-egl" yields
        // "xcb" and then "wayland-egl", and "xcb;" yields a trailing empty name that is skipped.
        for (std::size_t start = 0; start <= list.size();) {
            const std::size_t end = std::min(list.find(';', start), list.size());
            const std::string name = list.substr(start, end - start);
            if (name == "xcb") {
                wantsX = true;
            } else if (isWaylandPlatform(name)) {
                wantsWayland = true;
            } else if (!name.empty()) {
                return std::nullopt;
            }
            start = end + 1;
        }
    }
    // One reachable display among those wanted is enough.
    if ((wantsX && xServer) || (wantsWayland && compositor)) return std::nullopt;
    const auto about = [](const char* variable, const char* value, const char* what) {
        return value && *value ? std::string(variable) + " '" + value + "' names no " + what
                               : std::string(variable) + " is not set";
    };
    // For example, with the platform unset, DISPLAY ":1" refusing and WAYLAND_DISPLAY unset, the
    // result is "no display found (DISPLAY ':1' names no X server that accepts a connection,
    // WAYLAND_DISPLAY is not set)".
    std::string why = "no display found (";
    if (wantsX && xSilent) {
        why += std::string("DISPLAY '") + display + "' names an X server that does not answer within " +
               std::to_string(static_cast<int>(X_SERVER_ANSWER_SECONDS)) + " s";
    } else if (wantsX) {
        why += about("DISPLAY", display, "X server that accepts a connection");
    }
    if (wantsX && wantsWayland) why += ", ";
    if (wantsWayland && waylandSilentAfter > 0) {
        why += silentCompositor(waylandDisplay, waylandSilentAfter);
    } else if (wantsWayland) {
        why += about("WAYLAND_DISPLAY", waylandDisplay, "Wayland compositor");
    }
    if (platform && *platform) why += std::string(", QT_QPA_PLATFORM is '") + platform + "'";
    return why + ")";
}

namespace {
// The display the choice asked and the connection it kept, for the loss check until the end.
struct KeptX {
    // The asked flag records whether DISPLAY was tried at all; the connection is null when the
    // server refused or stayed silent.
    bool asked = false;
    std::string display;
    xcb_connection_t* connection = nullptr;
};
KeptX& kept() {
    static sys::NeverDestroyed<KeptX> k;
    return *k;
}
}  // namespace

bool keptXConnection(const std::string& display, xcb_connection_t** connection) {
    // Only the very display string that was asked matches, so a different DISPLAY is asked afresh.
    if (!kept().asked || kept().display != display) return false;
    *connection = kept().connection;
    return true;
}

QtPlatformChoice chooseQtPlatform(const std::function<WaylandAnswer()>& probeWayland) {
    QtPlatformChoice choice;
    XServerAnswer x = XServerAnswer::refuses;
    if (isSet("DISPLAY")) {
        kept().asked = true;
        kept().display = std::getenv("DISPLAY");
        kept().connection = connectXServer(std::getenv("DISPLAY"), X_SERVER_ANSWER_SECONDS, &x);
    }
    choice.xServer = x == XServerAnswer::answers;
    // The default answer means no compositor, no desktop and no silence.
    const WaylandAnswer wayland = isSet("WAYLAND_DISPLAY") ? probeWayland() : WaylandAnswer{};
    choice.desktop = wayland.desktop;
    const char* requested = std::getenv("QT_QPA_PLATFORM");
    if (auto platform = qtPlatformForDesktop(requested, choice.desktop, choice.xServer)) {
        ::setenv("QT_QPA_PLATFORM", platform->c_str(), 1);
    } else if (choice.desktop == WaylandDesktop::withoutLayerShell && !choice.xServer) {
        choice.note = "the compositor has no background layer and there is no XWayland: the wallpaper is an ordinary window";
    }
    // Qt's own connection to a silent server would hang as the check did.
    if (x == XServerAnswer::silent && wayland.compositor && !isSet("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "wayland", 1);
    if (wayland.silentAfter > 0 && choice.xServer && !isSet("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The platform is read again after the setenv calls above, so the reason judges the value Qt
    // will actually read.
    choice.unreachable = unreachableDisplay(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), choice.xServer,
                                            std::getenv("WAYLAND_DISPLAY"), wayland.compositor, x == XServerAnswer::silent,
                                            wayland.silentAfter);
    if (!choice.unreachable && x == XServerAnswer::silent) {
        choice.note = std::string("DISPLAY '") + std::getenv("DISPLAY") + "' names an X server that does not answer within " +
                      std::to_string(static_cast<int>(X_SERVER_ANSWER_SECONDS)) + " s: the wallpaper starts without it";
    } else if (!choice.unreachable && wayland.silentAfter > 0) {
        choice.note = silentCompositor(std::getenv("WAYLAND_DISPLAY"), wayland.silentAfter) + ": the wallpaper starts without it";
    }
    return choice;
}

}  // namespace appkit::live
