#pragma once
// A segmentation fault that comes of the X server's end: the GL driver's X11 code may crash on
// the replies a broken connection gives (as may Qt's while it connects). Such a fault is the
// display's loss (its line, status 1); any other goes again to the handler that was there before.
// Decisions:
// - Judged, as far as a signal handler can, by the toolkit's connection once it is watched, and
//   before that by a connection of our own made when faults are first caught: the server's end
//   hangs either up, even once another server has taken the display's number; without either, by
//   whether the local server's socket takes a connection.
// - The toolkit's connection is watched until Qt's application object goes (cleared in one of its
//   post routines, which run before Qt closes it), then our own serves again.

#include <string>

struct xcb_connection_t;

namespace appkit::live {

// From now on, for a local X display (":N" under any of its spellings): a fault when the server
// has gone says `line` and ends the process with status 1.
void catchXLossFaults(const std::string& display, const std::string& line);
// Watches the toolkit's connection (null: none) until its application object goes.
void watchToolkitConnection(xcb_connection_t* connection);
// Whether the watched toolkit connection has broken.
bool toolkitConnectionBroke();

}  // namespace appkit::live
