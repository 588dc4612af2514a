/*
 * Implements menu items and menus. Each menu owns its items through shared pointers, and each item
 * keeps a plain back pointer to the one menu it is in. addItem, removeAllItems and the menu's
 * destructor keep that back pointer correct. Key lookup and open() both call the menuNeedsUpdate
 * hook before they look at the items.
 */
#include "platform/appkit/Menu.h"

namespace appkit {

MenuItem::MenuItem(std::string title, Action action, std::string keyEquivalent)
    : title_(std::move(title)), keyEquivalent_(std::move(keyEquivalent)), action_(std::move(action)) {}

// Separators start disabled, so performActionForItemAtIndex and key lookup skip them on two
// grounds.
MenuItem::MenuItem(SeparatorTag) : separator_(true), enabled_(false) {}

std::shared_ptr<MenuItem> MenuItem::separatorItem() {
    return std::shared_ptr<MenuItem>(new MenuItem(SeparatorTag{}));
}

void MenuItem::performAction() {
    if (action_) action_(*this);
}

Menu::Menu(std::string title) : title_(std::move(title)) {}

Menu::~Menu() {
    // Items may outlive the menu through other shared pointers, so their back pointers are cleared
    // instead of left dangling.
    for (auto& item : items_) item->menu_ = nullptr;
}

void Menu::addItem(std::shared_ptr<MenuItem> item) {
    if (!item) return;
    // An item lives in one menu at a time.
    if (item->menu_ != nullptr && item->menu_ != this) {
        auto& others = item->menu_->items_;
        // The item is taken out of its old menu, so the old menu no longer holds it.
        std::erase(others, item);
    }
    item->menu_ = this;
    items_.push_back(std::move(item));
}

void Menu::removeAllItems() {
    for (auto& item : items_) item->menu_ = nullptr;
    items_.clear();
}

MenuItem* Menu::itemAtIndex(int index) const {
    if (index < 0 || index >= numberOfItems()) return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
}

int Menu::indexOfItem(const MenuItem& item) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == &item) return static_cast<int>(i);
    }
    return -1;
}

void Menu::performActionForItemAtIndex(int index) {
    MenuItem* item = itemAtIndex(index);
    if (item == nullptr || item->isSeparatorItem() || !item->isEnabled() || !item->validateMenuItem()) return;
    // The action may rebuild this menu: keep the item alive through it.
    std::shared_ptr<MenuItem> keep = items_[static_cast<std::size_t>(index)];
    keep->performAction();
}

std::shared_ptr<MenuItem> Menu::itemWithKeyEquivalent(const std::string& key) {
    if (key.empty()) return nullptr;
    // The update runs only for a non-empty key, and it runs on each submenu as the search goes
    // into it.
    menuNeedsUpdate();
    for (const auto& item : items_) {
        if (item->isHidden() || item->isSeparatorItem()) continue;
        // An item with a submenu is never matched itself. A hidden item, including its whole
        // submenu, is skipped.
        if (item->submenu()) {
            if (auto found = item->submenu()->itemWithKeyEquivalent(key)) return found;
            continue;
        }
        // A disabled item with the key does not end the search; a later enabled one can still
        // match.
        if (item->keyEquivalent() == key && item->isEnabled()) return item;
    }
    return nullptr;
}

void Menu::open() {
    menuNeedsUpdate();
    menuWillOpen();
}

void Menu::close() { menuDidClose(); }

}  // namespace appkit
