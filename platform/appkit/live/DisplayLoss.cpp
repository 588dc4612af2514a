#include "platform/appkit/live/DisplayLoss.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/appkit/live/DesktopStacking.h"
#include "platform/appkit/live/QtMessageGate.h"
#include "platform/appkit/live/QtPlatformChoice.h"
#include "platform/appkit/live/XLossFaults.h"
#include "platform/system/process/NeverDestroyed.h"
#include "platform/system/process/ProcessEnd.h"

namespace appkit::live {
namespace {

// Never destroyed: read on any thread up to the process's last moment.
std::string& program() {
    static sys::NeverDestroyed<std::string> name;
    return *name;
}

std::string environment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Standard error at the system-call level: its stdio lock may be held by a thread that blocks.
[[noreturn]] void sayAndEnd(const std::string& line) {
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    sys::endAbruptly(1);
}

// Whatever Qt says once the X connection has broken comes of the loss (a GL integration that
// fails to start, the broken connection itself).
void onQtMessage(const std::string& message) {
    if (startsWith(message, "The X11 connection broke") || toolkitConnectionBroke()) {
        displayWentAway(environment("DISPLAY", ":0"));
    }
    if (startsWith(message, "The Wayland connection broke")) displayWentAway(environment("WAYLAND_DISPLAY", "wayland-0"));
}

// A fatal stop while the application object is made.
[[noreturn]] void onFatalStart(const std::string& why) {
    const char* display = std::getenv("DISPLAY");
    if (display && *display && !xServerAnswers(display)) displayWentAway(display);
    // Qt found the display but could not start on it (a connection dropped, a server that
    // refuses it): the program's line, status 1, rather than Qt's abort and its advice.
    const std::string name = display && *display ? display : environment("WAYLAND_DISPLAY", "wayland-0");
    sayAndEnd(program() + ": cannot start on the display '" + name + "' (" + why + ")\n");
}

// Xlib's default end at a broken connection prints its own line and calls exit(): ours instead.
// Looked up where Qt's platform loaded it, so that nothing here links Xlib.
int onXlibIoError(void*) { displayWentAway(environment("DISPLAY", ":0")); }

void takeXlibIoErrors() {
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (void* set = ::dlsym(RTLD_DEFAULT, "XSetIOErrorHandler")) reinterpret_cast<SetHandler>(set)(onXlibIoError);
}

}  // namespace

void displayWentAway(const std::string& display) { sayAndEnd(displayLossLine(program(), display)); }

std::string displayLossLine(const std::string& program, const std::string& display) {
    return program + ": the display " + display + " went away (the session ended)\n";
}

void endOnDisplayLoss(std::string name) {
    program() = std::move(name);
    observeQtMessages(onQtMessage);
}

ApplicationStart::ApplicationStart() : gate_(std::make_unique<QtMessageGate>(onFatalStart)) {
    if (const char* display = std::getenv("DISPLAY")) catchXLossFaults(display, displayLossLine(program(), display));
}

ApplicationStart::~ApplicationStart() {
    gate_.reset();
    watchToolkitConnection(x11::qtXcbConnection());
    takeXlibIoErrors();
}

}  // namespace appkit::live
