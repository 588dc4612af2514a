// The menu bar's share of the first screen, and a screen's frame below it. The menu bar is not
// reported directly: it is inferred from the gap between the first screen's frame and its
// visible frame, so a hidden (auto-hiding) menu bar shows as a gap smaller than its height.
#pragma once

#include <optional>

#include "platform/appkit/Screen.h"

namespace app {

// 33 beside a camera housing (an auxiliary top-right area narrower than the screen), else 24.
double menuBarHeight();
// The first screen's gap below its visible frame; none when 0 or without screens.
std::optional<double> bottomInset();
bool isMenuBarHidden();
// The screen's frame shortened at the top by the menu bar (bottom-left origin).
appkit::Rect frameBelowMenuBar(const appkit::Screen& screen);

}  // namespace app
