// The status item as a QSystemTrayIcon with a QMenu rebuilt each time it opens.
// - The icon exists whether or not a tray does: with none at the start it says so once on
//   standard error, and it is embedded again whenever a tray takes its selection (the login race,
//   a tray's restart).
// - The disabled look is the icon's disabled pixmap; a left click opens the same menu.
// - The shortcuts the menu shows are the menu's key equivalents, taken from every key press in
//   the program's windows and in the open menu (Qt would run a context menu's in none).
#pragma once

#include <memory>

#include "platform/appkit/StatusItem.h"

class QMenu;

namespace appkit::live {

class RootWatcher;

std::unique_ptr<StatusItemPeer> makeLiveStatusItemPeer(StatusItem& item, std::shared_ptr<RootWatcher> watcher);
// The menu of a peer made above; null for any other peer.
QMenu* liveStatusItemMenu(StatusItemPeer& peer);

}  // namespace appkit::live
