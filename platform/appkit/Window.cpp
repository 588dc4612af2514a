/*
 * Keeps each window's state in the portable object: every setter stores its value first, then
 * hands the matching WindowChange to the peer the backend made at construction, and the peer reads
 * the new state back from the window. Construction numbers the window and registers it with the
 * Application, and destruction unregisters it and detaches its content view. Content views hear of
 * a move in or out through viewDidMoveToWindow, which runs only after the window's fields and the
 * peer are up to date.
 */
#include "platform/appkit/Window.h"

#include <atomic>

#include "platform/appkit/Application.h"
#include "platform/appkit/Backend.h"

namespace appkit {

// Desktop lies 20 above the minimum level, which is -2147483627 for a 32-bit int; the other two
// keys map to the named constants.
int windowLevelForKey(WindowLevelKey key) {
    // CoreGraphics counts levels from its minimum level, one above INT32_MIN.
    constexpr int minimumLevel = std::numeric_limits<int>::min() + 1;
    switch (key) {
        case WindowLevelKey::desktop: return minimumLevel + 20;
        case WindowLevelKey::normal: return NSNormalWindowLevel;
        case WindowLevelKey::floating: return NSFloatingWindowLevel;
    }
    // Reached only for a value cast into the enum outside its three keys.
    return NSNormalWindowLevel;
}

void View::setHidden(bool hidden) {
    hidden_ = hidden;
    // A view outside any window only stores the flag.
    if (window_ != nullptr) window_->changed(WindowChange::contentHidden);
}

Window::Window(Rect contentRect, std::uint64_t styleMask, BackingStore backing, bool /*defer*/)
    : frame_(contentRect), styleMask_(styleMask), backing_(backing) {
    // Shared by every window and atomic, so numbers start at 1, rise by one per window and never
    // repeat, even when windows are made on several threads.
    static std::atomic<std::int64_t> nextNumber{1};
    windowNumber_ = nextNumber++;
    // The peer exists before the application learns of the window.
    peer_ = backend().makeWindowPeer(*this);
    Application::shared().addWindow(this);
}

Window::~Window() {
    Application::shared().removeWindow(this);
    if (contentView_) {
        // Cleared before the callback, so the view sees window() return nullptr.
        contentView_->window_ = nullptr;
        contentView_->viewDidMoveToWindow();
    }
}

void Window::changed(WindowChange change) { peer_->apply(*this, change); }

void Window::setFrame(Rect frame, bool display) {
    frame_ = frame;
    frameDisplayed_ = display;
    changed(WindowChange::frame);
}
void Window::setLevel(int level) {
    level_ = level;
    changed(WindowChange::level);
}
void Window::setCollectionBehavior(std::uint64_t behavior) {
    collectionBehavior_ = behavior;
    changed(WindowChange::collectionBehavior);
}
void Window::setOpaque(bool opaque) {
    opaque_ = opaque;
    changed(WindowChange::opaque);
}
void Window::setBackgroundColor(Color color) {
    backgroundColor_ = color;
    changed(WindowChange::backgroundColor);
}
void Window::setIgnoresMouseEvents(bool ignores) {
    ignoresMouseEvents_ = ignores;
    changed(WindowChange::ignoresMouseEvents);
}
void Window::setIdentifier(std::string identifier) {
    identifier_ = std::move(identifier);
    changed(WindowChange::identifier);
}
void Window::setTitle(std::string title) {
    title_ = std::move(title);
    changed(WindowChange::title);
}
void Window::setStyleMask(std::uint64_t mask) {
    styleMask_ = mask;
    changed(WindowChange::styleMask);
}
void Window::setRestorable(bool restorable) {
    restorable_ = restorable;
    changed(WindowChange::restorable);
}
void Window::setCanHide(bool canHide) {
    canHide_ = canHide;
    changed(WindowChange::canHide);
}
void Window::setDisplaysWhenScreenProfileChanges(bool displays) {
    displaysWhenScreenProfileChanges_ = displays;
    changed(WindowChange::displaysWhenScreenProfileChanges);
}
void Window::disableSnapshotRestoration() {
    snapshotRestorationDisabled_ = true;
    changed(WindowChange::snapshotRestoration);
}

void Window::setContentView(std::shared_ptr<View> view) {
    // The old view is detached before the new one is attached, so passing the current view again
    // still leaves its window_ pointing here.
    std::shared_ptr<View> old = std::move(contentView_);
    if (old) old->window_ = nullptr;
    contentView_ = std::move(view);
    if (contentView_) contentView_->window_ = this;
    // The peer hosts the new content before any view callback runs.
    changed(WindowChange::contentView);
    // Setting the same view again skips this call, so that view hears only the one call below.
    if (old && old != contentView_) old->viewDidMoveToWindow();
    if (contentView_) contentView_->viewDidMoveToWindow();
}

void Window::makeKeyAndOrderFront() {
    visible_ = true;
    // A subclass whose canBecomeKeyWindow is false is still shown, but never becomes key.
    key_ = canBecomeKeyWindow();
    changed(WindowChange::makeKeyAndOrderFront);
}
void Window::orderBack() {
    visible_ = true;
    changed(WindowChange::orderBack);
}
void Window::orderOut() {
    visible_ = false;
    key_ = false;
    changed(WindowChange::orderOut);
}
// Same state as orderOut; only the change sent lets the peer tell the two apart.
void Window::close() {
    visible_ = false;
    key_ = false;
    changed(WindowChange::close);
}

}  // namespace appkit
