// Menus and items. Target-action becomes a virtual performAction() (or a stored action); the
// menu's delegate callbacks are virtual hooks a subclass overrides. open()/close() are what the
// system does when the user opens the menu: the live status item calls them from its native
// menu's signals, tests call them directly.
// - A key equivalent is looked up in a menu brought up to date first (menuNeedsUpdate), as the
//   framework does for a delegate that only fills its menu: a key works before the menu ever opened.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace appkit {

class Menu;

class MenuItem {
public:
    using Action = std::function<void(MenuItem&)>;

    MenuItem(std::string title, Action action, std::string keyEquivalent);
    virtual ~MenuItem() = default;
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    static std::shared_ptr<MenuItem> separatorItem();

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& keyEquivalent() const { return keyEquivalent_; }
    bool isSeparatorItem() const { return separator_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    int state() const { return state_; }
    void setState(int state) { state_ = state; }
    bool hasAction() const { return static_cast<bool>(action_); }
    void setAction(Action action) { action_ = std::move(action); }
    const std::shared_ptr<Menu>& submenu() const { return submenu_; }
    void setSubmenu(std::shared_ptr<Menu> submenu) { submenu_ = std::move(submenu); }
    // The menu this item is in, or nullptr.
    Menu* menu() const { return menu_; }

    virtual bool validateMenuItem() { return true; }
    // Sends the item's action; the base runs the stored action when there is one.
    virtual void performAction();

private:
    friend class Menu;
    struct SeparatorTag {};
    explicit MenuItem(SeparatorTag);

    std::string title_;
    std::string keyEquivalent_;
    Action action_;
    bool separator_ = false;
    bool enabled_ = true;
    bool hidden_ = false;
    int state_ = 0;
    std::shared_ptr<Menu> submenu_;
    Menu* menu_ = nullptr;
};

class Menu {
public:
    explicit Menu(std::string title);
    virtual ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    const std::string& title() const { return title_; }
    bool autoenablesItems() const { return autoenablesItems_; }
    void setAutoenablesItems(bool value) { autoenablesItems_ = value; }

    void addItem(std::shared_ptr<MenuItem> item);
    void removeAllItems();
    const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }
    int numberOfItems() const { return static_cast<int>(items_.size()); }
    // nullptr outside 0..numberOfItems()-1.
    MenuItem* itemAtIndex(int index) const;
    // -1 when the item is not in this menu.
    int indexOfItem(const MenuItem& item) const;
    // Runs the item's action when the index is valid and the item is enabled and validates.
    void performActionForItemAtIndex(int index);
    // The item a key pressed with the command modifier chooses (`key` written as key equivalents
    // are, "q", ","): after menuNeedsUpdate, the first shown, enabled item here or in a submenu
    // with that key equivalent; null when there is none.
    std::shared_ptr<MenuItem> itemWithKeyEquivalent(const std::string& key);

    // The user opens and closes the menu: menuNeedsUpdate, then menuWillOpen; menuDidClose.
    void open();
    void close();

protected:
    virtual void menuNeedsUpdate() {}
    virtual void menuWillOpen() {}
    virtual void menuDidClose() {}

private:
    std::string title_;
    bool autoenablesItems_ = true;
    std::vector<std::shared_ptr<MenuItem>> items_;
};

}  // namespace appkit
