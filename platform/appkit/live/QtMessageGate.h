#pragma once
// Qt's messages, seen by the process before Qt's own handler, and held back while a gate is open
// (while the application object is made, when what Qt says may be the start of a display's loss).
// Decisions:
// - One message handler for the process, installed once: every message is first shown to the
//   observer, which may end the process; then it is held while a gate is open, else passed on to
//   the handler that was there before.
// - A fatal message while a gate is open goes to the gate's own end (which never returns), never
//   to Qt's abort; the messages held are passed on when the gate closes.

#include <functional>
#include <string>

namespace appkit::live {

// Installs the handler on first use; `observer` sees every message from then on.
void observeQtMessages(std::function<void(const std::string& message)> observer);

class QtMessageGate {
public:
    // `onFatal` gets the first message held (or the fatal one when none was) and ends the process.
    explicit QtMessageGate(std::function<void(const std::string& why)> onFatal);
    ~QtMessageGate();
    QtMessageGate(const QtMessageGate&) = delete;
    QtMessageGate& operator=(const QtMessageGate&) = delete;
};

}  // namespace appkit::live
