#pragma once
// The display going away under the running application (the end of the session: the X server,
// or the compositor under XWayland, stopping) is a normal end: one line on standard error naming
// the display, status 1, and no teardown, since settings are saved at each write and the objects
// left behind would reach a display and GL contexts that are gone.
// Decisions:
// - Qt's platform plugins tell of a broken connection only by a warning just before they call
//   exit() (or, while the application object is made, a fatal stop): the message observer takes
//   that as the sign, so none of Qt's exit paths runs static destructors or aborts; Xlib's own end
//   at a broken connection is replaced the same way.
// - While the application object is made, Qt's messages wait behind a gate: a fatal stop then is
//   the display's loss when the X server no longer answers, and otherwise Qt's failure to start
//   on it, said as one line of ours with status 1.
// - Faults of the X server's end are caught from the start of the application object (XLossFaults).

#include <memory>
#include <string>

namespace appkit::live {

class QtMessageGate;

// Watches Qt's messages for the display's loss; `program` starts every line ("veltora-wallpaper").
void endOnDisplayLoss(std::string program);

// While the toolkit's application object is made (see above); at the scope's end the messages are
// passed on, and the toolkit's X connection, if any, is watched.
class ApplicationStart {
public:
    ApplicationStart();
    ~ApplicationStart();
    ApplicationStart(const ApplicationStart&) = delete;
    ApplicationStart& operator=(const ApplicationStart&) = delete;

private:
    std::unique_ptr<QtMessageGate> gate_;
};

// Says that `display` (a DISPLAY or WAYLAND_DISPLAY value) went away and ends the process, status 1.
[[noreturn]] void displayWentAway(const std::string& display);

// The line said when `display` went away.
std::string displayLossLine(const std::string& program, const std::string& display);

}  // namespace appkit::live
