/*
 * Installs a SIGSEGV handler that, when a fault comes while the local X server has gone, writes a
 * preset line to standard error and calls sys::endAbruptly(1); any other fault goes back to the
 * handler that was there before, so it happens again there. The handler first checks the toolkit's
 * xcb connection registered by watchToolkitConnection. Failing that, it checks the connection
 * catchXLossFaults kept or opened. Failing both, it tries a connect to the server's Unix socket.
 * All state is file-level: catchXLossFaults fills it on its first effective call, and a Qt post
 * routine clears the toolkit connection before Qt closes it.
 */
#include "platform/appkit/live/XLossFaults.h"

#include <QCoreApplication>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/appkit/live/QtPlatformChoice.h"
#include "platform/system/process/ProcessEnd.h"
#include "platform/system/process/SingleInstance.h"

namespace appkit::live {
namespace {

// Plain storage the signal handler reads; set once, never freed.
std::atomic<xcb_connection_t*> toolkitConnection{nullptr};
// Copied on the first catch; being non-null also means faults are already caught, so later calls
// to catchXLossFaults return early.
const char* xLossLine = nullptr;
// An empty sun_path means no socket was prepared, and the socket check answers "not gone".
sockaddr_un xSocket{};
xcb_connection_t* ownConnection = nullptr;
struct sigaction previousSegv{};

// True when xcb has already flagged the connection, or when a zero-timeout poll reports a peer
// hangup or an error on its descriptor.
bool hungUp(xcb_connection_t* connection) {
    if (xcb_connection_has_error(connection)) return true;
    pollfd socket{xcb_get_file_descriptor(connection), POLLRDHUP, 0};
    return ::poll(&socket, 1, 0) == 1 && (socket.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool xServerGone() {
    // The toolkit's connection wins while it is watched; our own is used only after it has been
    // forgotten or before it was set.
    if (xcb_connection_t* connection = toolkitConnection.load()) return hungUp(connection);
    if (ownConnection != nullptr) return hungUp(ownConnection);
    if (xSocket.sun_path[0] == '\0') return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A failed connect, for instance with nobody listening on the path, counts as the server
    // having gone.
    const bool refused = ::connect(fd, reinterpret_cast<const sockaddr*>(&xSocket), sizeof xSocket) != 0;
    ::close(fd);
    return refused;
}

// Runs in signal context, so it uses only the prepared plain storage, write and the process
// ending.
void onSegv(int, siginfo_t*, void*) {
    if (xServerGone()) {
        [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, xLossLine, std::strlen(xLossLine));
        sys::endAbruptly(1);
    }
    // Not the display's loss: the fault happens again under the handler that was there before.
    ::sigaction(SIGSEGV, &previousSegv, nullptr);
}

// Registered as a Qt post routine so the pointer is dropped before Qt closes that connection.
void forgetToolkitConnection() { toolkitConnection.store(nullptr); }

}  // namespace

void catchXLossFaults(const std::string& display, const std::string& line) {
    const std::string server = sys::xServerName(display);
    // Only a local display qualifies; for server ":1" the socket path below becomes
    // "/tmp/.X11-unix/X1".
    if (server.empty() || server.front() != ':' || xLossLine) return;
    // strdup gives the handler a C string that outlives `line` and is never freed.
    xLossLine = ::strdup(line.c_str());
    std::snprintf(xSocket.sun_path, sizeof xSocket.sun_path, "/tmp/.X11-unix/X%s", server.c_str() + 1);
    xSocket.sun_family = AF_UNIX;
    // The platform's choice asked this server already: one silent server is waited on once.
    if (!keptXConnection(display, &ownConnection)) ownConnection = connectXServer(display.c_str(), X_SERVER_ANSWER_SECONDS, nullptr);
    // SA_SIGINFO selects the three-argument handler; the handler stays installed until onSegv puts
    // previousSegv back.
    struct sigaction action{};
    action.sa_sigaction = onSegv;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, &previousSegv);
}

// A null connection leaves any earlier watch and registers no post routine.
void watchToolkitConnection(xcb_connection_t* connection) {
    if (!connection) return;
    toolkitConnection.store(connection);
    qAddPostRoutine(forgetToolkitConnection);
}

// Reads only xcb's error flag, without polling the socket.
bool toolkitConnectionBroke() {
    xcb_connection_t* connection = toolkitConnection.load();
    return connection && xcb_connection_has_error(connection);
}

}  // namespace appkit::live
