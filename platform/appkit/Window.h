// Windows: the state lives here, in the portable object; a backend peer mirrors each change onto
// the real window (live) or into an ordered call log (headless). Subclasses override the key and
// main queries as the desktop window does.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/Geometry.h"

namespace appkit {

class Window;

// Window levels; the desktop level is CoreGraphics' value for its desktop key (2).
inline constexpr int NSNormalWindowLevel = 0;
inline constexpr int NSFloatingWindowLevel = 3;
enum class WindowLevelKey { desktop = 2, normal = 4, floating = 5 };
int windowLevelForKey(WindowLevelKey key);

namespace CollectionBehavior {
inline constexpr std::uint64_t canJoinAllSpaces = 1;
inline constexpr std::uint64_t stationary = 16;
inline constexpr std::uint64_t ignoresCycle = 64;
inline constexpr std::uint64_t fullScreenNone = 512;
}  // namespace CollectionBehavior

namespace StyleMask {
inline constexpr std::uint64_t borderless = 0;
inline constexpr std::uint64_t titled = 1;
inline constexpr std::uint64_t closable = 2;
inline constexpr std::uint64_t miniaturizable = 4;
inline constexpr std::uint64_t resizable = 8;
}  // namespace StyleMask

enum class BackingStore { retained = 0, nonretained = 1, buffered = 2 };

// Content of a window. A live view that wraps a native widget returns it from nativeWidget();
// the live window then hosts it (the handle is opaque here so no toolkit type leaks).
class View {
public:
    virtual ~View() = default;
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    Window* window() const { return window_; }
    virtual void* nativeWidget() { return nullptr; }
    // Called after the view was put into (or taken out of) a window.
    virtual void viewDidMoveToWindow() {}

private:
    friend class Window;
    bool hidden_ = false;
    Window* window_ = nullptr;
};

// What changed, for the peer. The peer reads the new state from the window.
enum class WindowChange {
    frame, level, collectionBehavior, opaque, backgroundColor, ignoresMouseEvents, identifier, title,
    contentView, contentHidden, styleMask, restorable, canHide, displaysWhenScreenProfileChanges,
    snapshotRestoration, makeKeyAndOrderFront, orderBack, orderOut, close,
};

class WindowPeer {
public:
    virtual ~WindowPeer() = default;
    virtual void apply(const Window& window, WindowChange change) = 0;
};

class Window {
public:
    Window(Rect contentRect, std::uint64_t styleMask, BackingStore backing, bool defer);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    virtual bool canBecomeMainWindow() const { return true; }
    virtual bool canBecomeKeyWindow() const { return true; }
    virtual bool acceptsFirstResponder() const { return true; }

    Rect frame() const { return frame_; }
    void setFrame(Rect frame, bool display);
    // The display flag of the last setFrame.
    bool frameDisplayed() const { return frameDisplayed_; }
    int level() const { return level_; }
    void setLevel(int level);
    std::uint64_t collectionBehavior() const { return collectionBehavior_; }
    void setCollectionBehavior(std::uint64_t behavior);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque);
    Color backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(Color color);
    bool ignoresMouseEvents() const { return ignoresMouseEvents_; }
    void setIgnoresMouseEvents(bool ignores);
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier);
    // The title the window manager shows in the title bar, the taskbar and the window cycle.
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    std::uint64_t styleMask() const { return styleMask_; }
    void setStyleMask(std::uint64_t mask);
    bool isRestorable() const { return restorable_; }
    void setRestorable(bool restorable);
    bool canHide() const { return canHide_; }
    void setCanHide(bool canHide);
    bool displaysWhenScreenProfileChanges() const { return displaysWhenScreenProfileChanges_; }
    void setDisplaysWhenScreenProfileChanges(bool displays);
    bool snapshotRestorationDisabled() const { return snapshotRestorationDisabled_; }
    void disableSnapshotRestoration();
    BackingStore backingType() const { return backing_; }

    const std::shared_ptr<View>& contentView() const { return contentView_; }
    void setContentView(std::shared_ptr<View> view);

    // Orders the window front within its level; it becomes key only when it can.
    void makeKeyAndOrderFront();
    // Puts the window on screen behind the other windows of its level.
    void orderBack();
    void orderOut();
    void close();
    bool isVisible() const { return visible_; }
    bool isKeyWindow() const { return key_; }
    // Unique in the process, never reused (unlike the object's address).
    std::int64_t windowNumber() const { return windowNumber_; }

    // The backend's mirror of this window (headless: the call log; live: the native window).
    WindowPeer& peer() const { return *peer_; }

private:
    friend class View;
    void changed(WindowChange change);

    Rect frame_;
    bool frameDisplayed_ = false;
    int level_ = NSNormalWindowLevel;
    std::uint64_t collectionBehavior_ = 0;
    bool opaque_ = true;
    Color backgroundColor_{0.93, 0.93, 0.93, 1};
    bool ignoresMouseEvents_ = false;
    std::string identifier_;
    std::string title_;
    std::uint64_t styleMask_;
    BackingStore backing_;
    bool restorable_ = true;
    bool canHide_ = true;
    bool displaysWhenScreenProfileChanges_ = false;
    bool snapshotRestorationDisabled_ = false;
    bool visible_ = false;
    bool key_ = false;
    std::int64_t windowNumber_;
    std::shared_ptr<View> contentView_;
    std::unique_ptr<WindowPeer> peer_;
};

}  // namespace appkit
