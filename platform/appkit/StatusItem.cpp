/*
 * Implements status bar images, buttons and items. Every setter on an item or its button stores
 * the value and then calls changed(), which hands the whole item to its backend peer. The peer is
 * made once, in the constructor, by the backend installed at that time, and that backend also
 * decides whether the item has a button.
 */
#include "platform/appkit/StatusItem.h"

#include <filesystem>

#include "platform/appkit/Application.h"
#include "platform/appkit/Backend.h"

namespace appkit {

namespace {
std::string imageFile(const std::string& stem, const std::string& resourceFolder) {
    // .png is tried before .svg, so a .png wins when both exist. An empty string means neither was
    // found.
    for (const char* extension : {".png", ".svg"}) {
        std::filesystem::path path = std::filesystem::path(resourceFolder) / (stem + extension);
        std::error_code error;
        // Anything but a folder: the reader that opens it says what is wrong with one that is no file.
        if (std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error)) return path.string();
    }
    return "";
}
}  // namespace

Image Image::named(const std::string& name, const std::string& resourceFolder) {
    Image image{name, imageFile(name, resourceFolder), ""};
    // A disabled image is looked for only when the normal image exists. For "icon", that is
    // icon-disabled.png or icon-disabled.svg.
    if (!image.path.empty()) image.disabledPath = imageFile(name + "-disabled", resourceFolder);
    return image;
}

void StatusBarButton::setImage(Image image) {
    image_ = std::move(image);
    item_.changed();
}
void StatusBarButton::setAccessibilityTitle(std::string title) {
    accessibilityTitle_ = std::move(title);
    item_.changed();
}
void StatusBarButton::setAppearsDisabled(bool disabled) {
    appearsDisabled_ = disabled;
    item_.changed();
}

StatusItem::StatusItem(double length) : length_(length), button_(*this) {
    // This is read once; installing another backend later does not change it.
    hasButton_ = backend().statusItemsHaveButtons();
    peer_ = backend().makeStatusItemPeer(*this);
    // Pushes the starting state to the newly made peer.
    changed();
}

StatusItem::~StatusItem() = default;

void StatusItem::changed() {
    if (peer_) peer_->update(*this);
}

void StatusItem::setVisible(bool visible) {
    visible_ = visible;
    changed();
}
void StatusItem::setBehavior(std::uint64_t behavior) {
    behavior_ = behavior;
    changed();
}
void StatusItem::setMenu(std::shared_ptr<Menu> menu) {
    menu_ = std::move(menu);
    changed();
}

void StatusItem::removedByUser() {
    // Without the removal-allowed bit, a removal by the user changes nothing.
    if ((behavior_ & StatusItemBehavior::removalAllowed) == 0) return;
    removed_ = true;
    visible_ = false;
    changed();
    // The item is hidden and the peer told before the application is asked to terminate.
    if ((behavior_ & StatusItemBehavior::terminationOnRemoval) != 0) Application::shared().terminate();
}

StatusBar& StatusBar::systemStatusBar() {
    static StatusBar bar;
    return bar;
}

bool StatusBar::isAvailable() const { return backend().statusBarIsAvailable(); }

std::shared_ptr<StatusItem> StatusBar::statusItemWithLength(double length) {
    // Each call makes a new item. The bar keeps no reference, so the caller's pointer decides how
    // long the item and its peer live.
    return std::make_shared<StatusItem>(length);
}

}  // namespace appkit
