/*
 * Implements the scripted backend. Window peers turn each WindowChange into a text line and append
 * it to the backend's call log. Status item peers add their item to the backend's list when made
 * and remove it when destroyed. Both kinds of peer hold only a weak reference, so a peer that
 * outlives its backend does nothing. Every screen mutator ends by posting one screen-parameters
 * notification.
 */
#include "platform/appkit/HeadlessBackend.h"

#include <algorithm>

namespace appkit {

namespace {

const char* yesNo(bool value) { return value ? "YES" : "NO"; }

std::string describe(const Window& w, WindowChange change) {
    switch (change) {
        case WindowChange::frame:
            // The frame line reads the window's current state, not the value passed to the change,
            // so it shows what the window holds once the change is made.
            return "setFrame " + w.frame().toString() + (w.frameDisplayed() ? " display" : "");
        case WindowChange::level: return "setLevel " + std::to_string(w.level());
        case WindowChange::collectionBehavior:
            return "setCollectionBehavior " + std::to_string(w.collectionBehavior());
        case WindowChange::opaque: return std::string("setOpaque ") + yesNo(w.isOpaque());
        case WindowChange::backgroundColor: {
            Color c = w.backgroundColor();
            // The colour reuses Rect's four-number form, so opaque black prints as "(0, 0, 0, 1)".
            return "setBackgroundColor " + Rect::make(c.red, c.green, c.blue, c.alpha).toString();
        }
        case WindowChange::ignoresMouseEvents:
            return std::string("setIgnoresMouseEvents ") + yesNo(w.ignoresMouseEvents());
        case WindowChange::identifier: return "setIdentifier " + w.identifier();
        case WindowChange::title: return "setTitle " + w.title();
        case WindowChange::contentView: return "setContentView";
        case WindowChange::contentHidden:
            return std::string("contentView.setHidden ") + yesNo(w.contentView() && w.contentView()->isHidden());
        case WindowChange::styleMask: return "setStyleMask " + std::to_string(w.styleMask());
        case WindowChange::restorable: return std::string("setRestorable ") + yesNo(w.isRestorable());
        case WindowChange::canHide: return std::string("setCanHide ") + yesNo(w.canHide());
        case WindowChange::displaysWhenScreenProfileChanges:
            return std::string("setDisplaysWhenScreenProfileChanges ") + yesNo(w.displaysWhenScreenProfileChanges());
        case WindowChange::snapshotRestoration: return "disableSnapshotRestoration";
        case WindowChange::makeKeyAndOrderFront: return "makeKeyAndOrderFront";
        case WindowChange::orderBack: return "orderBack";
        case WindowChange::orderOut: return "orderOut";
        case WindowChange::close: return "close";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

}  // namespace

class HeadlessWindowPeer final : public WindowPeer {
public:
    explicit HeadlessWindowPeer(std::weak_ptr<HeadlessBackend> backend) : backend_(std::move(backend)) {}
    void apply(const Window& window, WindowChange change) override {
        // The window number is copied now, because the window pointer may dangle later and callsOf
        // matches on the number.
        if (auto b = backend_.lock()) b->windowCalls_.push_back({&window, window.windowNumber(), describe(window, change)});
    }

private:
    std::weak_ptr<HeadlessBackend> backend_;
};

class HeadlessStatusItemPeer final : public StatusItemPeer {
public:
    HeadlessStatusItemPeer(std::weak_ptr<HeadlessBackend> backend, StatusItem& item)
        : backend_(std::move(backend)), item_(&item) {
        // statusItems_ therefore lists exactly the items whose peers are alive, in the order the
        // peers were made.
        if (auto b = backend_.lock()) b->statusItems_.push_back(item_);
    }
    ~HeadlessStatusItemPeer() override {
        if (auto b = backend_.lock()) std::erase(b->statusItems_, item_);
    }
    void update(const StatusItem&) override {}

private:
    std::weak_ptr<HeadlessBackend> backend_;
    StatusItem* item_;
};

std::shared_ptr<HeadlessBackend> HeadlessBackend::install() {
    // Made through make_shared because the peers call weak_from_this, which needs the backend to
    // be owned by a shared_ptr.
    auto backend = std::make_shared<HeadlessBackend>();
    installBackend(backend);
    return backend;
}

void HeadlessBackend::setScreens(std::vector<ScreenDescription> screens, int mainIndex) {
    screens_.clear();
    for (auto& d : screens) screens_.push_back(std::make_shared<const Screen>(std::move(d)));
    // The index is not checked here; mainScreen returns null for any index outside the list.
    mainIndex_ = mainIndex;
    postScreenParametersDidChange();
}

void HeadlessBackend::addScreen(ScreenDescription screen) {
    screens_.push_back(std::make_shared<const Screen>(std::move(screen)));
    // The first screen added to an empty setup becomes the main screen.
    if (mainIndex_ < 0) mainIndex_ = 0;
    postScreenParametersDidChange();
}

void HeadlessBackend::removeScreen(std::uint32_t displayNumber) {
    // The main screen is taken before the erase, so it can be found again at its new position.
    auto main = mainScreen();
    std::erase_if(screens_, [&](const auto& s) { return s->displayNumber() == displayNumber; });
    // The main screen follows its object; when it was removed the first screen takes over.
    mainIndex_ = screens_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < screens_.size(); ++i) {
        if (screens_[i] == main) mainIndex_ = static_cast<int>(i);
    }
    postScreenParametersDidChange();
}

void HeadlessBackend::setMainScreen(int index) {
    mainIndex_ = index;
    postScreenParametersDidChange();
}

void HeadlessBackend::setScreensHaveSeparateSpaces(bool separate) {
    separateSpaces_ = separate;
    postScreenParametersDidChange();
}

std::shared_ptr<const Screen> HeadlessBackend::mainScreen() {
    if (mainIndex_ < 0 || mainIndex_ >= static_cast<int>(screens_.size())) return nullptr;
    return screens_[static_cast<std::size_t>(mainIndex_)];
}

std::vector<std::string> HeadlessBackend::callsOf(const Window& window) const {
    std::vector<std::string> calls;
    for (const auto& c : windowCalls_) {
        // The match is on window number, not pointer, so entries from a destroyed window are never
        // confused with a new window that reuses its address.
        if (c.windowNumber == window.windowNumber()) calls.push_back(c.call);
    }
    return calls;
}

std::unique_ptr<WindowPeer> HeadlessBackend::makeWindowPeer(Window&) {
    return std::make_unique<HeadlessWindowPeer>(weak_from_this());
}

std::unique_ptr<StatusItemPeer> HeadlessBackend::makeStatusItemPeer(StatusItem& item) {
    return std::make_unique<HeadlessStatusItemPeer>(weak_from_this(), item);
}

void HeadlessBackend::yieldActivation(const std::string& bundleIdentifier) {
    applicationCalls_.push_back("yieldActivation " + bundleIdentifier);
}
void HeadlessBackend::activate() { applicationCalls_.push_back("activate"); }
void HeadlessBackend::terminate() {
    applicationCalls_.push_back("terminate");
    // Only recorded; nothing stops or exits.
    terminated_ = true;
}

}  // namespace appkit
