/*
 * Infers the menu bar's height, the bottom inset and the hidden state from the first screen's
 * frame and visible frame. It then trims a screen's frame by the inferred menu bar.
 */
#include "Veltora_3D/shell/ScreenGeometry.h"

namespace app {

double menuBarHeight() {
    auto screens = appkit::Screen::screens();
    if (screens.empty()) return 24;
    const auto& first = *screens.front();
    const auto& area = first.auxiliaryTopRightArea();
    if (area && area->width() < first.frame().width()) return 33;
    return 24;
}

std::optional<double> bottomInset() {
    auto screens = appkit::Screen::screens();
    if (screens.empty()) return std::nullopt;
    // With a bottom-left origin, the inset is how far the visible frame starts above the frame.
    // For example, frame minY 0 and visible minY 70 give 70.
    double inset = screens.front()->visibleFrame().minY() - screens.front()->frame().minY();
    if (inset == 0) return std::nullopt;
    return inset;
}

bool isMenuBarHidden() {
    auto screens = appkit::Screen::screens();
    if (screens.empty()) return false;
    const auto& first = *screens.front();
    // The gap is whatever remains at the top. For example, equal frame and visible heights with no
    // inset give 0, which is below menuBarHeight() + 1, so the bar counts as hidden.
    double gap = first.frame().height() - first.visibleFrame().height() - bottomInset().value_or(0);
    return gap < menuBarHeight() + 1;
}

appkit::Rect frameBelowMenuBar(const appkit::Screen& screen) {
    appkit::Rect f = screen.frame();
    if (isMenuBarHidden()) return f;
    auto screens = appkit::Screen::screens();
    bool first = !screens.empty() && screens.front().get() == &screen;
    // Only the first screen, or every screen when each screen has its own spaces, is trimmed.
    if (first || appkit::Screen::screensHaveSeparateSpaces()) {
        appkit::Rect v = screen.visibleFrame();
        // The top gap less one point. For example, a frame spanning 0 to 1000 and a visible frame
        // spanning 70 to 975 give 1000 - 905 - 70 - 1 = 24, so the height drops by 24.
        double m = f.height() - v.height() - (v.minY() - f.minY()) - 1;
        if (m > 0) f.size.height -= m;
    }
    return f;
}

}  // namespace app
