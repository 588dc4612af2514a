#include "platform/appkit/live/DisplayLoss.h"

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>
#include <xcb/xcb.h>

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/appkit/live/BackgroundSurface.h"
#include "platform/appkit/live/DesktopStacking.h"
#include "platform/system/process/NeverDestroyed.h"
#include "platform/system/process/ProcessEnd.h"

namespace appkit::live {
namespace {

struct Held {
    QtMsgType type;
    std::string category;
    QString message;
};

// Never destroyed: Qt may report from its own static destructors.
struct HandlerState {
    std::mutex mutex;
    std::string program;
    QtMessageHandler previous = nullptr;
    bool starting = false;
    std::vector<Held> held;
};
HandlerState& state() {
    static sys::NeverDestroyed<HandlerState> s;
    return *s;
}

std::string environment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::atomic<xcb_connection_t*> watchedConnection{nullptr};
const char* xLossLine = nullptr;
sockaddr_un xSocket{};  // a local server's socket; an empty path for another host's
// A connection of our own, made before the toolkit's: the server's end hangs it up when the
// server goes, even once another server has taken the display's number.
xcb_connection_t* probeConnection = nullptr;

bool hungUp(xcb_connection_t* connection) {
    if (xcb_connection_has_error(connection)) return true;
    pollfd socket{xcb_get_file_descriptor(connection), POLLRDHUP, 0};
    return ::poll(&socket, 1, 0) == 1 && (socket.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}
struct sigaction previousSegv{};

// Whether the X server went away, as far as a signal handler can tell: the toolkit's connection,
// or before there is one our own, says it broke or its socket was closed by the server; without
// either, the local server's socket takes no connection.
bool xServerGone() {
    if (xcb_connection_t* connection = watchedConnection.load()) return hungUp(connection);
    if (probeConnection != nullptr) return hungUp(probeConnection);
    if (xSocket.sun_path[0] == '\0') return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool refused = ::connect(fd, reinterpret_cast<const sockaddr*>(&xSocket), sizeof xSocket) != 0;
    ::close(fd);
    return refused;
}

void onSegv(int, siginfo_t*, void*) {
    if (xServerGone()) {
        [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, xLossLine, std::strlen(xLossLine));
        sys::endAbruptly(1);
    }
    // Not the display's loss: the fault happens again under the handler that was there before.
    ::sigaction(SIGSEGV, &previousSegv, nullptr);
}

// From the start of the toolkit's application object on, for a DISPLAY of the form ":N[.S]".
void catchFaultsOfXLoss() {
    const char* display = std::getenv("DISPLAY");
    if (!display || display[0] != ':' || xLossLine) return;
    xLossLine = ::strdup(displayLossLine(state().program, display).c_str());
    const std::string number(display + 1, std::strcspn(display + 1, "."));
    std::snprintf(xSocket.sun_path, sizeof xSocket.sun_path, "/tmp/.X11-unix/X%s", number.c_str());
    xSocket.sun_family = AF_UNIX;
    probeConnection = connectXServer(display, X_SERVER_ANSWER_SECONDS, nullptr);
    struct sigaction action{};
    action.sa_sigaction = onSegv;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, &previousSegv);
}

void watchXConnection() {
    if (xcb_connection_t* connection = qtXcbConnection()) watchedConnection.store(connection);
}

// Xlib's default end at a broken connection prints its own line and calls exit(): ours instead.
// Looked up where Qt's platform loaded it, so that nothing here links Xlib.
int onXlibIoError(void*) { displayWentAway(environment("DISPLAY", ":0")); }

void takeXlibIoErrors() {
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (void* set = ::dlsym(RTLD_DEFAULT, "XSetIOErrorHandler")) reinterpret_cast<SetHandler>(set)(onXlibIoError);
}

// Standard error at the system-call level: its stdio lock may be held by a thread that blocks.
[[noreturn]] void sayAndEnd(const std::string& line) {
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    sys::endAbruptly(1);
}

void pass(QtMessageHandler previous, QtMsgType type, const char* category, const QString& message) {
    QMessageLogContext context(nullptr, 0, nullptr, category);
    if (previous) previous(type, context, message);
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    HandlerState& s = state();
    // Whatever Qt says once the X connection has broken comes of the loss (a GL integration that
    // fails to start, the broken connection itself).
    xcb_connection_t* connection = watchedConnection.load();
    if (message.startsWith(QLatin1String("The X11 connection broke")) || (connection && xcb_connection_has_error(connection))) {
        displayWentAway(environment("DISPLAY", ":0"));
    }
    if (message.startsWith(QLatin1String("The Wayland connection broke"))) {
        displayWentAway(environment("WAYLAND_DISPLAY", "wayland-0"));
    }
    std::unique_lock lock(s.mutex);
    if (s.starting) {
        if (type != QtFatalMsg) {
            s.held.push_back({type, context.category ? context.category : "", message});
            return;
        }
        const char* display = std::getenv("DISPLAY");
        if (display && *display && !xServerAnswers(display)) displayWentAway(display);
        // Qt found the display but could not start on it (a connection dropped, a server that
        // refuses it): the program's line, status 1, rather than Qt's abort and its advice.
        const QString why = s.held.empty() ? message : s.held.front().message;
        const std::string name = display && *display ? display : environment("WAYLAND_DISPLAY", "wayland-0");
        sayAndEnd(s.program + ": cannot start on the display '" + name + "' (" + why.simplified().toStdString() + ")\n");
    }
    QtMessageHandler previous = s.previous;
    lock.unlock();
    if (previous) previous(type, context, message);
}

}  // namespace

void displayWentAway(const std::string& display) { sayAndEnd(displayLossLine(state().program, display)); }

std::string displayLossLine(const std::string& program, const std::string& display) {
    return program + ": the display " + display + " went away (the session ended)\n";
}

void endOnDisplayLoss(std::string program) {
    HandlerState& s = state();
    std::lock_guard lock(s.mutex);
    s.program = std::move(program);
    QtMessageHandler previous = qInstallMessageHandler(onMessage);
    if (previous != onMessage) s.previous = previous;
}

ApplicationStart::ApplicationStart() {
    std::lock_guard lock(state().mutex);
    state().starting = true;
    catchFaultsOfXLoss();
}

ApplicationStart::~ApplicationStart() {
    HandlerState& s = state();
    std::vector<Held> held;
    {
        std::lock_guard lock(s.mutex);
        s.starting = false;
        held.swap(s.held);
    }
    for (const Held& h : held) pass(s.previous, h.type, h.category.c_str(), h.message);
    watchXConnection();
    takeXlibIoErrors();
}

}  // namespace appkit::live
