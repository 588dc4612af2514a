// The desktop window's content: the scene's view with the clock laid over it, the clock's
// once-a-second refresh, a date formatter for the clock's patterns, and the hosting view that
// puts a copy of the content into a window.
// Decisions: the clock is described as an mtk::TextOverlay (text, font, colours, layout rule) and
// handed to the MTKView when it is a window-backed HostedView, which paints it over each frame;
// copies of a ContentView share its view state (the clock text and its timer). A redraw follows
// the style manager's change announcement on the next turn of the main queue, when the new values
// are in place. One clock timer at a time: the text's disappearance stops it, so switching the
// clock off and on never leaves two timers running.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Veltora_3D/renderer/VeltoraRenderer.h"
#include "Veltora_3D/shell/ClockStyleManager.h"
#include "Veltora_3D/shell/MetalView.h"
#include "platform/appkit/Window.h"
#include "platform/mtk/live/HostedView.h"
#include "platform/system/LocalTime.h"
#include "platform/system/MainQueue.h"

namespace app {

// Unicode date-format patterns as the clock uses them: h hh (1-12), H HH (0-23), K (0-11),
// k (1-24), m mm, s ss, S (fraction), a (AM/PM), y yy yyyy, M MM MMM MMMM, d dd, E..EEEE;
// text in single quotes is literal ('' is a quote); other letters print nothing, other
// characters print as they are. The default locale's English names.
class ClockDateFormatter {
public:
    std::string dateFormat;
    std::string string(const sys::LocalTime& time) const;
};

// The system's gray, the clock's colour.
inline constexpr mtk::OverlayColor CLOCK_GRAY{142.0 / 255.0, 142.0 / 255.0, 147.0 / 255.0, 1.0};
inline constexpr double CLOCK_SHADOW_RADIUS = 10.0;
inline constexpr double CLOCK_BAND_HEIGHT_FRACTION = 0.2;

class ContentView {
public:
    ContentView(std::shared_ptr<ClockStyleManager> clockStyleManager, MetalView<VeltoraRenderer> metalView);

    // The text the clock shows (view state, empty at first).
    const std::string& currentTime() const;
    std::shared_ptr<ClockStyleManager> clockStyleManager;
    MetalView<VeltoraRenderer> metalView;

    // The clock band: none when the clock is off; otherwise the clock text in its style, centred
    // across the full width and within the top fifth of the available size.
    std::optional<mtk::TextOverlay> clock() const;

    // The content came on screen: the scene's view appears, then the clock text when it is shown.
    void onAppear();
    // The content left the screen: the clock text's timer stops.
    void onDisappear();
    // Draws the current state: starts the clock's timer when its text comes on screen, stops it
    // when it goes, and hands the clock to the view.
    void redraw();

    // The clock text's appear action: a formatter and a repeating 1-second timer on the main queue.
    void startClockTimer();
    // One refresh: the formatter takes the style's current format, currentTime the current time.
    void updateTime(ClockDateFormatter& formatter);

    bool isClockTimerRunning() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// A hosting view: holds its own copy of the content as root view and embeds the content's
// MTKView in a window. A window-backed view tells it when it comes on screen; appear() is that
// event for views without a window.
class ContentViewHost : public appkit::View, public std::enable_shared_from_this<ContentViewHost> {
    struct Token {};

public:
    static std::shared_ptr<ContentViewHost> make(ContentView rootView);
    ContentViewHost(Token, ContentView rootView) : rootView_(std::move(rootView)) {}

    ContentView& rootView() { return rootView_; }
    void appear() { rootView_.onAppear(); }
    void* nativeWidget() override;

private:
    ContentView rootView_;
};

}  // namespace app
