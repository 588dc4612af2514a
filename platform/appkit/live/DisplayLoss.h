#pragma once
// The display going away under the running application (the end of the session: the X server,
// or the compositor under XWayland, stopping) is a normal end: one line on standard error naming
// the display, status 1, and no teardown, since settings are saved at each write and the objects
// left behind would reach a display and GL contexts that are gone. Decision: Qt's platform
// plugins tell of a broken connection only by a warning just before they call exit() (or, while
// the application object is made, a fatal stop); a message handler takes that as the sign, so
// none of Qt's exit paths runs static destructors or aborts. The GL driver's X11 code may crash on
// the replies a broken connection gives (as may Qt's while it connects): a segmentation fault
// while the X connection has broken, or the local X server takes no connection, is the display's
// loss too; any other goes again to the handler that was there before.

#include <string>

namespace appkit::live {

// Installs the message handler; `program` starts the line ("veltora-wallpaper").
void endOnDisplayLoss(std::string program);

// While the toolkit's application object is made: Qt's messages wait, and a fatal stop when the
// X display no longer answers is the display's loss; at the scope's end the messages are passed on
// and the X connection, if any, is watched. Faults are caught from the scope's start.
class ApplicationStart {
public:
    ApplicationStart();
    ~ApplicationStart();
    ApplicationStart(const ApplicationStart&) = delete;
    ApplicationStart& operator=(const ApplicationStart&) = delete;
};

// Says that `display` (a DISPLAY or WAYLAND_DISPLAY value) went away and ends the process, status 1.
[[noreturn]] void displayWentAway(const std::string& display);

// The line said when `display` went away.
std::string displayLossLine(const std::string& program, const std::string& display);

}  // namespace appkit::live
